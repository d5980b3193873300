// The formatter's main window: the settings of a run in edit fields, loaded
// from QUILLOX.INI at start-up and saved on request, and the three ways a
// job starts (the File button's dialog, a file dropped on the window, the
// command line).
//
// The window holds texts only; the settings core (core/)
// reads and writes the INI file and validates the texts for a job, and the
// engine's job entry runs it. A job runs to its end inside the event that
// started it; while it runs, no second job can start from any entry.
#ifndef QUILLOX_FORMATTER_MAIN_FORM_H_
#define QUILLOX_FORMATTER_MAIN_FORM_H_

#include <QPoint>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/quillox_ini.h"
#include "engine/job.h"
#include "formatter/sound.h"
#include "platform/app_paths.h"
#include "platform/posix_file_system.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QUrl;

namespace quillox {

class MessageBoxes;
class OpenDialog;
class QtHost;
class TAboutForm;
class TEform;
class TSplashF;

class TMainForm : public QWidget {
  Q_OBJECT

 public:
  // The boxes, the dialog and the sound must outlive the window.
  TMainForm(MessageBoxes& boxes, OpenDialog& open_dialog, NotificationSound& sound);
  ~TMainForm() override;

  // Start-up, once, before the window is first shown: reads the INI file
  // beside `executable` into the fields, opens the notification sound,
  // places the window, creates the busy panel and the report window, and
  // runs the job named by `arguments` (the command line after the program
  // name, as the file system's bytes). Then either endAfterRun() is true
  // (the program is to end without showing its window) or the window
  // accepts dropped files.
  void FormCreate(const std::filesystem::path& executable,
                  const std::vector<std::string>& arguments);
  bool endAfterRun() const { return end_after_run_; }

  // Creates the About box, hidden (after FormCreate, as the program starts).
  void CreateAboutForm();

  // Makes the controls before the window is first shown.
  void setVisible(bool visible) override;

  // The handlers of the window's buttons.
  void FileButtonClick();
  void IconButtonClick();
  void SaveButtonClick();
  void HelpbuttonClick();
  void AboutButtonClick();
  void ExitButtonClick();

  // Asks the application to end. The default quits the event loop; tests
  // replace it to see that the program would end.
  void setQuit(std::function<void()> quit) { quit_ = std::move(quit); }
  // Opens the help page; the default is QDesktopServices::openUrl.
  void setOpenUrl(std::function<bool(const QUrl&)> open_url) { open_url_ = std::move(open_url); }

  // A run longer than this shows the busy panel; shorter ones show no window.
  void setBusyPanelDelay(int milliseconds);
  static constexpr int kBusyPanelDelayMs = 300;

  // What the window holds, for the program's other windows and for tests.
  // The controls are made when the window is first shown or one of them is
  // asked for: a command-line job that ends the program never needs them.
  QLineEdit* Field(const char* name);  // "Epriin", ... by control name
  QCheckBox* CExit();
  QComboBox* CBEncoding();
  QPushButton* Button(const char* name);  // "FileButton", ...
  TEform* Eform() const { return eform_.get(); }
  TSplashF* SplashF() const { return splash_.get(); }
  TAboutForm* AboutForm() const { return about_.get(); }
  const std::filesystem::path& IniPath() const { return ini_path_; }
  const QString& CurrentOpenDir() const { return current_open_dir_; }
  const QString& WaveFile() const { return wave_file_; }
  bool TagJump() const { return tag_jump_; }
  bool JobRunning() const { return job_running_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;  // HandleAppMessage
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  struct FieldControl;
  enum class JobEnd { kRefused, kRan, kIoError };

  // Makes the controls (once) from what the window holds until then.
  void BuildControls();
  void FormResize();  // the caption follows the window state
  QString FieldText(const FieldControl& field) const;
  void SetFieldText(FieldControl& field, const QString& text);
  void SetField(FieldControl& field, const std::string& bytes, bool utf8);
  void SetChecking(bool sjis);  // the fields' Shift_JIS check
  bool ExitAfterJob() const;    // CExit ticked
  bool Utf8Selected() const;
  void EncodingChanged();
  // In Shift_JIS mode, the notes about a draft or an INI file that look
  // like UTF-8, in the report window.
  void NoteWrongEncoding(const std::string& native_path);
  std::optional<MainFormFields> FieldsFromWindow();
  // `texts`: the encoding the fields' bytes are in; the drafts' encoding
  // is fields.Encoding.
  void ShowFieldsOf(const MainFormFields& fields, TextEncoding texts);
  void ShowRefusedCharacters(const QString& label, const QString& characters);
  void RequestEnd();
  void PlayNotification();  // the first message of a job
  static QString SoundProblemText(NotificationSound::Result result);

  // The steps every entry shares.
  std::optional<JobSettings> ValidateSettings();
  JobEnd StartRunByExtension(const JobSettings& job, const std::string& native_path);
  bool EndOfJobRuleSaysEnd() const;
  void RunCommandLineFile(const std::string& native_path);
  void HandleDrop(const QStringList& paths);
  // While it lives, a job runs from the dialog or a drop: the File button
  // and drops are off, so that no second job starts from any entry.
  class JobHold {
   public:
    explicit JobHold(TMainForm& form);
    ~JobHold();
    JobHold(const JobHold&) = delete;
    JobHold& operator=(const JobHold&) = delete;

   private:
    TMainForm& form_;
  };
  void SetDropsAccepted(bool accepted);
  void SetJobRunning(bool running);

  MessageBoxes& boxes_;
  OpenDialog& open_dialog_;
  NotificationSound& sound_;
  std::function<void()> quit_;
  std::function<bool(const QUrl&)> open_url_;

  // The fields, with their texts while the controls do not exist yet.
  std::vector<FieldControl> fields_;
  QCheckBox* cexit_ = nullptr;
  QComboBox* encoding_ = nullptr;
  bool exit_after_job_ = false;  // CExit's state until it exists
  bool utf8_selected_ = false;   // CBEncoding's the same
  bool checking_sjis_ = true;    // the fields' validators' the same
  int32_t ambiguous_width_ = 1;  // from the INI file; no control shows it
  LineEnds line_end_ = LineEnds::kCrLf;  // the same
  LayoutOptions layout_;                 // the same
  bool ini_looks_utf8_ = false;
  std::map<std::string, QPushButton*> buttons_;
  MainFormFields last_fields_;

  std::filesystem::path executable_dir_;
  std::filesystem::path executable_;
  SettingsLocation ini_location_;  // where ini_path_ is read over the installed defaults
  std::filesystem::path ini_path_;
  QString current_open_dir_;
  QString wave_file_;
  bool tag_jump_ = false;
  bool end_after_run_ = false;
  bool job_running_ = false;
  bool end_requested_ = false;
  std::optional<QPoint> wanted_frame_place_;  // the saved place, until the frame is known
  std::optional<NotificationSound::Result> sound_problem_;  // found during a run  // by 終了 or the close box during a run
  bool drops_hooked_ = false;
  bool refusal_pending_ = false;
  int busy_panel_delay_ms_ = kBusyPanelDelayMs;

  std::unique_ptr<TSplashF> splash_;
  std::unique_ptr<TEform> eform_;
  std::unique_ptr<TAboutForm> about_;
  std::unique_ptr<QtHost> host_;
  PosixFileSystem files_;        // names are the file system's own bytes
  bool ini_texts_utf8_ = false;  // the INI file's texts are UTF-8
};

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_MAIN_FORM_H_
