#include "assist/NewCtrls.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <stdexcept>

#include "assist/message_boxes.h"

namespace crvl {

namespace {

// The local files of a drag, in the order the desktop gave them.
QStringList LocalFiles(const QMimeData* mime) {
  QStringList files;
  if (mime == nullptr || !mime->hasUrls()) return files;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) files.append(url.toLocalFile());
  }
  return files;
}

}  // namespace

TFileDrop::TFileDrop(QObject* owner) : QObject(owner) {}

TFileDrop::~TFileDrop() { UnhookWindow(); }

void TFileDrop::SetAccept(bool value) {
  if (value == accept_) return;
  accept_ = value;
  if (hooked_wnd_ != nullptr) hooked_wnd_->setAcceptDrops(value);
}

void TFileDrop::SetControl(QWidget* value) {
  UnhookWindow();
  if (control_destroyed_) disconnect(control_destroyed_);
  control_ = value;
  if (value != nullptr) {
    control_destroyed_ = connect(value, &QObject::destroyed, this,
                                 [this](QObject* gone) { Notification(gone, Operation::Remove); });
  }
  HookWindow();
}

void TFileDrop::Loaded() {
  if (control_ == nullptr) SetControl(nullptr);
}

void TFileDrop::Notification(QObject* component, Operation operation) {
  if (component == control_ && operation == Operation::Remove) {
    // Only the reference and the flag: the widget is gone already.
    control_ = nullptr;
    accept_ = false;
  }
}

QWidget* TFileDrop::CurrentWindow() const {
  if (control_ != nullptr) return control_;
  auto* owner = qobject_cast<QWidget*>(parent());
  return (owner != nullptr && owner->isWindow()) ? owner : nullptr;
}

void TFileDrop::HookWindow() {
  QWidget* window = CurrentWindow();
  if (window == nullptr) throw std::runtime_error(kNoWindowMessage);
  hooked_wnd_ = window;
  hooked_ = true;
  window->installEventFilter(this);
  window->setAcceptDrops(accept_);
}

void TFileDrop::UnhookWindow() {
  if (!hooked_) return;
  // Only the widget still served gets its events back: a Control that went
  // away, or a different window found now, is left alone.
  QWidget* current = CurrentWindow();
  if (hooked_wnd_ != nullptr && current == hooked_wnd_) hooked_wnd_->removeEventFilter(this);
  hooked_wnd_ = nullptr;
  hooked_ = false;
}

bool TFileDrop::eventFilter(QObject* watched, QEvent* event) {
  if (watched != hooked_wnd_) return QObject::eventFilter(watched, event);
  return HookWndProc(event);
}

bool TFileDrop::HookWndProc(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (accept_ && !LocalFiles(drag->mimeData()).isEmpty()) {
        drag->acceptProposedAction();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      try {
        DropFiles(drop);
      } catch (const std::exception& e) {
        ReportException(hooked_wnd_, e);
      } catch (...) {
        ReportUnknownException(hooked_wnd_);
      }
      drop->acceptProposedAction();
      return true;
    }
    default:
      return false;
  }
}

void TFileDrop::DropFiles(QDropEvent* drop) {
  if (!OnFileDrop) return;
  const QPoint point = drop->position().toPoint();
  // Whole names: a path is as long as the file system lets it be.
  const QStringList files = LocalFiles(drop->mimeData());
  // A copy: the handler may replace OnFileDrop while it runs.
  const TFileDropEvent handler = OnFileDrop;
  handler(this, static_cast<int>(files.size()), files, point.x(), point.y());
}

}  // namespace crvl
