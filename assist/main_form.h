// TFMain: the main window of the mail assist Corvelle. A mail file dropped
// on it (or named on the command line) is formatted when it is a post input
// of the formatter, split into address, title and body, shown, put on the
// clipboard and handed to the browser as a page with a mailto: link.
#ifndef QUILLOX_ASSIST_MAIN_FORM_H_
#define QUILLOX_ASSIST_MAIN_FORM_H_

#include <QMainWindow>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "assist/crvl_settings.h"
#include "assist/formatter_files.h"
#include "assist/formatter_runner.h"
#include "assist/page_file.h"
#include "platform/app_paths.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QWidget;

namespace crvl {

class TFAbout;
class MailTextView;
class TFileDrop;
class TFSetting;

// Where the program finds its files.
struct AssistPaths {
  std::filesystem::path ProgramDir;        // the formatter and its INI file, crvl.html
  std::filesystem::path IniPath;           // CRVL.INI
  std::filesystem::path IniDefaults = {};  // read under IniPath; none when empty
  // The formatter's INI file by the formatter's lookup; QUILLOX.INI in
  // ProgramDir when empty.
  quillox::SettingsLocation FormatterIni = {};
  quillox::SettingsLocation CrvlIni() const { return {IniPath, IniDefaults, false}; }
};

class TFMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFMain(AssistPaths paths, QWidget* parent = nullptr);
  ~TFMain() override;

  // Reads the settings and the formatter's extensions, places the window
  // and handles `arguments` (the command line without the program): one
  // file is processed once the window is shown; more give a message.
  void FormCreate(const QStringList& arguments);

  // Uses `run` (not owned; it outlives this window) for the formatter from
  // now on: a run started on the command line's file before the window was
  // built is then waited for instead of started again.
  void AdoptFormatterRun(FormatterRun* run) { formatter_ = run; }

  // Formats (when needed), shows, copies and publishes the mail at `path`.
  // Throws the errors of reading the file and writing the page (see
  // mail_reader.h and page_file.h); other failures go to the status bar.
  void ProcessMailFile(QString path);

  // The drop handler.
  void FileDropFileDrop(TFileDrop* Sender, int Num, const QStringList& Files, int X, int Y);

  // Runs the formatter on `path` with the menus and closing refused; true
  // with `path` naming its output, or false with a message in the status bar.
  bool RunFormatter(QString& path);

  void MExitClick();
  void MRunSettingClick();
  void MPositionClick();
  void MContentsClick();
  void MAboutClick();

  // Writes the settings (the window is closing). The page stays for the
  // browser (see page_file.h).
  void FormClose();

  // Ends the program as 終了 does, whatever it is doing: a running
  // formatter is stopped, the settings are written, every event loop ends.
  // For SIGTERM, SIGINT and SIGHUP.
  void EndProgram();

  // The same without windows or events, for an end that leaves no event
  // loop (the display went away): stops the formatter and writes the
  // settings, reporting a failure on standard error.
  void EndWithoutDisplay();

  QString StatusText() const;
  void SetStatusText(const QString& text);
  const QString& PagePath() const { return page_path_; }
  bool Busy() const { return busy_; }
  // Whether EndProgram has run: no event loop is to be started any more.
  bool Ended() const { return ended_; }

  // The settings fields.
  WindowPosition Position;
  ReadingOptions Reading;  // UseHandle, HandleName, HandlePos, FixAdress, AdressLine
  std::string StyleSheet;  // as stored (CRVL.INI)
  std::string Browser;     // as stored (CRVL.INI)
  FormatterExtensions Extensions;

  // The controls.
  QWidget* Panel1;
  QLabel* Label1;
  QLineEdit* EMailAdress;
  QLabel* Label2;
  QLineEdit* ETitle;
  MailTextView* MMailText;
  QLabel* StatusBar;
  TFileDrop* FileDrop;
  QMenu* MFile;
  QAction* MExit;
  QMenu* MSetting;
  QAction* MRunSetting;
  QAction* MPosition;
  QMenu* MHelp;
  QAction* MContents;
  QAction* MAbout;
  TFAbout* FAbout;
  TFSetting* FSetting;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct PendingDrop {
    int num;
    QStringList files;
  };

  void SetBusy(bool busy);
  // Brings a saved place that no screen shows back onto a screen.
  void KeepOnScreen();
  // Writes the "Setting" section; the failure's text (empty on success).
  QString SaveSettings();
  // Handles the drops that came in while the formatter ran.
  void DrainPendingDrops();
  void OpenPage();
  // Loads CRVL.INI, lets `write` change it and saves it; the failure's
  // text, empty on success. A read-only or unreadable file is left alone.
  QString UpdateIni(const std::function<void(quillox::ProfileFile&)>& write);

  AssistPaths paths_;
  PageFile page_;
  FormatterRun own_formatter_;
  FormatterRun* formatter_ = &own_formatter_;
  QString page_path_;
  bool busy_ = false;
  bool closed_ = false;
  bool ended_ = false;
  std::deque<PendingDrop> pending_;
};

}  // namespace crvl

#endif  // QUILLOX_ASSIST_MAIN_FORM_H_
