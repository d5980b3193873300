/*
 * Drives a real TFMain against formatters, browsers and INI files laid out in a scratch directory,
 * and checks the controls, clipboard, page, output files and saved settings that result. The INI
 * file and the formatter go in place before the window is started, because FormCreate reads the
 * settings and the formatter's extensions. A mail then comes in by ProcessMailFile, by a simulated
 * drop or by the command line. Message boxes are recorded in `boxes`, which the fixture checks
 * when a test ends. Where something must happen while a formatter runs or a modal dialog is open,
 * a QTimer callback does it, since the call being tested has not returned yet.
 */
#include "assist/main_form.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include "assist/mail_text_view.h"
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "assist/NewCtrls.h"
#include "assist/crvl_settings.h"
#include "assist/gui_test_util.h"
#include "assist/setting_form.h"
#include "testing/disk_files.h"

namespace crvl {
namespace {

namespace fs = std::filesystem;
using testing::Alive;
using testing::DropFiles;
using testing::Q;
using testing::ReadBytes;
using testing::RecordingBoxes;
using testing::ScratchDir;
using testing::Sjis;
using testing::WaitForFile;
using testing::WriteBytes;
using testing::WriteScript;

// A program directory with a formatter beside the assist, a private
// temporary directory, a recording browser, and mail files in a deep
// Japanese directory.
class MainFormTest : public ::testing::Test {
 protected:
  // The environment is changed here, before a window exists, so that the page directory and the
  // INI file are already the scratch ones when Start builds the form.
  MainFormTest() {
    bin = root.path() / "bin";
    tmp = root.path() / "tmp";
    mail_dir = root.path();
    // Eight nested names of 22 three-byte characters and a digit: 67 bytes each, 68 with the
    // slash, so 544 bytes below the root. Each name stays within the usual 255-byte limit for one
    // component, while the whole path is far longer than 254 bytes.
    for (int i = 0; i < 8; ++i)
      mail_dir /= "メールの下書きを置くとても長い名前のフォルダ" + std::to_string(i);
    fs::create_directories(bin);
    fs::create_directories(tmp);
    fs::create_directories(mail_dir);
    drop_dir = root.path() / "受信箱";
    fs::create_directories(drop_dir);
    old_tmpdir_ = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    // Pages go to the runtime directory when there is one: none here.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) old_runtime_ = runtime;
    ::unsetenv("XDG_RUNTIME_DIR");
    browser_log = root.path() / "browser.log";
    // The script appends one line per argument, so the log shows both how many arguments came and
    // what they were. A path split at a space would show up as two lines.
    WriteScript(root.path() / "browser",
                "printf '%s\\n' \"$@\" >> '" + browser_log.string() + "'\n");
    ini = bin / "CRVL.INI";
    // With this Browser entry a processed mail starts the recording script instead of a real
    // browser. A test that rewrites the whole INI file and then processes a mail has to name a
    // browser again.
    WriteBytes(ini, "[Setting]\r\nBrowser=" + (root.path() / "browser").string() + "\r\n");
  }
  ~MainFormTest() override {
    // The window goes first, while TMPDIR still names the scratch directory and the boxes are
    // still recorded. The check below then also covers errors raised while it is being destroyed.
    form.reset();
    // An error box that nobody expected fails the test here, with its text, even when the test
    // body itself passed.
    if (!expect_errors) {
      EXPECT_TRUE(boxes.errors.isEmpty()) << boxes.errors.join('\n').toStdString();
    }
    ::setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    if (old_runtime_) ::setenv("XDG_RUNTIME_DIR", old_runtime_->c_str(), 1);
  }

  // A formatter: quillox-cli with the example settings, which formats a
  // post input as the windowed formatter does from its command line. It
  // records its arguments.
  void InstallFormatter() {
    fs::copy_file(fs::path(QUILLOX_SOURCE_DIR) / "examples" / "QUILLOX.INI", bin / "QUILLOX.INI");
    // args.log holds the argument count on its first line and then each argument. It is
    // overwritten on each run, so it describes the last one. The exec replaces the shell, so the
    // process the assist waits for is the formatter itself and the exit status is the formatter's
    // own.
    WriteScript(bin / "quillox",
                "printf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/args.log\"\n"
                "exec '" QUILLOX_CLI "' --ini \"$(dirname \"$0\")/QUILLOX.INI\" \"$1\"\n");
  }

  // The formatter program itself, beside the assist, with the example
  // settings and EndToExit on, so that it ends after a job that reported
  // nothing.
  void InstallRealFormatter() {
    std::string settings = ReadBytes(fs::path(QUILLOX_SOURCE_DIR) / "examples" / "QUILLOX.INI");
    if (const size_t at = settings.find("EndToExit=0"); at != std::string::npos) {
      // 11 is the length of "EndToExit=0", so exactly the key and its value are replaced and the
      // line ending stays.
      settings.replace(at, 11, "EndToExit=1");
    }
    // Also holds when the example already says 1. Without the key the formatter might stay open
    // after its job, and ProcessMailFile would go on waiting for it.
    ASSERT_NE(settings.find("EndToExit=1"), std::string::npos);
    WriteBytes(bin / "QUILLOX.INI", settings);
    fs::copy_file(QUILLOX_FORMATTER, bin / "quillox");
  }

  // Builds the window and shows it. A single file in `args` has been processed by the time this
  // returns, which the command line tests rely on when they check the fields straight away. The
  // reference lasts until `form` is reset. A test that starts a second window resets `form` first,
  // because the assignment below would otherwise build the new window before destroying the old
  // one.
  TFMain& Start(QStringList args = {}) {
    form = std::make_unique<TFMain>(AssistPaths{bin, ini});
    form->FormCreate(args);
    form->show();
    return *form;
  }

  fs::path Mail(const std::string& name, const std::string& utf8_text) {
    return MailIn(mail_dir, name, utf8_text);
  }
  // The short directory, for tests in which the length of the path plays no part.
  fs::path DropMail(const std::string& name, const std::string& utf8_text) {
    return MailIn(drop_dir, name, utf8_text);
  }
  // Converts the text to Shift_JIS, the encoding mails are read in unless the formatter is set to
  // another. Tests that need UTF-8 or damaged bytes call WriteBytes directly.
  fs::path MailIn(const fs::path& dir, const std::string& name, const std::string& utf8_text) {
    const fs::path file = dir / name;
    WriteBytes(file, Sjis(utf8_text));
    return file;
  }

  RecordingBoxes boxes;  // no real box ever blocks a test
  ScratchDir root;
  fs::path bin, tmp, mail_dir, drop_dir, ini, browser_log;
  std::unique_ptr<TFMain> form;
  // Set by tests that provoke error boxes. It switches off the check in the destructor, so such a
  // test has to check `boxes.errors` itself.
  bool expect_errors = false;

 private:
  std::string old_tmpdir_;
  // Stays empty when the variable was not set, so that the destructor leaves it unset instead of
  // giving it an empty value.
  std::optional<std::string> old_runtime_;
};

TEST_F(MainFormTest, PlainMailIsShownCopiedWrittenAndOpened) {
  // The subject in the first line supplies the title, so no title line follows. The two blank
  // lines before the text are dropped and do not reach the view, the clipboard or the page.
  const fs::path mail = DropMail(
      "お知らせ.txt", "mailto:x@y.z?subject=Hi\r\n\r\n\r\n本文 <b>&amp;</b>\r\n  二行目\r\n");
  TFMain& f = Start();
  // A leftover message that a successful run has to clear.
  f.SetStatusText("before");
  ASSERT_TRUE(DropFiles(&f, {Q(mail)}));
  EXPECT_EQ(f.StatusText(), "");
  EXPECT_EQ(f.EMailAdress->text(), "x@y.z");
  EXPECT_EQ(f.ETitle->text(), "Hi");
  EXPECT_EQ(f.MMailText->toPlainText(), "本文 <b>&amp;</b>\n  二行目");
  // The clipboard text ends with a line break, which the view's text does not have.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "本文 <b>&amp;</b>\n  二行目\n");

  // The page: in a private directory under TMPDIR, readable by the user only.
  const fs::path page = f.PagePath().toStdString();
  EXPECT_EQ(page.filename(), "hlvy.html");
  EXPECT_EQ(page.parent_path().parent_path(), tmp);
  struct stat st {};
  ASSERT_EQ(::stat(page.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(page.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string html = ReadBytes(page);
  // The link carries the address with its subject, while the visible text is the address alone.
  EXPECT_NE(html.find("\r\nmail to <A HREF=\"mailto:x@y.z?subject=Hi\">x@y.z</A>\r\n"),
            std::string::npos);
  // The mail's own "&amp;" is plain text, not markup. Its ampersand is escaped again, giving
  // "&amp;amp;", so that the browser shows what the mail says.
  EXPECT_NE(
      html.find("<pre class=\"mailtext\">\r\n本文 &lt;b&gt;&amp;amp;&lt;/b&gt;\r\n  二行目\r\n"
                "</pre>\r\n"),
      std::string::npos);

  // The browser: the Browser command with the page as its one argument.
  ASSERT_TRUE(WaitForFile(browser_log));
  EXPECT_EQ(ReadBytes(browser_log), page.string() + "\n");
}

TEST_F(MainFormTest, SecondMailReplacesThePageWhichOutlivesTheWindowUntilTheNextStart) {
  const fs::path a = Mail("a.txt", "x@y.z\r\nFirst\r\nbody a\r\n");
  const fs::path b = Mail("b.txt", "y@z.w\r\nSecond\r\nbody b\r\n");
  TFMain& f = Start();
  f.ProcessMailFile(Q(a));
  const fs::path page = f.PagePath().toStdString();
  ASSERT_NE(ReadBytes(page).find("body a"), std::string::npos);
  // Something put in the page's place is replaced, never written through.
  const fs::path target = root.path() / "target";
  WriteBytes(target, "keep");
  fs::remove(page);
  fs::create_symlink(target, page);
  f.ProcessMailFile(Q(b));
  EXPECT_FALSE(fs::is_symlink(page));
  EXPECT_NE(ReadBytes(page).find("body b"), std::string::npos);
  EXPECT_EQ(ReadBytes(target), "keep");
  // Only the page itself is left in its directory: replacing it must not leave a temporary file
  // behind.
  EXPECT_EQ(quillox::testing::NamesIn(page.parent_path()), std::set<std::string>{"hlvy.html"});

  // A browser that starts slowly still finds the page after the close.
  f.close();
  EXPECT_NE(ReadBytes(page).find("body b"), std::string::npos);
  form.reset();
  EXPECT_TRUE(fs::exists(page));
  // The next start takes it away.
  Start();
  EXPECT_FALSE(fs::exists(page));
}

TEST_F(MainFormTest, FailuresLeaveTheWindowAsItWas) {
  expect_errors = true;
  const fs::path good = DropMail("good.txt", "x@y.z\r\nTitle\r\nbody\r\n");
  // This case ends with a status bar message and no box. The next two mails make ProcessMailFile
  // throw, which the drop handling turns into an error box.
  const fs::path no_address = DropMail("none.txt", "Meeting\r\nHello\r\nbody\r\n");
  const fs::path one_line = DropMail("one.txt", "mailto:a@b.c?subject=Hi\r\n");
  const fs::path no_body = DropMail("nobody.txt", "q@r.s\r\nEmpty\r\n\r\n\r\n");
  TFMain& f = Start();
  ASSERT_TRUE(DropFiles(&f, {Q(good)}));
  // The bytes of the good mail's page, compared later to show that a mail without a body did not
  // rewrite it.
  const std::string page = ReadBytes(f.PagePath().toStdString());

  ASSERT_TRUE(DropFiles(&f, {Q(no_address)}));
  EXPECT_EQ(f.StatusText(), "メールアドレスが正しくありません");
  EXPECT_EQ(f.EMailAdress->text(), "x@y.z");

  ASSERT_TRUE(DropFiles(&f, {Q(one_line)}));
  // The counts add up over the whole test. Exactly one here also proves that the mail without an
  // address raised no box.
  ASSERT_EQ(boxes.errors.size(), 1);
  EXPECT_TRUE(boxes.errors[0].contains("行が足りません")) << boxes.errors[0].toStdString();
  EXPECT_EQ(f.EMailAdress->text(), "x@y.z");

  // No body: address and title are shown already, nothing else changes.
  ASSERT_TRUE(DropFiles(&f, {Q(no_body)}));
  ASSERT_EQ(boxes.errors.size(), 2);
  EXPECT_TRUE(boxes.errors[1].contains("本文がありません"));
  EXPECT_EQ(f.EMailAdress->text(), "q@r.s");
  EXPECT_EQ(f.ETitle->text(), "Empty");
  // The view keeps the good mail's text although address and title already belong to the new one:
  // the missing body is found only after those two have been set.
  EXPECT_EQ(f.MMailText->toPlainText(), "body");
  EXPECT_EQ(ReadBytes(f.PagePath().toStdString()), page);

  ASSERT_TRUE(DropFiles(&f, {Q(drop_dir / "missing.txt")}));
  ASSERT_EQ(boxes.errors.size(), 3);
  EXPECT_TRUE(boxes.errors[2].contains("missing.txt"));

  // Two files: the message, nothing processed; then a single drop works.
  ASSERT_TRUE(DropFiles(&f, {Q(good), Q(no_address)}));
  EXPECT_EQ(f.StatusText(), "ドロップファイルは１つだけです。");
  ASSERT_TRUE(DropFiles(&f, {Q(good)}));
  EXPECT_EQ(f.StatusText(), "");
  EXPECT_EQ(f.EMailAdress->text(), "x@y.z");
}

TEST_F(MainFormTest, CommandLineTakesOneFile) {
  const fs::path a = Mail("a.txt", "x@y.z\r\nTitle\r\nbody\r\n");
  // The same path twice still counts as two files: the number of arguments decides, not whether
  // they differ.
  TFMain& two = Start({Q(a), Q(a)});
  EXPECT_EQ(two.StatusText(), "ドロップファイルは１つだけです。");
  EXPECT_EQ(two.EMailAdress->text(), "");
  form.reset();
  TFMain& one = Start({Q(a)});
  EXPECT_TRUE(one.isVisible());
  EXPECT_EQ(one.ETitle->text(), "Title");
}

TEST_F(MainFormTest, CommandLineErrorIsReportedAndTheWindowStays) {
  expect_errors = true;
  TFMain& f = Start({Q(mail_dir / "nothing.txt")});
  // The error of reading the file must end in a box and not leave FormCreate or show as an
  // exception, which would take the window with it.
  EXPECT_EQ(boxes.errors.size(), 1);
  EXPECT_TRUE(f.isVisible());
}

TEST_F(MainFormTest, PostInputGoesThroughTheFormatter) {
  InstallFormatter();
  // A long Japanese file name with spaces and a lower-case extension.
  const std::string name = "見積書についてのご返信 (第二版) 田中さま宛ての下書き.mpp";
  const fs::path draft =
      Mail(name,
           "tanaka@example.jp\r\n見積書の件\r\n\r\n"
           "確認したところ、次の二点が原因でした。見積書は旧価格表で作っていました"
           "。新しい価格表は四月一日から使っています。送料を含めずに計算していま"
           "した。\r\n");
  TFMain& f = Start();
  f.ProcessMailFile(Q(draft));
  EXPECT_EQ(f.StatusText(), "");
  // The formatter got the path unchanged as its one argument.
  EXPECT_EQ(ReadBytes(bin / "args.log"), "1\n" + draft.string() + "\n");
  // Cuts the four bytes of ".mpp" and adds ".TXT". The output extension is in upper case even
  // though the draft's is in lower case, which matters on a file system that tells them apart.
  const fs::path out = mail_dir / (name.substr(0, name.size() - 4) + ".TXT");
  ASSERT_TRUE(fs::exists(out));
  EXPECT_EQ(f.EMailAdress->text(), "tanaka@example.jp");
  EXPECT_EQ(f.ETitle->text(), "見積書の件");
  // The paragraph comes back wrapped: more than one line, none of them long.
  const QStringList lines = f.MMailText->toPlainText().split('\n');
  EXPECT_GE(lines.size(), 2);
  // Measured in Shift_JIS bytes because a full-width character takes two bytes and two columns
  // there: 76 bytes are 38 such characters.
  for (const QString& line : lines) EXPECT_LE(Sjis(line.toStdString()).size(), 76u);
  // The line breaks are taken out first, since the wrapping may fall anywhere in the sentence.
  EXPECT_TRUE(f.MMailText->toPlainText().remove('\n').startsWith("確認したところ、"));
  EXPECT_TRUE(f.MExit->isEnabled());
  EXPECT_TRUE(f.MSetting->isEnabled());
}

// With the formatter set to UTF-8 (in any spelling the formatter takes), a
// UTF-8 draft goes through it and comes back as written: fields, clipboard
// and page, the handle put in too.
TEST_F(MainFormTest, UnderAUtf8FormatterMailIsReadAsUtf8) {
  InstallFormatter();
  const std::string example = ReadBytes(bin / "QUILLOX.INI");
  // The fixture's file ends inside [Setting], so the appended lines belong to that section.
  // HandleName stays Shift_JIS in CRVL.INI even though the mails are UTF-8. HandlePos=0 makes the
  // handle follow the title with no filler.
  WriteBytes(
      ini, ReadBytes(ini) + "UseHandle=1\r\nHandlePos=0\r\nHandleName=" + Sjis("ひろし") + "\r\n");
  for (const char* spelling : {"UTF-8", "utf8", "Utf-8"}) {
    SCOPED_TRACE(spelling);
    std::string settings = example;
    const size_t file = settings.find("[File]\r\n");
    ASSERT_NE(file, std::string::npos);
    // 8 is the length of "[File]" with its line ending, so the new key becomes the first line of
    // that section.
    settings.insert(file + 8, std::string("Encoding=") + spelling + "\r\n");
    // The example's line-break lists are Shift_JIS: UTF-8 ones in their place.
    for (const char* key : {"LineHeaderBoundary=", "LineFooterBoundary="}) {
      const size_t at = settings.find(key);
      ASSERT_NE(at, std::string::npos);
      // Replaces from the key up to its line ending. The fifth letter tells the keys apart: H in
      // LineHeaderBoundary, F in LineFooterBoundary.
      settings.replace(at, settings.find("\r\n", at) - at,
                       std::string(key) + (key[4] == 'H' ? "、。」" : "「"));
    }
    WriteBytes(bin / "QUILLOX.INI", settings);
    const fs::path draft = mail_dir / "返信.mpp";
    // Neither the cup nor the first character of the body has a Shift_JIS code, so a detour
    // through that encoding at any step would lose them.
    WriteBytes(draft, "tanaka@example.jp\r\n☕ の件 & <b>\r\n\r\n𠮷野さん、こんにちは。\r\n");
    // The previous spelling's output has the same name. Removing it makes the check below speak
    // for this round alone.
    fs::remove(mail_dir / "返信.TXT");
    TFMain& f = Start();
    f.ProcessMailFile(Q(draft));
    EXPECT_EQ(f.StatusText(), "");
    ASSERT_TRUE(fs::exists(mail_dir / "返信.TXT"));
    EXPECT_EQ(f.EMailAdress->text(), "tanaka@example.jp");
    EXPECT_EQ(f.ETitle->text(), "☕ の件 & <b>ひろし");
    EXPECT_EQ(f.MMailText->toPlainText(), "𠮷野さん、こんにちは。");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "𠮷野さん、こんにちは。\n");
    const std::string html = ReadBytes(f.PagePath().toStdString());
    EXPECT_NE(html.find("charset=UTF-8"), std::string::npos);
    EXPECT_NE(html.find("☕ の件 &amp; &lt;b&gt;ひろし"), std::string::npos);
    EXPECT_NE(html.find("\r\n𠮷野さん、こんにちは。\r\n</pre>"), std::string::npos);
    form.reset();
  }
}

// The formatter program itself takes every name a desktop allows in a
// Shift_JIS job: the assist hands the path over as it is and finds the
// output the formatter names from it.
TEST_F(MainFormTest, TheFormatterTakesNamesCodePage932CannotHold) {
  InstallRealFormatter();
  for (const std::string name : {"見積〜改訂.mpp", "Café/d.mpp", "文档/한글.mpp"}) {
    SCOPED_TRACE(name);
    // Two of the names contain a directory of their own, which has to exist before the mail can be
    // written.
    fs::create_directories((mail_dir / name).parent_path());
    const fs::path draft = Mail(name, "tanaka@example.jp\r\n見積書の件\r\n\r\n確認しました。\r\n");
    TFMain& f = Start();
    f.ProcessMailFile(Q(draft));
    EXPECT_EQ(f.StatusText(), "");
    EXPECT_TRUE(fs::exists(mail_dir / (name.substr(0, name.size() - 4) + ".TXT")));
    EXPECT_EQ(f.ETitle->text(), "見積書の件");
    EXPECT_EQ(f.MMailText->toPlainText(), "確認しました。");
    form.reset();
  }
}

TEST_F(MainFormTest, FormatterMessagesAndMissingFormatterStopTheProcessing) {
  InstallFormatter();
  const fs::path good = Mail("good.txt", "x@y.z\r\nTitle\r\nbody\r\n");
  // A word too long to wrap: the formatter reports it in an error file.
  const fs::path bad =
      Mail("bad.MPP", "x@y.z\r\nTitle\r\n" + std::string(100, 'a') + "\r\nbody\r\n");
  TFMain& f = Start();
  // Fills the window first, so that the checks below can tell "left alone" from "never filled".
  f.ProcessMailFile(Q(good));
  f.ProcessMailFile(Q(bad));
  // The error file alone stops the processing; the fields still show the good mail.
  EXPECT_TRUE(fs::exists(mail_dir / "bad.ERR"));
  EXPECT_EQ(f.StatusText(), "エラーファイルが作成されています");
  EXPECT_EQ(f.ETitle->text(), "Title");
  EXPECT_EQ(f.MMailText->toPlainText(), "body");

  // The formatter removed after the start: it cannot be started.
  fs::remove(bin / "quillox");
  // The extensions were read when the window started, so .mpp still counts as a post input and the
  // assist does try to start the missing program.
  const fs::path fine = Mail("fine.mpp", "x@y.z\r\nOther\r\nbody\r\n");
  f.ProcessMailFile(Q(fine));
  EXPECT_EQ(f.StatusText(), "整形プログラムが起動できませんでした");
  EXPECT_EQ(f.ETitle->text(), "Title");
  EXPECT_TRUE(f.MExit->isEnabled());
  EXPECT_TRUE(f.MSetting->isEnabled());
}

// The pid of a running copy of `program`, 0 when none runs.
pid_t RunningCopyOf(const fs::path& program) {
  // Goes through /proc, where a directory named by digits alone is a process, and compares the
  // file its `exe` link points to with `program`. A formatter installed as a script cannot be
  // found this way, because its `exe` is the shell. If /proc cannot be listed, the loop has no
  // rounds and the result is 0.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // The link cannot be read for a process that has just ended or belongs to another user. The
    // error code lets such entries be skipped instead of throwing.
    fs::path exe = fs::read_symlink(entry.path() / "exe", ec);
    if (!ec && exe == program) return static_cast<pid_t>(std::stol(name));
  }
  return 0;
}

TEST_F(MainFormTest, TheFormatterFormatsADraftInADeepJapaneseDirectory) {
  InstallRealFormatter();
  const std::string name = "お見積りについてのご返信 (第二版) 田中さま宛て.mpp";
  // The first line gives both address and title. The title holds spaces and an ampersand, the
  // characters that must be encoded in the page's link. The @sep line is a formatter command and
  // comes back as a separator line.
  const fs::path draft =
      Mail(name,
           "mailto:tanaka@example.jp?subject=見積書の件 & ご質問\r\n\r\n"
           "田中さん\r\n\r\n"
           "確認したところ、次の二点が原因でした。見積書は旧価格表で作っていました"
           "。新しい価格表は四月一日から使っています。送料を含めずに計算していま"
           "した。\r\n@sep(=,お答え,c)\r\n以上です。\r\n");
  TFMain& f = Start({Q(draft)});
  EXPECT_EQ(f.StatusText(), "");
  const fs::path out = mail_dir / (name.substr(0, name.size() - 4) + ".TXT");
  ASSERT_TRUE(fs::exists(out));
  EXPECT_FALSE(fs::exists(mail_dir / (name.substr(0, name.size() - 4) + ".ERR")));
  EXPECT_EQ(f.EMailAdress->text(), "tanaka@example.jp");
  EXPECT_EQ(f.ETitle->text(), "見積書の件 & ご質問");
  const QStringList lines = f.MMailText->toPlainText().split('\n');
  ASSERT_GE(lines.size(), 5);
  EXPECT_EQ(lines[0], "田中さん");
  EXPECT_TRUE(lines.last() == "以上です。") << lines.last().toStdString();
  EXPECT_TRUE(f.MMailText->toPlainText().contains("お答え"));  // the separator line
  for (const QString& line : lines) EXPECT_LE(Sjis(line.toStdString()).size(), 76u);
  const std::string page = ReadBytes(f.PagePath().toStdString());
  // The title is percent-encoded from its UTF-8 bytes: its first character becomes %E8%A6%8B. A
  // space becomes %20 and the ampersand %26; left bare, the ampersand would end the subject and
  // begin another field of the mailto: link.
  EXPECT_NE(
      page.find("mailto:tanaka@example.jp?subject=%E8%A6%8B%E7%A9%8D%E6%9B%B8%E3%81%AE%E4%BB%B6"
                "%20%26%20%E3%81%94%E8%B3%AA%E5%95%8F\">"),
      std::string::npos);
  ASSERT_TRUE(WaitForFile(browser_log));
}

TEST_F(MainFormTest, TheFormatterReportsAndTheAssistStopsAfterTheUserClosesIt) {
  InstallRealFormatter();
  const fs::path bad =
      Mail("長すぎる行.mpp", "x@y.z\r\nTitle\r\n" + std::string(100, 'a') + "\r\n");
  TFMain& f = Start();
  // The formatter stays open with its report; the user closes it.
  bool closed = false;
  // ProcessMailFile waits in an event loop, so this timer keeps firing while the formatter is open
  // and can play the user.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // The run is over once both files have taken their names (the error
    // file first); only then does a user see the report and close it.
    if (!fs::exists(mail_dir / "長すぎる行.ERR") || !fs::exists(mail_dir / "長すぎる行.TXT"))
      return;
    // A pid of 0 means no copy was found on this tick; the timer simply tries again on the next
    // one.
    if (pid_t pid = RunningCopyOf(bin / "quillox"); pid != 0) {
      EXPECT_TRUE(f.Busy());
      ::kill(pid, SIGTERM);
      closed = true;
      poll.stop();
    }
  });
  poll.start(50);
  f.ProcessMailFile(Q(bad));
  EXPECT_TRUE(closed);
  // The output file exists too, but the error file takes precedence and nothing is shown or
  // published.
  EXPECT_EQ(f.StatusText(), "エラーファイルが作成されています");
  EXPECT_EQ(f.EMailAdress->text(), "");
  EXPECT_FALSE(fs::exists(browser_log));
}

TEST_F(MainFormTest, StaleOutputOfAnEarlierRunIsNoOutput) {
  // A formatter that writes nothing, beside an output file of an old run.
  fs::copy_file(fs::path(QUILLOX_SOURCE_DIR) / "examples" / "QUILLOX.INI", bin / "QUILLOX.INI");
  WriteScript(bin / "quillox", "exit 0\n");
  const fs::path draft = Mail("old.mpp", "x@y.z\r\nNew\r\nbody\r\n");
  // Written after the draft, so comparing its time with the draft's would not show it as old. What
  // counts is that this run did not produce it.
  WriteBytes(mail_dir / "old.TXT", Sjis("x@y.z\r\nOld\r\nbody\r\n"));
  TFMain& f = Start();
  f.ProcessMailFile(Q(draft));
  EXPECT_EQ(f.StatusText(), "出力ファイルが作成されませんでした");
  EXPECT_EQ(f.ETitle->text(), "");
}

TEST_F(MainFormTest, WhileTheFormatterRunsTheWindowRefusesToStartAnything) {
  fs::copy_file(fs::path(QUILLOX_SOURCE_DIR) / "examples" / "QUILLOX.INI", bin / "QUILLOX.INI");
  // A formatter that waits for the test's word, then copies its input.
  const fs::path go = root.path() / "go";
  // "${1%.*}" strips the draft's extension, so slow.mpp is copied to slow.TXT, the name the assist
  // looks for.
  WriteScript(bin / "quillox", "while [ ! -e '" + go.string() +
                                   "' ]; do sleep 0.05; done\n"
                                   "cp \"$1\" \"${1%.*}.TXT\"\n");
  const fs::path draft = Mail("slow.mpp", "x@y.z\r\nSlow\r\nbody\r\n");
  const fs::path other = DropMail("other.txt", "y@z.w\r\nOther\r\nother body\r\n");
  TFMain& f = Start();
  bool checked = false;
  // Fires inside ProcessMailFile's event loop, while the formatter is still waiting for `go`.
  QTimer::singleShot(200, [&] {
    EXPECT_TRUE(f.Busy());
    EXPECT_FALSE(f.MExit->isEnabled());
    EXPECT_FALSE(f.MSetting->isEnabled());
    EXPECT_FALSE(f.close());  // refused
    EXPECT_TRUE(f.isVisible());
    // A drop now is handled after the run, before the browser opens.
    DropFiles(&f, {Q(other)});
    // Still empty: the drop was only put in the queue and has not been processed.
    EXPECT_EQ(f.ETitle->text(), "");
    checked = true;
    // Comes last, so that the formatter is sure to be running during all the checks above. Without
    // it the formatter would never finish and ProcessMailFile would not return.
    WriteBytes(go, "");
  });
  f.ProcessMailFile(Q(draft));
  EXPECT_TRUE(checked);
  EXPECT_FALSE(f.Busy());
  EXPECT_TRUE(f.MExit->isEnabled());
  EXPECT_EQ(f.ETitle->text(), "Other");  // the later drop ran inside
  EXPECT_NE(ReadBytes(f.PagePath().toStdString()).find("other body"), std::string::npos);
}

TEST_F(MainFormTest, IniValuesBoundedAndWrittenBackAtClose) {
  const std::string handle = Sjis("ねこ");
  WriteBytes(ini,
             "; hand-written\r\n[Position]\r\nTop=40\r\nLeft=30\r\nWidth=600\r\nHeight=300\r\n"
             "[Setting]\r\nUseHandle=1\r\nHandleName=" +
                 handle + "\r\nHandlePos=120\r\nAdressLine=5\r\nStyleSheet=mail.css\r\nBrowser=" +
                 (root.path() / "browser").string() + "\r\n");
  TFMain& f = Start();
  // 5 is out of range and falls back to 1, while HandlePos=120 is kept as read. The corrected 1 is
  // also what gets written at close, as the checks on `saved` show.
  EXPECT_EQ(f.Reading.AdressLine, 1);
  EXPECT_EQ(f.Reading.HandlePos, 120);
  EXPECT_EQ(f.width(), 600);
  EXPECT_EQ(f.height(), 300);
  const fs::path mail = Mail("h.txt", "x@y.z\r\nHi\r\nbody\r\n");
  f.ProcessMailFile(Q(mail));
  // Column 120 is beyond the 80 spaces of filler.
  EXPECT_EQ(f.ETitle->text(), "Hi" + QString(80, ' ') + "ねこ");
  EXPECT_NE(ReadBytes(f.PagePath().toStdString())
                .find("<link rel=\"stylesheet\" type=\"text/css\" href=\"mail.css\">\r\n"),
            std::string::npos);
  f.close();
  // Reads the file back from disk instead of asking the window, so that the values really come
  // from what was written.
  const CrvlSettings saved = ReadCrvlSettings(quillox::ProfileFile::FromBytes(ReadBytes(ini)));
  EXPECT_EQ(saved.Reading.AdressLine, 1);
  EXPECT_EQ(saved.Reading.HandlePos, 120);
  EXPECT_EQ(saved.Reading.HandleName, handle);
  EXPECT_TRUE(saved.Reading.UseHandle);
  EXPECT_EQ(saved.StyleSheet, "mail.css");
  EXPECT_EQ(saved.Position.Top, 40);
  // rfind with position 0 can only match at the very start, so this means "begins with". Saving
  // changes keys in place and keeps comments written by hand.
  EXPECT_EQ(ReadBytes(ini).rfind("; hand-written\r\n", 0), 0u);
}

TEST_F(MainFormTest, PositionSaveWritesThePlace) {
  TFMain& f = Start();
  f.resize(555, 266);
  // Writes at once; the window is not closed in this test.
  f.MPosition->trigger();
  const CrvlSettings saved = ReadCrvlSettings(quillox::ProfileFile::FromBytes(ReadBytes(ini)));
  EXPECT_EQ(saved.Position.Width, 555);
  EXPECT_EQ(saved.Position.Height, 266);
  EXPECT_EQ(saved.Position.Left, f.x());
  EXPECT_EQ(saved.Position.Top, f.y());
}

TEST_F(MainFormTest, AnInstalledAssistReadsTheDefaultsAndSavesTheUsersOwnFile) {
  // An install: the user's files do not exist yet, the defaults lie in share/.
  const fs::path share = root.path() / "share" / "quillox";
  const fs::path config = root.path() / "config" / "quillox";
  fs::create_directories(share);
  WriteBytes(share / "CRVL.INI", "; defaults\r\n[Position]\r\nWidth=600\r\nHeight=300\r\n");
  WriteBytes(share / "QUILLOX.INI", "[File]\r\nPostFileInExt=.DRF\r\n");
  WriteScript(bin / "quillox", "exit 0\n");
  // The arguments are the program directory, the user's file, its defaults, and the same pair for
  // the formatter. Neither user file nor its directory exists yet.
  AssistPaths paths{bin, config / "CRVL.INI", share / "CRVL.INI",
                    {config / "QUILLOX.INI", share / "QUILLOX.INI", false}};
  form = std::make_unique<TFMain>(paths);
  form->FormCreate({});
  form->show();
  EXPECT_EQ(form->width(), 600);
  // .DRF is found only in the defaults in share/, so this proves that the formatter's lookup was
  // followed past the user's missing file.
  EXPECT_EQ(form->Extensions.PostFileInExt, ".DRF");

  form->resize(555, 266);
  form->MPosition->trigger();
  const std::string saved = ReadBytes(config / "CRVL.INI");
  // The first save starts from the defaults, so their comment line is carried into the user's new
  // file while Width changes from 600 to 555. The shared file must stay byte for byte as it was.
  EXPECT_EQ(saved.rfind("; defaults\r\n", 0), 0u) << saved;
  EXPECT_EQ(ReadCrvlSettings(quillox::ProfileFile::FromBytes(saved)).Position.Width, 555);
  EXPECT_EQ(ReadBytes(share / "CRVL.INI"),
            "; defaults\r\n[Position]\r\nWidth=600\r\nHeight=300\r\n");
}

TEST_F(MainFormTest, AnUnreadableIniFileIsNeverOverwritten) {
  expect_errors = true;
  fs::remove(ini);
  fs::create_directory(ini);  // Load fails with EISDIR
  TFMain& f = Start();
  // Saving loads the file before changing it. As the load fails, the save is given up with one
  // error box, and whatever stands at that path is left in place.
  f.close();
  EXPECT_EQ(boxes.errors.size(), 1);
  EXPECT_TRUE(fs::is_directory(ini));
}

TEST_F(MainFormTest, SettingsDialogOkStoresAndCancelKeeps) {
  TFMain& f = Start();
  TFSetting& s = *f.FSetting;
  // Through the menu: the dialog opens modally; OK after a change.
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(s.isVisible());
    EXPECT_FALSE(s.CBInsHandle->isChecked());
    EXPECT_FALSE(s.GBHandle->isEnabled());
    EXPECT_FALSE(s.UDAdressLine->isEnabled());
    s.CBInsHandle->click();
    EXPECT_TRUE(s.GBHandle->isEnabled());
    EXPECT_TRUE(s.EHandle->isEnabled());
    s.UDHandlePos->setValue(12);
    s.EHandle->setText("ひろし");
    s.CBFixAdress->click();
    EXPECT_TRUE(s.UDAdressLine->isEnabled());
    EXPECT_TRUE(s.Label3->isEnabled());
    s.UDAdressLine->setValue(2);
    s.BOK->click();
  });
  // Returns only once the dialog has closed, so the callback had to be queued beforehand. It runs
  // in the dialog's own event loop, and its click on BOK ends that loop.
  f.MRunSetting->trigger();
  EXPECT_TRUE(f.Reading.UseHandle);
  EXPECT_EQ(f.Reading.HandlePos, 12);
  // The edit field holds Unicode, but the setting is kept as Shift_JIS bytes, as CRVL.INI stores
  // it.
  EXPECT_EQ(f.Reading.HandleName, Sjis("ひろし"));
  EXPECT_TRUE(f.Reading.FixAdress);
  EXPECT_EQ(f.Reading.AdressLine, 2);

  // Cancel: the controls were loaded from the fields, nothing is stored.
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(s.CBInsHandle->isChecked());
    EXPECT_EQ(s.UDHandlePos->value(), 12);
    EXPECT_EQ(s.EHandle->text(), "ひろし");
    EXPECT_EQ(s.UDAdressLine->value(), 2);
    // The box is checked at this point, so the click clears it. Cancel has to discard that along
    // with the other two changes.
    s.CBInsHandle->click();
    s.EHandle->setText("other");
    s.UDAdressLine->setValue(1);
    s.BCalcel->click();
  });
  f.MRunSetting->trigger();
  EXPECT_TRUE(f.Reading.UseHandle);
  EXPECT_EQ(f.Reading.HandleName, Sjis("ひろし"));
  EXPECT_EQ(f.Reading.AdressLine, 2);

  // The next mail uses the stored settings: address fixed on line 2.
  const fs::path mail = Mail("fixed.txt", "Hi\r\nnot an address\r\nbody\r\n");
  f.ProcessMailFile(Q(mail));
  EXPECT_EQ(f.EMailAdress->text(), "not an address");
  // HandlePos 12 is a column counted from 1: two letters and nine spaces, then the handle begins
  // at column 12.
  EXPECT_EQ(f.ETitle->text(), "Hi         ひろし");
}

TEST_F(MainFormTest, SettingsDialogRefusesAHandleOutsideShiftJis) {
  TFMain& f = Start();
  TFSetting& s = *f.FSetting;
  // Shown without the menu and therefore not modal, so the test can work the controls directly and
  // needs no timer.
  s.show();
  s.CBInsHandle->click();
  s.EHandle->setText(QString::fromUtf8("ねこ\xF0\x9F\x98\x80"));  // an emoji
  s.BOK->click();
  // The refusal is a warning, not an error, so `expect_errors` is not needed. Nothing at all is
  // stored, not even the checked box, and the dialog stays open for a correction.
  EXPECT_EQ(boxes.warnings.size(), 1);
  EXPECT_TRUE(s.isVisible());
  EXPECT_FALSE(f.Reading.UseHandle);
  s.BCalcel->click();
}

TEST_F(MainFormTest, HandlePosBeyondTheSpinnerShowsItsEnd) {
  WriteBytes(ini, "[Setting]\r\nHandlePos=120\r\n");
  TFMain& f = Start();
  f.FSetting->show();
  // The spinner ends at 80, while the INI file may hold more. Opening the dialog and pressing OK
  // without touching anything therefore turns 120 into 80.
  EXPECT_EQ(f.FSetting->UDHandlePos->value(), 80);
  f.FSetting->BOK->click();
  EXPECT_EQ(f.Reading.HandlePos, 80);
}

}  // namespace
}  // namespace crvl

namespace crvl {
namespace {

// A formatter that never ends by itself; it notes its pid.
void InstallStuckFormatter(const fs::path& bin, const fs::path& pid_file) {
  fs::copy_file(fs::path(QUILLOX_SOURCE_DIR) / "examples" / "QUILLOX.INI", bin / "QUILLOX.INI");
  // The shell writes its own pid and then becomes sleep through exec, which keeps the pid. The
  // number in the file is thus the process the assist has to stop, with no child left behind.
  WriteScript(bin / "quillox", "echo $$ > '" + pid_file.string() + "'\nexec sleep 600\n");
}

pid_t ReadPid(const fs::path& file) {
  const std::string text = ReadBytes(file);
  // The file is created a moment before the pid is written into it, so an empty one means "not
  // yet" and the caller asks again.
  return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
}

TEST_F(MainFormTest, AStuckFormatterShowsTheWaitAndClosingOffersToStopIt) {
  const fs::path pid_file = root.path() / "formatter.pid";
  InstallStuckFormatter(bin, pid_file);
  const fs::path draft = Mail("stuck.mpp", "x@y.z\r\nStuck\r\nbody\r\n");
  TFMain& f = Start();
  pid_t pid = 0;
  int step = 0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (pid == 0) pid = ReadPid(pid_file);
    if (pid == 0 || step != 0) return;
    // Set before the calls to close(), so that a further tick of the timer does not go through the
    // steps a second time.
    step = 1;
    EXPECT_TRUE(f.Busy());
    EXPECT_EQ(f.StatusText(), "整形中です… (閉じると中止できます)");
    EXPECT_EQ(f.cursor().shape(), Qt::WaitCursor);
    // No: the wait goes on.
    boxes.answer = false;
    EXPECT_FALSE(f.close());
    EXPECT_EQ(boxes.questions.size(), 1);
    EXPECT_TRUE(Alive(pid));
    EXPECT_TRUE(f.Busy());
    // Yes: the formatter is stopped, the window stays.
    boxes.answer = true;
    // Even after "yes" the close is refused: the answer stops the formatter only. ProcessMailFile
    // must first return into a window that still exists, and the user can then close it.
    EXPECT_FALSE(f.close());
    EXPECT_EQ(boxes.questions.size(), 2);
    poll.stop();
  });
  poll.start(20);
  f.ProcessMailFile(Q(draft));
  ASSERT_NE(pid, 0);
  // The process has to be gone by the time ProcessMailFile returns, not at some later moment.
  EXPECT_FALSE(Alive(pid));
  EXPECT_FALSE(f.Busy());
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.StatusText(), "整形を中止しました。下書きは整形されていません");
  EXPECT_NE(f.cursor().shape(), Qt::WaitCursor);
  EXPECT_EQ(f.ETitle->text(), "");
  EXPECT_FALSE(fs::exists(browser_log));
  EXPECT_TRUE(boxes.questions[0].contains("中止しますか"));
  // Closing now is an ordinary close.
  EXPECT_TRUE(f.close());
  EXPECT_EQ(boxes.questions.size(), 2);
}

TEST_F(MainFormTest, ABrowserThatCannotStartIsSaidWithItsName) {
  struct Case {
    std::string browser;
    QString program;  // named in the message
  };
  const Case cases[] = {
      {(root.path() / "no-such-browser").string(), Q(root.path() / "no-such-browser")},
      {"\"\" --new-window", "--new-window"},  // an empty word is no program
      {(root.path()).string(), Q(root.path())},  // a directory
  };
  const fs::path mail = Mail("m.txt", "x@y.z\r\nHi\r\nbody\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.browser);
    WriteBytes(ini, "[Setting]\r\nBrowser=" + c.browser + "\r\n");
    TFMain& f = Start();
    f.ProcessMailFile(Q(mail));
    EXPECT_TRUE(f.StatusText().startsWith("ブラウザを起動できませんでした: " + c.program + ": "))
        << f.StatusText().toStdString();
    // Something must follow the last colon: the reason why the start failed, not only the
    // program's name.
    EXPECT_GT(f.StatusText().size(), QString("ブラウザを起動できませんでした: " + c.program + ": ").size());
    EXPECT_EQ(f.ETitle->text(), "Hi");  // the mail itself was processed
    form.reset();
  }
}

TEST_F(MainFormTest, AMailInTheWrongEncodingIsSaidInTheStatusBar) {
  TFMain& f = Start();
  const fs::path utf8 = mail_dir / "utf8.txt";
  // Written as raw UTF-8, while the assist expects Shift_JIS here.
  WriteBytes(utf8, "x@y.z\r\n見積書の件\r\n本文です\r\n");
  f.ProcessMailFile(Q(utf8));
  EXPECT_TRUE(f.StatusText().startsWith("メールファイルは UTF-8 のようです")) << f.StatusText().toStdString();
  const fs::path damaged = mail_dir / "damaged.txt";
  // 85 lies in the range of first bytes, but 85 40 is no character. Only the 85 becomes the
  // replacement character; the 40 is read again by itself as "@". The mail is shown despite the
  // message.
  WriteBytes(damaged, "x@y.z\r\n" + Sjis("件名") + "\r\n" + Sjis("本文") + "\x85\x40\r\n");
  f.SetStatusText("");
  f.ProcessMailFile(Q(damaged));
  EXPECT_TRUE(f.StatusText().startsWith("メールファイルに Shift_JIS でないバイトがあります"));
  EXPECT_EQ(f.MMailText->toPlainText(), "本文\uFFFD@");  // 40 may begin a character
  const fs::path clean = Mail("clean.txt", "x@y.z\r\n件名\r\n本文\r\n");
  f.SetStatusText("");
  f.ProcessMailFile(Q(clean));
  // The message must not appear for a proper Shift_JIS mail; the status text was cleared just
  // before so that an old one cannot hide this.
  EXPECT_EQ(f.StatusText(), "");
}

TEST_F(MainFormTest, AReadOnlySettingsFileIsKeptAndTheUserIsTold) {
  expect_errors = true;
  const std::string before = ReadBytes(ini);
  ::chmod(ini.c_str(), 0444);
  TFMain& f = Start();
  // Changes a setting in memory, so that a save that went through would alter the file and be
  // caught by the comparison with `before`.
  f.Reading.HandleName = "changed";
  f.close();
  ASSERT_EQ(boxes.errors.size(), 1);
  EXPECT_TRUE(boxes.errors[0].contains("読み取り専用")) << boxes.errors[0].toStdString();
  EXPECT_TRUE(boxes.errors[0].contains(Q(ini)));
  EXPECT_EQ(ReadBytes(ini), before);
  ::chmod(ini.c_str(), 0644);
}

TEST_F(MainFormTest, APlaceNoScreenShowsIsBroughtBack) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    int left, top, width, height;
    bool kept;
  } cases[] = {
      {40, 30, 600, 300, true},
      {screen.right() + 500, 30, 600, 300, false},
      {-5000, -5000, 600, 300, false},
      {40, screen.bottom() + 10, 600, 300, false},
      {-5000, 30, 20000, 20000, false},  // larger than the screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top));
    WriteBytes(ini, "[Position]\r\nTop=" + std::to_string(c.top) + "\r\nLeft=" +
                        std::to_string(c.left) + "\r\nWidth=" + std::to_string(c.width) +
                        "\r\nHeight=" + std::to_string(c.height) + "\r\n");
    TFMain& f = Start();
    // x() and y() include the window frame, width() and height() do not. Left and Top in the INI
    // file are compared with the frame's corner.
    const QRect placed(f.x(), f.y(), f.width(), f.height());
    if (c.kept) {
      EXPECT_EQ(placed, QRect(c.left, c.top, c.width, c.height));
    } else {
      // The whole rectangle has to lie on the screen, not just a corner of it. For the 20000 by
      // 20000 case this means that the size is reduced as well as the place moved.
      EXPECT_TRUE(screen.contains(placed)) << placed.x() << "," << placed.y() << " "
                                           << placed.width() << "x" << placed.height();
    }
    form.reset();
  }
}

TEST_F(MainFormTest, ADroppedPathLongerThan254BytesIsFound) {
  const fs::path mail = Mail("深い場所のメール.txt", "x@y.z\r\nDeep\r\nbody\r\n");
  // Guards the test itself: with a shorter scratch path it would pass without proving anything.
  // The directory alone adds 544 bytes.
  ASSERT_GT(mail.string().size(), 254u);
  TFMain& f = Start();
  ASSERT_TRUE(DropFiles(&f, {Q(mail)}));
  EXPECT_EQ(f.ETitle->text(), "Deep");
  EXPECT_EQ(f.StatusText(), "");
}

}  // namespace
}  // namespace crvl
