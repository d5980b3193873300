// The written page as a browser sees it, and the two ways it reaches one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QByteArray>
#include "assist/mail_text_view.h"
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>

#include "assist/gui_test_util.h"
#include "assist/main_form.h"

namespace crvl {
namespace {

namespace fs = std::filesystem;
using testing::Q;
using testing::ReadBytes;
using testing::RecordingBoxes;
using testing::ScratchDir;
using testing::Sjis;
using testing::WaitForFile;
using testing::WriteBytes;
using testing::WriteScript;

// Sets an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied, since setenv may invalidate the pointer that getenv returned. An
    // empty old_ means the variable was unset, which differs from a variable set to "". Only the
    // pointer to the name is kept, so the name must outlive the object; the callers pass literals.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The text of serialised markup with its character references resolved.
std::string Unescape(std::string s) {
  // "&amp;" comes last so that no reference is resolved twice: "&amp;lt;" has to become "&lt;",
  // not "<".
  const std::pair<const char*, const char*> refs[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", "\xC2\xA0"}, {"&amp;", "&"}};
  for (const auto& [from, to] : refs) {
    // The search resumes behind the first replaced byte, so an "&" just produced is not read
    // again: "&amp;amp;" gives "&amp;".
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) {
      s.replace(at, std::strlen(from), to);
    }
  }
  return s;
}

// Runs a real form on a program directory and a temporary directory inside a scratch root. The
// variable XDG_RUNTIME_DIR is unset because it would win over TMPDIR and take the page out of the
// scratch root.
class PageBrowserTest : public ::testing::Test {
 protected:
  PageBrowserTest() : tmpdir_("TMPDIR", (root.path() / "tmp").string()) {
    ::unsetenv("XDG_RUNTIME_DIR");
    fs::create_directories(root.path() / "tmp");
    fs::create_directories(root.path() / "bin");
  }
  // Writes the settings before the form is built, so they are in place when FormCreate runs. The
  // form stays owned by the fixture.
  TFMain& Start(const std::string& ini) {
    WriteBytes(root.path() / "bin" / "CRVL.INI", ini);
    form = std::make_unique<TFMain>(
        AssistPaths{root.path() / "bin", root.path() / "bin" / "CRVL.INI"});
    form->FormCreate({});
    return *form;
  }
  ~PageBrowserTest() override {
    // The form goes first, while TMPDIR still points into the scratch root, and so that an error
    // box shown during its destruction is still counted by the check below.
    form.reset();
    EXPECT_TRUE(boxes.errors.isEmpty()) << boxes.errors.join('\n').toStdString();
  }

  RecordingBoxes boxes;
  ScratchDir root;
  std::unique_ptr<TFMain> form;

 private:
  // Declared after root because its value is built from root.path(), and members are initialised
  // in the order of declaration.
  ScopedEnv tmpdir_;
};

TEST_F(PageBrowserTest, ChromiumShowsTheMailExactly) {
  const QString chromium = QStandardPaths::findExecutable("chromium");
  if (chromium.isEmpty()) GTEST_SKIP() << "chromium is not on PATH";
  const std::string address = "tanaka+mail@example.jp";
  const std::string title = "Q&A #1: 50% off? a+b <会議> \"予定\"";
  // Each line would change the page if it were inserted raw: a script that sets the title, a
  // reference that is already written out, an empty line, spaces and a tab, and a "</pre>" that
  // would end the text block early.
  const std::vector<std::string> body = {"<script>document.title='x'</script>", "A & B &amp; C", "",
                                         "  字下げ\t\"引用\" > < ", "</pre><b>bold</b>"};
  std::string mail = "mailto:" + address + "?subject=" + title + "\r\n";
  for (const std::string& line : body) mail += line + "\r\n";
  const fs::path file = root.path() / "mail.txt";
  WriteBytes(file, Sjis(mail));
  // The browser here is the standard command "true", which exits at once and ignores the page. The
  // test then loads the page in chromium itself.
  TFMain& f = Start("[Setting]\r\nBrowser=true\r\n");
  f.ProcessMailFile(Q(file));

  const fs::path profile = root.path() / "chromium-profile";
  fs::create_directories(profile);
  QStringList args = {"--headless",
                      "--disable-gpu",
                      "--no-first-run",
                      "--disable-background-networking",
                      "--disable-component-update",
                      "--disable-sync",
                      "--user-data-dir=" + Q(profile),
                      "--dump-dom",
                      QUrl::fromLocalFile(f.PagePath()).toString()};
  // Chromium refuses to start as root with its sandbox on.
  if (::geteuid() == 0) args.prepend("--no-sandbox");
  QProcess browser;
  browser.start(chromium, args);
  ASSERT_TRUE(browser.waitForFinished(120000)) << "chromium did not finish";
  const std::string dom = browser.readAllStandardOutput().toStdString();
  ASSERT_FALSE(dom.empty()) << browser.readAllStandardError().toStdString();

  // The only elements of the body are the page's own.
  EXPECT_EQ(dom.find("<script"), std::string::npos);
  EXPECT_EQ(dom.find("<b>"), std::string::npos);

  std::smatch link;
  ASSERT_TRUE(std::regex_search(dom, link,
                                std::regex("<a href=\"([^\"]*)\">([^<]*)</a>", std::regex::icase)));
  const QUrl url(QString::fromStdString(Unescape(link[1].str())));
  EXPECT_EQ(url.scheme(), "mailto");
  EXPECT_EQ(url.path(QUrl::FullyDecoded).toStdString(), address);
  // The query is taken still encoded and decoded once below. The title holds "&", "#", "%" and
  // "+", so a character the page left unescaped would cut or alter the subject.
  // fromPercentEncoding keeps "+" as it is, so a space written as "+" would fail too.
  const QString query = url.query(QUrl::FullyEncoded);
  ASSERT_TRUE(query.startsWith("subject="));
  EXPECT_EQ(QUrl::fromPercentEncoding(query.mid(8).toUtf8()).toStdString(), title);
  EXPECT_EQ(Unescape(link[2].str()), address);

  const size_t open = dom.find("<pre class=\"mailtext\">");
  // If the opening tag is missing, open is npos and the second search gives npos as well; the two
  // assertions stop the test before either is used as an offset.
  const size_t close = dom.find("</pre>", open);
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  const size_t start = open + std::strlen("<pre class=\"mailtext\">");
  std::string expected;
  for (const std::string& line : body) expected += line + "\n";
  EXPECT_EQ(Unescape(dom.substr(start, close - start)), expected);
  // The text view has no line end after its last line, hence the added "\n".
  EXPECT_EQ(f.MMailText->toPlainText().toStdString() + "\n", expected);
}

TEST_F(PageBrowserTest, WithoutBrowserTheDesktopOpensThePage) {
  const fs::path fake_bin = root.path() / "fake-bin";
  fs::create_directories(fake_bin);
  const fs::path log = root.path() / "xdg-open.log";
  WriteScript(fake_bin / "xdg-open", "printf '%s\\n' \"$@\" >> '" + log.string() + "'\n");
  ScopedEnv path("PATH", fake_bin.string() + ":" + std::getenv("PATH"));
  const fs::path file = root.path() / "mail.txt";
  WriteBytes(file, "x@y.z\r\nHi\r\nbody\r\n");
  TFMain& f = Start("");
  f.ProcessMailFile(Q(file));
  // The opener is a separate process, so its log may appear only after ProcessMailFile has
  // returned.
  ASSERT_TRUE(WaitForFile(log));
  EXPECT_EQ(ReadBytes(log), QUrl::fromLocalFile(f.PagePath()).toString().toStdString() + "\n");
}

TEST_F(PageBrowserTest, HelpOpensThePageBesideTheProgram) {
  const fs::path fake_bin = root.path() / "fake-bin";
  fs::create_directories(fake_bin);
  const fs::path log = root.path() / "xdg-open.log";
  WriteScript(fake_bin / "xdg-open", "printf '%s\\n' \"$@\" >> '" + log.string() + "'\n");
  ScopedEnv path("PATH", fake_bin.string() + ":" + std::getenv("PATH"));
  TFMain& f = Start("[Setting]\r\nBrowser=true\r\n");  // the help ignores Browser
  f.MContents->trigger();
  ASSERT_TRUE(WaitForFile(log));
  // The test does not create crvl.html; what counts is the address handed to the opener.
  EXPECT_EQ(
      ReadBytes(log),
      QUrl::fromLocalFile(Q(root.path() / "bin" / "crvl.html")).toString().toStdString() + "\n");
}

TEST_F(PageBrowserTest, BrowserCommandIsSplitAndGetsThePageAsOneArgument) {
  const fs::path log = root.path() / "args.log";
  // The space in the directory name makes the quotes around the command necessary.
  const fs::path dir = root.path() / "ブラウザ の場所";
  fs::create_directories(dir);
  // printf repeats its format for each argument, so the log holds the argument count first and
  // then every argument in brackets.
  WriteScript(dir / "browser", "printf '[%s]\\n' \"$#\" \"$@\" > '" + log.string() + "'\n");
  const fs::path file = root.path() / "mail.txt";
  WriteBytes(file, "x@y.z\r\nHi\r\nbody\r\n");
  // Double quotes group words; a shell's operators are only text here.
  TFMain& f = Start("[Setting]\r\nBrowser=\"" + (dir / "browser").string() +
                    "\" --new-window ; \"$(touch " + (root.path() / "owned").string() + ")\"\r\n");
  f.ProcessMailFile(Q(file));
  ASSERT_TRUE(WaitForFile(log));
  // Four arguments arrive: the option, the semicolon, the quoted text with its space, and the
  // page. The page comes as a plain path here, not as a file URL as with xdg-open.
  EXPECT_EQ(ReadBytes(log), "[4]\n[--new-window]\n[;]\n[$(touch " +
                                (root.path() / "owned").string() + ")]\n[" +
                                f.PagePath().toStdString() + "]\n");
  // The file would exist if a shell had run the touch.
  EXPECT_FALSE(fs::exists(root.path() / "owned"));
}

}  // namespace
}  // namespace crvl
