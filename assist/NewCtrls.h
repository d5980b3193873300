// TFileDrop: makes a widget take files dropped on it from the desktop and
// reports each drop as one event with the dropped names and the drop point.
//
// It serves one widget at a time: its Control, or, without one, the window
// that owns it. Serving means an event filter on that widget (it sees every
// event first, handles the drops and passes everything else on) and the
// widget's drop acceptance set from Accept.
#ifndef QUILLOX_ASSIST_NEWCTRLS_H_
#define QUILLOX_ASSIST_NEWCTRLS_H_

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QDropEvent;

namespace crvl {

class TFileDrop;

// The handler of a drop: the component, the number of names, the names
// (full paths of any length, in the desktop's order) and the drop point in the served
// widget's coordinates. `Files` lives only for the call.
using TFileDropEvent =
    std::function<void(TFileDrop* Sender, int Num, const QStringList& Files, int X, int Y)>;

class TFileDrop : public QObject {
  Q_OBJECT

 public:
  // The raised text when there is neither a Control nor an owning window.
  static constexpr char kNoWindowMessage[] = "Invalidate Window Handle in FileDrop";

  enum class Operation { Insert, Remove };

  // Nothing is served until Loaded or a write of Control.
  explicit TFileDrop(QObject* owner);
  ~TFileDrop() override;

  bool Accept() const { return accept_; }
  // Stores `value`; a change is passed on to the served widget at once.
  void SetAccept(bool value);

  QWidget* Control() const { return control_; }
  // Stops serving, stores `value` (not owned; its destruction is noticed),
  // and serves `value` or, for nullptr, the owning window.
  // Throws std::runtime_error(kNoWindowMessage) when there is none.
  void SetControl(QWidget* value);

  TFileDropEvent OnFileDrop;

  // Called by the owner once it is built: serves the owning window when no
  // Control is set. Throws as SetControl.
  virtual void Loaded();

  // The widget served, nullptr when none (or when it has gone away).
  QWidget* HookedWnd() const { return hooked_wnd_; }

 protected:
  // Told when a component this one refers to goes away.
  virtual void Notification(QObject* component, Operation operation);
  // Builds the name list of a drop and calls OnFileDrop.
  virtual void DropFiles(QDropEvent* drop);
  virtual void HookWindow();
  virtual void UnhookWindow();

  // The filter of the served widget.
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool HookWndProc(QEvent* event);

 private:
  // Control, or the owner when it is a window; nullptr when neither.
  QWidget* CurrentWindow() const;

  bool accept_ = true;
  QWidget* control_ = nullptr;
  QPointer<QWidget> hooked_wnd_;
  bool hooked_ = false;
  QMetaObject::Connection control_destroyed_;
};

}  // namespace crvl

#endif  // QUILLOX_ASSIST_NEWCTRLS_H_
