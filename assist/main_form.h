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
#include <string>

#include "assist/crvl_settings.h"
#include "assist/formatter_files.h"
#include "assist/page_file.h"
#include "platform/app_paths.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QWidget;

namespace crvl {

class TFAbout;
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

  // Deletes the page and writes the settings (the window is closing).
  void FormClose();

  QString StatusText() const;
  void SetStatusText(const QString& text);
  const QString& PagePath() const { return page_path_; }
  bool Busy() const { return busy_; }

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
  QPlainTextEdit* MMailText;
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
  // Handles the drops that came in while the formatter ran.
  void DrainPendingDrops();
  void OpenPage();
  // Loads CRVL.INI for an update; false (after an error box) when an
  // existing file cannot be read, so that a save cannot wipe it.
  bool LoadIniForUpdate(quillox::ProfileFile& ini);
  void SaveIni(const quillox::ProfileFile& ini);

  AssistPaths paths_;
  PageFile page_;
  QString page_path_;
  bool busy_ = false;
  bool closed_ = false;
  std::deque<PendingDrop> pending_;
};

}  // namespace crvl

#endif  // QUILLOX_ASSIST_MAIN_FORM_H_
