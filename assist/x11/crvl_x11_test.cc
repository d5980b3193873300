// crvl as a program on a real X server: the body stays pasteable after it
// ends (with and without a clipboard manager), every kind of end saves the
// settings and stops the formatter, and the windows carry their own
// captions. The program under test is the built crvl, copied into a
// directory of its own for each test.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "assist/about_form.h"
#include "assist/clipboard_keeper.h"
#include "assist/gui_test_util.h"
#include "assist/main_form.h"
#include "assist/setting_form.h"
#include "testing/x_server.h"

namespace crvl {
namespace {

namespace fs = std::filesystem;
using testing::Alive;
using testing::ReadBytes;
using testing::RecordingBoxes;
using testing::ScratchDir;
using testing::Sjis;
using testing::WriteBytes;
using testing::WriteScript;

// The pids of the running processes whose program is `program`.
std::vector<pid_t> RunningCopiesOf(const fs::path& program) {
  // Reads /proc directly, because a detached program is no child that QProcess could report. If
  // /proc cannot be opened, the loop does not run and the list is empty.
  std::vector<pid_t> pids;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code link_ec;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", link_ec);
    // Processes whose link cannot be read are skipped. The full path is compared, so a crvl copied
    // into another test's directory does not count.
    if (link_ec || exe != program) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    // The program name stands in parentheses and may itself hold one, so the last ')' is sought;
    // the state letter follows two characters on. In "123 (crvl) Z" the ')' is at 9 and the Z at
    // 11. Z marks a process that has ended but was not yet reaped, which is not running.
    const size_t paren = stat.rfind(')');
    if (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z') continue;
    pids.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return pids;
}

// Polls every 20 ms and sleeps in between without running Qt's event loop. The condition is asked
// once more after the deadline, so a change during the last sleep still counts.
template <typename Done>
bool WaitUntil(Done done, int ms = 10000) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    if (done()) return true;
    QThread::msleep(20);
  }
  return done();
}

// A crvl of its own: the program, CRVL.INI with a recording browser, the
// runtime directory, and (when asked) a formatter that never ends.
class CrvlProgram {
 public:
  explicit CrvlProgram(const std::string& display) : display_(display) {
    bin = root.path() / "bin";
    run = root.path() / "run";
    fs::create_directories(bin);
    fs::create_directories(run);
    ::chmod(run.c_str(), 0700);
    fs::copy_file(CRVL_PROGRAM, bin / "crvl");
    opened = root.path() / "opened";
    // The script writes its first argument and a newline to `opened`; the tests take the existence
    // of that file as the sign that the browser was started.
    WriteScript(root.path() / "browser", "printf '%s\\n' \"$1\" > '" + opened.string() + "'\n");
    WriteBytes(bin / "CRVL.INI", "[Setting]\r\nHandleName=before\r\nBrowser=" +
                                     (root.path() / "browser").string() + "\r\n");
  }
  // A test that fails halfway returns with crvl still running, so it is killed here. This reaches
  // the process started by Start, not a clipboard holder that has detached itself.
  ~CrvlProgram() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(5000);
    }
  }

  void InstallStuckFormatter() {
    fs::copy_file(fs::path(QUILLOX_SOURCE_DIR) / "examples" / "QUILLOX.INI", bin / "QUILLOX.INI");
    pid_file = root.path() / "formatter.pid";
    // exec replaces the shell by sleep under the same pid, so the number in the file is that of
    // the process to be stopped. The 600 seconds far exceed the 10-second waits, so an end seen by
    // a test is not the script's own.
    WriteScript(bin / "quillox", "echo $$ > '" + pid_file.string() + "'\nexec sleep 600\n");
  }

  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The display is a parameter so that a test can bring its own server. The runtime directory is
    // private to the object, which lets Pages() find the pages of this crvl alone.
    env.insert("DISPLAY", QString::fromStdString(display_));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(run.string()));
    env.insert("LSAN_OPTIONS", "suppressions=" QUILLOX_SOURCE_DIR "/assist/x11/lsan.supp");
    return env;
  }

  void Start(const QStringList& args) {
    process.setProcessEnvironment(Environment());
    process.setProgram(QString::fromStdString((bin / "crvl").string()));
    process.setArguments(args);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    // A failed ASSERT returns from Start but not from the test that called it. Start may be called
    // again once the previous process has finished.
    ASSERT_TRUE(process.waitForStarted(10000));
  }

  fs::path Mail(const std::string& name, const std::string& utf8) {
    const fs::path file = root.path() / name;
    WriteBytes(file, Sjis(utf8));
    return file;
  }

  // Gives 0 while the file is empty, which is what the tests poll on. stol stops at the newline
  // that echo adds.
  pid_t FormatterPid() const {
    const std::string text = ReadBytes(pid_file);
    return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
  }

  // The page directories left in the runtime directory.
  std::vector<fs::path> Pages() const {
    // Looks one level below the runtime directory and returns the path of the HTML file itself, so
    // it can be compared with the argument the browser received.
    std::vector<fs::path> pages;
    for (const auto& entry : fs::directory_iterator(run)) {
      if (fs::exists(entry.path() / "hlvy.html")) pages.push_back(entry.path() / "hlvy.html");
    }
    return pages;
  }

  // Declared before `process` and so destroyed after it: the directory object outlives the process
  // object that uses its files.
  ScratchDir root;
  fs::path bin, run, opened, pid_file;
  QProcess process;

 private:
  std::string display_;
};

// DISPLAY must be set in the environment of these tests.
std::string Display() { return std::getenv("DISPLAY"); }

// The clipboard's text as another program pastes it.
std::string Paste(const std::string& display) {
  QProcess xclip;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(display));
  xclip.setProcessEnvironment(env);
  xclip.start("xclip", {"-o", "-selection", "clipboard"});
  // The failure text differs from every text the tests expect, so a failed paste shows up readably
  // in the comparison.
  if (!xclip.waitForFinished(10000) || xclip.exitCode() != 0) return "(nothing to paste)";
  return xclip.readAllStandardOutput().toStdString();
}

// Another program copies `text`.
void CopyElsewhere(const std::string& display, const std::string& text) {
  QProcess xclip;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(display));
  xclip.setProcessEnvironment(env);
  // xclip leaves a copy of itself in the background to serve the selection. With both outputs on
  // the null device, that copy holds no output pipe of this QProcess.
  xclip.setStandardOutputFile(QProcess::nullDevice());
  xclip.setStandardErrorFile(QProcess::nullDevice());
  xclip.start("xclip", {"-i", "-selection", "clipboard"});
  xclip.write(text.data(), static_cast<qint64>(text.size()));
  // xclip reads its input up to the end of file, so the channel must be closed before the wait.
  xclip.closeWriteChannel();
  xclip.waitForFinished(10000);
}

constexpr char kMail[] = "x@y.z\r\n件名\r\n本文の一行目\r\n二行目\r\n";
// What the clipboard should hold for kMail: the lines after the address and the subject, with LF
// in place of CRLF.
constexpr char kBody[] = "本文の一行目\n二行目\n";

// Processes the mail, waits for the page to reach the browser, then ends
// crvl by SIGTERM and waits for the end.
void ProcessAndEnd(CrvlProgram& crvl) {
  crvl.Start({QString::fromStdString(crvl.Mail("mail.txt", kMail).string())});
  // The signal must wait for the page, or crvl could end before the mail has been processed and
  // there would be no body to paste.
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(crvl.opened); })) << "no page opened";
  ::kill(static_cast<pid_t>(crvl.process.processId()), SIGTERM);
  ASSERT_TRUE(crvl.process.waitForFinished(10000));
  // A SIGTERM that crvl did not handle would kill it and show as CrashExit; a normal exit with
  // code 0 means it ended by its own path.
  EXPECT_EQ(crvl.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(crvl.process.exitCode(), 0);
}

TEST(ClipboardAfterTheEndTest, WithoutAManagerAHolderServesTheBodyUntilAnotherCopy) {
  CrvlProgram crvl(Display());
  ProcessAndEnd(crvl);
  EXPECT_EQ(Paste(Display()), kBody);
  // The holder is crvl's own program, alone and detached.
  std::vector<pid_t> holders = RunningCopiesOf(crvl.bin / "crvl");
  // The crvl that was started has already been waited for, so the one copy left must be the
  // holder.
  ASSERT_EQ(holders.size(), 1u);
  EXPECT_EQ(Paste(Display()), kBody);  // pasted any number of times
  CopyElsewhere(Display(), "other text");
  // The new copy takes the selection away from the holder, which then has nothing left to serve.
  // Its end is polled, since it comes some time after xclip returns.
  EXPECT_TRUE(WaitUntil([&] { return !Alive(holders[0]); })) << "the holder stays";
  EXPECT_EQ(Paste(Display()), "other text");
}

TEST(ClipboardAfterTheEndTest, AManagerIsAskedToSaveTheBodyAndNoHolderStarts) {
  ScratchDir dir;
  const fs::path log = dir.path() / "manager.log";
  QProcess manager;
  manager.start(FAKE_CLIPBOARD_MANAGER, {QString::fromStdString(log.string())});
  ASSERT_TRUE(manager.waitForStarted(5000));
  // The manager must own its role before crvl ends, or crvl would find none and take the other
  // path.
  ASSERT_TRUE(WaitUntil([] { return ClipboardManagerRuns(); })) << "no manager";
  {
    CrvlProgram crvl(Display());
    ProcessAndEnd(crvl);
    // The body is 29 bytes in UTF-8: six characters of three bytes and a newline, then three and a
    // newline. The size is taken through std::string so that the closing null is not counted.
    EXPECT_EQ(ReadBytes(log), "saved " + std::to_string(std::string(kBody).size()) + " bytes\n");
    EXPECT_TRUE(RunningCopiesOf(crvl.bin / "crvl").empty());
    // No copy of crvl is left at this point, so the text must come from the manager.
    EXPECT_EQ(Paste(Display()), kBody);
  }
  // Ended here so that a later test on the same display does not find a manager.
  manager.kill();
  manager.waitForFinished(5000);
}

// SIGTERM, SIGINT and SIGHUP while the formatter runs: crvl stops it,
// saves its settings as 終了 does and ends.
TEST(EndTest, EndSignalsStopTheFormatterAndSaveTheSettings) {
  // Each signal gets a fresh CrvlProgram, so settings saved in one round cannot satisfy the checks
  // of the next.
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(number));
    CrvlProgram crvl(Display());
    crvl.InstallStuckFormatter();
    crvl.Start({QString::fromStdString(crvl.Mail("draft.mpp", kMail).string())});
    // A written pid shows that the formatter runs, so the signal arrives while crvl is waiting for
    // it.
    ASSERT_TRUE(WaitUntil([&] { return crvl.FormatterPid() != 0; }));
    const pid_t formatter = crvl.FormatterPid();
    // The settings file as crvl writes it: 終了 would write the section.
    WriteBytes(crvl.bin / "CRVL.INI", ReadBytes(crvl.bin / "CRVL.INI") + "; kept\r\n");
    ::kill(static_cast<pid_t>(crvl.process.processId()), number);
    ASSERT_TRUE(crvl.process.waitForFinished(10000));
    EXPECT_EQ(crvl.process.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(WaitUntil([&] { return !Alive(formatter); })) << "the formatter runs on";
    const std::string ini = ReadBytes(crvl.bin / "CRVL.INI");
    // The file written by the constructor has no UseHandle, so finding it proves that crvl saved.
    // The comment line was appended after crvl had started; its survival shows that saving keeps
    // lines that are not settings.
    EXPECT_NE(ini.find("UseHandle=0\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("HandleName=before\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("; kept\r\n"), std::string::npos) << ini;
  }
}

TEST(EndTest, ALostDisplayStopsTheFormatterAndSavesTheSettings) {
  // A server of its own, because stopping the shared one would take the display from the other
  // tests.
  quillox::testing::XServer server;
  ASSERT_FALSE(server.display().empty());
  CrvlProgram crvl(server.display());
  crvl.InstallStuckFormatter();
  crvl.Start({QString::fromStdString(crvl.Mail("draft.mpp", kMail).string())});
  ASSERT_TRUE(WaitUntil([&] { return crvl.FormatterPid() != 0; }));
  const pid_t formatter = crvl.FormatterPid();
  server.Stop();
  ASSERT_TRUE(crvl.process.waitForFinished(10000));
  // The exit status is left unchecked here; what counts after a lost display is that the formatter
  // is gone and the settings are written.
  EXPECT_TRUE(WaitUntil([&] { return !Alive(formatter); })) << "the formatter runs on";
  EXPECT_NE(ReadBytes(crvl.bin / "CRVL.INI").find("UseHandle=0\r\n"), std::string::npos);
}

TEST(EndTest, ThePageStaysForTheBrowserAfterTheEnd) {
  CrvlProgram crvl(Display());
  ProcessAndEnd(crvl);
  const std::vector<fs::path> pages = crvl.Pages();
  ASSERT_EQ(pages.size(), 1u);
  // The script ends the path with a newline, so the last byte is cut off before the comparison.
  EXPECT_EQ(fs::path(ReadBytes(crvl.opened).substr(0, ReadBytes(crvl.opened).size() - 1)),
            pages[0]);
  EXPECT_NE(ReadBytes(pages[0]).find("二行目"), std::string::npos);
  // The next start removes it.
  crvl.Start({});
  // The start without a mail opens no page of its own, so the list becomes empty once the old page
  // is removed.
  ASSERT_TRUE(WaitUntil([&] { return crvl.Pages().empty(); }));
  ::kill(static_cast<pid_t>(crvl.process.processId()), SIGTERM);
  ASSERT_TRUE(crvl.process.waitForFinished(10000));
}

// The title of a window as the window manager reads it.
std::string WindowName(QWidget* window) {
  // The X11 interface exists only when this test program itself runs on Qt's xcb platform.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11->connection();
  auto atom = [c](const char* name) {
    // The 0 asks the server to create the atom if it does not exist yet. Replies from xcb are
    // allocated for the caller, who must free them.
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r->atom;
    free(r);
    return a;
  };
  xcb_get_property_reply_t* p =
      xcb_get_property_reply(c,
                             xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()),
                                              atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1024),
                             nullptr);
  // The property value has no closing null, so its length is passed. The 1024 in the request
  // counts units of four bytes, which allows titles of up to 4096 bytes.
  std::string name(static_cast<const char*>(xcb_get_property_value(p)),
                   xcb_get_property_value_length(p));
  free(p);
  return name;
}

// Runs the windows inside the test program instead of starting crvl, and reads the titles back
// from the X server rather than from Qt.
TEST(CaptionTest, TheWindowsCarryTheirOwnCaptions) {
  RecordingBoxes boxes;
  ScratchDir dir;
  TFMain form(AssistPaths{dir.path(), dir.path() / "CRVL.INI"});
  form.FormCreate({});
  form.show();
  form.FSetting->show();
  form.FAbout->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(WindowName(&form), "Corvelle");
  EXPECT_EQ(WindowName(form.FSetting), "動作設定");
  EXPECT_EQ(WindowName(form.FAbout), "ﾊﾞｰｼﾞｮﾝ情報");
  form.FSetting->hide();
  form.FAbout->hide();
}

// The command line needs no display for what it only prints.
TEST(CommandLineTest, HelpVersionAndBadOptionsAnswerWithoutADisplay) {
  // Qt itself knows -reverse as an option of QApplication; the case makes sure that crvl refuses
  // it instead of letting it disappear.
  struct Case {
    QStringList args;
    int status;
    const char* out;  // the start of standard output
    bool error_line;  // one line on standard error
  } cases[] = {
      {{"--help"}, 0, "使い方: crvl", false},
      {{"--version"}, 0, "crvl (Corvelle) ", false},
      {{"-reverse"}, 2, "", true},
      {{"--no-such-option", "a.txt"}, 2, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    QProcess crvl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With the display and platform variables gone, an answer has to come without any window
    // system.
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    crvl.setProcessEnvironment(env);
    crvl.start(CRVL_PROGRAM, c.args);
    ASSERT_TRUE(crvl.waitForFinished(10000));
    EXPECT_EQ(crvl.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(crvl.exitCode(), c.status);
    const std::string out = crvl.readAllStandardOutput().toStdString();
    const std::string err = crvl.readAllStandardError().toStdString();
    // rfind from position 0 tests whether the output starts with the expected text, so the version
    // number after the name may change.
    EXPECT_EQ(out.rfind(c.out, 0), 0u) << out;
    if (c.error_line) {
      EXPECT_EQ(out, "");
      ASSERT_FALSE(err.empty());
      // The first newline must be the last character, which means exactly one complete line.
      EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
      EXPECT_NE(err.find(c.args.front().toStdString()), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

TEST(CommandLineTest, AMailNamedLikeAnOptionIsAMailAfterTheEndOfOptions) {
  CrvlProgram crvl(Display());
  const fs::path mail = crvl.Mail("-reverse", kMail);
  // The mail is given by its bare name, so crvl must start in the directory that holds it. A path
  // in front would hide the leading dash that the test is about.
  crvl.process.setWorkingDirectory(QString::fromStdString(crvl.root.path().string()));
  crvl.Start({"--", "-reverse"});
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(crvl.opened); })) << "no page opened";
  const std::vector<fs::path> pages = crvl.Pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(ReadBytes(pages[0]).find("本文の一行目"), std::string::npos);
  ::kill(static_cast<pid_t>(crvl.process.processId()), SIGTERM);
  ASSERT_TRUE(crvl.process.waitForFinished(10000));
}

}  // namespace
}  // namespace crvl
