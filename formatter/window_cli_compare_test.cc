// The window and quillox-cli run the same jobs: random settings (long
// extensions, Japanese extensions, both encodings, lists and reference
// strings) and random drafts (directives, includes, names code page 932
// cannot hold, relative and absolute paths) leave the same files, byte for
// byte, whichever program runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "formatter/gui_test_doubles.h"
#include "formatter/main_form.h"
#include "formatter/window_text.h"
#include "testing/disk_files.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::Sjis;
using testing::TempDir;
using testing::WriteBytes;

// Every file below `root`, by its path relative to it, with its bytes.
std::map<std::string, std::string> FilesBelow(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), root).string()] = ReadBytes(entry.path());
    }
  }
  return files;
}

// One random job: its settings file, its files, and the path given.
struct Job {
  bool utf8 = false;
  std::string ini;                           // the bytes of QUILLOX.INI
  std::map<std::string, std::string> files;  // relative path: bytes
  std::string draft;                         // relative path of the job's file
  bool absolute = false;                     // the path is given absolute
  bool drop = false;                         // the window takes it from a drop
};

class JobMaker {
 public:
  explicit JobMaker(uint32_t seed) : random_(seed) {}

  Job Make() {
    Job job;
    job.utf8 = Chance(3);
    const bool mark = job.utf8 && Chance(2);  // a byte order mark, no Encoding key
    const std::string pri_in = Pick({".TXT", "txt", ".MAIL", ".受信"});
    const std::string post_in = Pick({".MPP", ".DRAFT", ".mppx", "post", ".POSTX", ".下書き"});
    const std::string post_out = Pick({".TXT", ".TEXT", ".out2", ".済み"});
    const std::string error_out = Pick({".ERR", ".ERRORS", ".e"});
    std::string ini = "[File]\r\n";
    if (job.utf8 && !mark) ini += "Encoding=UTF-8\r\n";
    ini += "PriFileInExt=" + pri_in + "\r\nPriFileOutExt=" + Pick({".OUT", ".OUTPUT"}) +
           "\r\nPostFileInExt=" + post_in + "\r\nPostFileOutExt=" + post_out +
           "\r\nErrorFileOutExt=" + error_out + "\r\n";
    ini += "[Position]\r\nReturn1=" + Number(12, 80) + "\r\nReturnRimA=" + Number(0, 10) +
           "\r\nReturnRimM=" + Number(0, 30) + "\r\n";
    ini += "[Count]\r\nTabExpandSpace=" + Number(1, 8) + "\r\nIndentSpace=" + Number(0, 6) + "\r\n";
    ini += "[Strings]\r\nRefer=" + Pick({">", "＞", "| ", "> "}) + "\r\nLineHeaderBoundary=" +
           Pick({"", "、。」",
                 "’”）〕］｝〉》」』】〟‐～！？・：；。．、，ヽヾゝゞ々ーぁぃぅぇぉっゃゅょ)]}!?:;."
                 ","}) +
           "\r\nLineFooterBoundary=" + Pick({"", "「", "‘“（〔［｛〈《「『【〝([{"}) + "\r\n";
    ini += "[Other]\r\nTagJump=" + Number(0, 1) + "\r\n";
    job.ini = mark ? "\xEF\xBB\xBF" + ini : ini;
    if (!job.utf8) job.ini = Sjis(job.ini);

    const std::string dir = Pick({"", "Café/", "文档/深い/", "見積〜改訂/"});
    const std::string base = Pick({"d", "見積〜改訂", "Café", "reply.v2", "返信"});
    // The job's extension: an input extension in some case, its first 4
    // bytes, or another.
    std::string ext =
        Pick({post_in, post_in, pri_in, Lower(post_in), post_in.substr(0, 4), ".doc"});
    if (!ext.empty() && ext[0] != '.') ext.insert(0, 1, '.');
    job.draft = dir + base + ext;
    job.absolute = Chance(2);
    job.drop = Chance(2);

    const std::string part = Pick({"part.mpp", "部品.mpp"});
    std::string draft;
    const int lines = static_cast<int>(Between(1, 14));
    for (int i = 0; i < lines; ++i) draft += Line(part) + "\r\n";
    std::string included;
    for (int i = 0; i < 3; ++i) included += Line("") + "\r\n";
    const auto text = [&](const std::string& utf8) { return job.utf8 ? utf8 : Sjis(utf8); };
    job.files[job.draft] = text(draft);
    if (Chance(2)) job.files[dir + part] = text(included);
    return job;
  }

 private:
  bool Chance(int one_in) { return Between(1, one_in) == 1; }
  uint32_t Between(uint32_t low, uint32_t high) {
    return std::uniform_int_distribution<uint32_t>(low, high)(random_);
  }
  std::string Number(int low, int high) {
    return std::to_string(static_cast<int>(Between(0, high - low)) + low);
  }
  std::string Pick(std::initializer_list<std::string> choices) {
    return *(choices.begin() + Between(0, static_cast<uint32_t>(choices.size() - 1)));
  }
  static std::string Lower(std::string s) {
    for (char& c : s) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
  }
  // A line of a draft: a directive or a paragraph. `part` names the file
  // an include may take; empty inside the included file.
  std::string Line(const std::string& part) {
    switch (Between(0, 9)) {
      case 0:
        return Pick({"@~1", "@~2", "@~", "@i+", "@i-", "@n", "@nc", "@sep"});
      case 1:
        return Pick({"@sep(=,見出し,c)", "@sep(-,,l,20)", "@setv(rp,30)", "@setv(tabs,2)",
                     "@setv(rp,org)"});
      case 2:
        if (!part.empty()) return Pick({"@incl(" + part + ")", "@incn(" + part + ")"});
        return "@nop";
      default:
        break;
    }
    std::string line;
    const int words = static_cast<int>(Between(1, 40));
    for (int i = 0; i < words; ++i) {
      line += Pick({"見積書", "の", "金額", "が、", "合って", "いません。", "「確認」", "ください",
                    "word", "longerword", " ", "\t", "　", "（注）", "〜", "ｶﾀｶﾅ", "12345"});
    }
    return line;
  }

  std::mt19937 random_;
};

class WindowCliCompareTest : public ::testing::Test {
 protected:
  // Lays `job` out below `root` and returns the path to give.
  static std::string LayOut(const Job& job, const fs::path& root) {
    fs::create_directories(root / "bin");
    WriteBytes(root / "bin" / "QUILLOX.INI", job.ini);
    for (const auto& [name, bytes] : job.files) {
      fs::create_directories((root / name).parent_path());
      WriteBytes(root / name, bytes);
    }
    return job.absolute ? (root / job.draft).string() : job.draft;
  }

  void RunInWindow(const Job& job, const fs::path& root) {
    const std::string path = LayOut(job, root);
    fs::current_path(root);
    testing::RecordingMessageBoxes boxes;
    testing::ScriptedOpenDialog dialog;
    testing::CountingSound sound;
    TMainForm form(boxes, dialog, sound);
    form.setQuit([] {});
    form.setBusyPanelDelay(0);
    if (!job.drop) {
      form.FormCreate(root / "bin" / "quillox", {path});
      return;
    }
    form.FormCreate(root / "bin" / "quillox", {});
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(FromNative((root / job.draft).native()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    QCoreApplication::processEvents();
  }

  static void RunInCli(const Job& job, const fs::path& root) {
    const std::string path = LayOut(job, root);
    const std::string command = "cd '" + root.string() +
                                "' && LC_ALL=C.UTF-8 '" QUILLOX_CLI_PATH
                                "' --ini bin/QUILLOX.INI '" +
                                path + "' >/dev/null 2>&1";
    const int rc = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
  }

  TempDir dir;
};

TEST_F(WindowCliCompareTest, RandomJobsLeaveTheSameFiles) {
  const fs::path start_dir = fs::current_path();
  JobMaker maker(20261220);
  int ran = 0;
  for (int i = 0; i < 60; ++i) {
    const Job job = maker.Make();
    SCOPED_TRACE("job " + std::to_string(i) + ": " + job.draft + (job.utf8 ? " UTF-8" : "") +
                 (job.absolute ? " absolute" : "") + (job.drop ? " dropped" : "") + "\n" +
                 (job.utf8 ? job.ini : testing::Utf8(job.ini)));
    const fs::path window_root = dir.path() / ("w" + std::to_string(i));
    const fs::path cli_root = dir.path() / ("c" + std::to_string(i));
    RunInWindow(job, window_root);
    RunInCli(job, cli_root);
    const auto window_files = FilesBelow(window_root);
    EXPECT_EQ(window_files, FilesBelow(cli_root));
    if (window_files.size() > job.files.size() + 1) ++ran;  // the INI file is one
  }
  fs::current_path(start_dir);
  // The generator reaches runs, not only refusals.
  EXPECT_GT(ran, 20);
}

}  // namespace
}  // namespace quillox
