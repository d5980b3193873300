// End-to-end runs of quillox-cli on real files in a temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/engine_fixture.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

namespace fs = std::filesystem;
using testing::Sjis;

struct Result {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error, UTF-8
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, std::string_view content) {
  std::ofstream(path, std::ios::binary) << content;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quillox-cli-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Every run names its INI file, so a QUILLOX.INI beside the built
    // program never changes what a test sees. Without tolerances a fresh
    // installation reports every line (rpa = 0 - 71), so give some.
    WriteFile(dir_ / "test.ini", "[Position]\r\nReturnRimA=10\r\nReturnRimM=71\r\n");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program in the temporary directory with `args` (shell words,
  // already quoted where needed) and standard input from `stdin_file`.
  // `shell_prefix` runs before the program in the same shell (a ulimit).
  Result Run(const std::string& args, const std::string& stdin_file = "/dev/null",
             const std::string& program = QUILLOX_CLI_PATH, const std::string& shell_prefix = "") {
    const std::string command = "cd '" + dir_.string() + "' && " + shell_prefix +
                                "LC_ALL=C.UTF-8 '" + program + "' " + args + " <" + stdin_file +
                                " >'" + (dir_ / ".stdout").string() + "' 2>'" +
                                (dir_ / ".stderr").string() + "'";
    Result r;
    const int rc = std::system(command.c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = ReadFile(dir_ / ".stdout");
    r.err = ReadFile(dir_ / ".stderr");
    fs::remove(dir_ / ".stdout");
    fs::remove(dir_ / ".stderr");
    return r;
  }
  Result RunWithIni(const std::string& args, const std::string& stdin_file = "/dev/null") {
    return Run("--ini test.ini " + args, stdin_file);
  }

  bool Exists(const std::string& name) const { return fs::exists(fs::symlink_status(dir_ / name)); }
  std::string Read(const std::string& name) const { return ReadFile(dir_ / name); }

  fs::path dir_;
};

TEST_F(CliTest, PostRunWritesTheOutputAndNoErrorFile) {
  WriteFile(dir_ / "a.mpp", Sjis("@n\r\n一つめ\r\n@sep\r\n"));
  const Result r = RunWithIni("a.mpp");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Read("a.TXT"), Sjis(" 1. 一つめ\r\n") + std::string(71, '-') + "\r\n");
  EXPECT_FALSE(Exists("a.ERR"));
}

TEST_F(CliTest, ReportedMessagesGoToTheErrorFileAndStandardError) {
  WriteFile(dir_ / "LONG.MPP", std::string(90, 'x') + "\r\n");
  const Result r = RunWithIni("LONG.MPP");
  EXPECT_EQ(r.status, 1);
  const std::string line = Sjis("LONG.MPP     1 : 行長が許容範囲を超えました output = 1");
  EXPECT_EQ(Read("LONG.ERR"), line + "\r\n");
  EXPECT_EQ(r.err,
            "quillox-cli: LONG.MPP: LONG.MPP     1 : 行長が許容範囲を超えました output = 1\n");
}

TEST_F(CliTest, PriRunMarksTheQuotationDepth) {
  WriteFile(dir_ / "mail.txt", "Dear all,\r\n> Hello\r\n");
  const Result r = RunWithIni("mail.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read("mail.OUT"), "@~1\r\nDear all,\r\n@~2\r\n Hello\r\n");
}

TEST_F(CliTest, SettingsOverridesAreConvertedToShiftJis) {
  WriteFile(dir_ / "b.mpp", Sjis("あいうえお。かきくけこ") + "\r\n");
  const Result r = RunWithIni(
      "--set Return1=10 --set ReturnRimA=5 --set ReturnRimM=10 "
      "--set LineHeaderBoundary=。 b.mpp");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read("b.TXT"), Sjis("あいうえお。\r\nかきくけこ\r\n"));
}

TEST_F(CliTest, RefusedSettingsRunNothing) {
  WriteFile(dir_ / "c.mpp", "text\r\n");
  const Result r = RunWithIni("--set Refer= --set TabExpandSpace=x c.mpp");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "quillox-cli: 参照文字列に何も設定されていません。 (Refer)\n"
            "quillox-cli: 数値指定の項目がおかしいです。（タブ、インデント、改行位置） "
            "(TabExpandSpace, IndentSpace, Return1, ReturnRimA, ReturnRimM)\n");
  EXPECT_FALSE(Exists("c.TXT"));

  // Said once, whatever the number of files.
  WriteFile(dir_ / "d.mpp", "text\r\n");
  EXPECT_EQ(RunWithIni("--set Refer= c.mpp d.mpp").err,
            "quillox-cli: 参照文字列に何も設定されていません。 (Refer)\n");
  const Result no_equals = RunWithIni("--set Return1 c.mpp");
  EXPECT_EQ(no_equals.status, 2);
  EXPECT_EQ(no_equals.err, "quillox-cli: --set Return1: \"=\" がありません (--set KEY=VALUE)\n");
  // A key read as a number takes only a number (the table says which).
  const Result not_a_number = RunWithIni("--set tagjump=yes c.mpp");
  EXPECT_EQ(not_a_number.status, 2);
  EXPECT_EQ(not_a_number.err, "quillox-cli: --set tagjump=yes: 値が整数ではありません\n");
}

TEST_F(CliTest, IncludeNamesAreShiftJisAndWindowsStyle) {
  // On disk the directory has its UTF-8 name; the draft names it in
  // Shift_JIS with a backslash, as a draft written on Windows does. ソ ends
  // in the byte 0x5C, which must stay part of the name.
  fs::create_directories(dir_ / "下書き" / "ソ");
  WriteFile(dir_ / "下書き" / "ソ" / "part.mpp", Sjis("部品の行\r\n"));
  WriteFile(dir_ / "下書き" / "raw.txt", "\tas is\r\n");
  WriteFile(dir_ / "i.mpp", Sjis("@incl(下書き\\ソ\\part.mpp)\r\n@incn(下書き/raw.txt)\r\n"));
  const Result r = RunWithIni("i.mpp");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read("i.TXT"), Sjis("部品の行\r\n") + "\tas is\r\n");
}

// The job's extension is compared with the full text of the input
// extension settings, upper-cased: a setting longer than the 4 bytes the
// runs keep is still recognised, and its first 4 bytes are not it.
TEST_F(CliTest, LongInputExtensionsAreComparedWhole) {
  struct Case {
    std::string setting;  // PostFileInExt
    std::string file;
    int status;
    std::string output;  // empty: nothing is written
  };
  const Case cases[] = {
      {".DRAFT", "x.draft", 0, "x.TXT"}, {".DRAFT", "x.DRAFT", 0, "x.TXT"},
      {".DRAFT", "x.dra", 2, ""},        {".MPPX", "m.mppx", 0, "m.TXT"},
      {".MPPX", "m.mpp", 2, ""},         {"post", "p.POST", 0, "p.TXT"},  // tidied to .POST
      {".POST", "p.pos", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting + " " + c.file);
    WriteFile(dir_ / c.file, "text\r\n");
    const Result r = RunWithIni("--set PostFileInExt=" + c.setting + " " + c.file);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.output.empty()) {
      EXPECT_EQ(r.err, "quillox-cli: " + c.file +
                           ": ファイルの拡張子が pri/post 入力拡張子と違います。\n");
    } else {
      EXPECT_EQ(Read(c.output), "text\r\n");
      fs::remove(dir_ / c.output);
    }
  }
  // Output extensions keep their first 4 bytes.
  WriteFile(dir_ / "o.mpp", std::string(90, 'x') + "\r\n");
  const Result r = RunWithIni("--set PostFileOutExt=.TEXT --set ErrorFileOutExt=.ERRORS o.mpp");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(Exists("o.TEX"));
  EXPECT_TRUE(Exists("o.ERR"));
}

// Names code page 932 cannot hold, or cannot hold as they are, in Shift_JIS
// jobs: the files are opened by the bytes given, absolute or relative, the
// outputs are named from them, and the messages show a stand-in.
TEST_F(CliTest, NamesOutsideCodePage932FormatInShiftJisJobs) {
  struct Case {
    std::string draft;  // relative to the temporary directory
    std::string output, error;
    std::string shown;  // the name in message lines, as UTF-8
  };
  const Case cases[] = {
      {"見積〜改訂.mpp", "見積〜改訂.TXT", "見積〜改訂.ERR", "見積～改訂.mpp"},
      {"Café/d.mpp", "Café/d.TXT", "Café/d.ERR", "d.mpp"},
      {"文档/d.mpp", "文档/d.TXT", "文档/d.ERR", "d.mpp"},
      // − and ‖ have a place in code page 932, which shows them as － and ∥.
      {"文档/Café−‖.mpp", "文档/Café−‖.TXT", "文档/Café−‖.ERR", "Caf?－∥.mpp"},
      {"Café/見積〜改訂.mpp", "Café/見積〜改訂.TXT", "Café/見積〜改訂.ERR", "見積～改訂.mpp"},
  };
  for (const Case& c : cases) {
    for (const bool absolute : {false, true}) {
      SCOPED_TRACE(c.draft + (absolute ? " absolute" : " relative"));
      fs::create_directories((dir_ / c.draft).parent_path());
      WriteFile(dir_ / c.draft, Sjis("本文です。\r\n") + std::string(90, 'x') + "\r\n");
      const std::string arg = absolute ? (dir_ / c.draft).string() : c.draft;
      const Result r = RunWithIni("'" + arg + "'");
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(Read(c.output), Sjis("本文です。\r\n") + std::string(90, 'x') + "\r\n");
      const std::string line = c.shown + "     2 : 行長が許容範囲を超えました output = 2";
      EXPECT_EQ(testing::Utf8(Read(c.error)), line + "\r\n");
      EXPECT_EQ(r.err, "quillox-cli: " + arg + ": " + line + "\n");
      fs::remove(dir_ / c.output);
      fs::remove(dir_ / c.error);
    }
  }
}

TEST_F(CliTest, WrongExtensionRunsNothing) {
  WriteFile(dir_ / "d.doc", "text\r\n");
  const Result r = RunWithIni("d.doc");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "quillox-cli: d.doc: ファイルの拡張子が pri/post 入力拡張子と違います。\n");
}

TEST_F(CliTest, InputThatCannotBeOpened) {
  fs::create_directory(dir_ / "dir.mpp");
  ASSERT_EQ(::mkfifo((dir_ / "pipe.mpp").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir_ / "null.mpp");
  struct Case {
    std::string name;
    std::string reason;
  };
  // What is neither a file nor a directory is named as the window names it.
  for (const Case& c :
       {Case{"missing.mpp", "No such file or directory"}, Case{"dir.mpp", "Is a directory"},
        Case{"pipe.mpp", "No such device: 名前付きパイプ (FIFO) です"},
        Case{"null.mpp", "No such device: デバイスファイルです"}}) {
    const std::string& name = c.name;
    SCOPED_TRACE(name);
    const Result r = RunWithIni(name);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "quillox-cli: " + name + ": ファイルが読み込みで開けませんでした。" + name +
                         " (" + c.reason + ")\n");
  }
  EXPECT_FALSE(Exists("missing.TXT"));
  EXPECT_FALSE(Exists("dir.TXT"));
}

TEST_F(CliTest, ReadErrorEndsTheRunAndLeavesTheErrorFile) {
  // Reading /proc/self/mem from its start fails with an I/O error.
  fs::create_symlink("/proc/self/mem", dir_ / "mem.mpp");
  const Result r = RunWithIni("mem.mpp");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "quillox-cli: mem.mpp: Input/output error\n");
  EXPECT_TRUE(Exists("mem.ERR")) << "the error file tells that the run did not succeed";
}

TEST_F(CliTest, OutputNamesThatAreLinksAreReplacedNotWrittenThrough) {
  WriteFile(dir_ / "e.mpp", "text\r\n");
  fs::create_symlink(dir_ / "no" / "such" / "e.TXT", dir_ / "e.TXT");
  WriteFile(dir_ / "f.mpp", "text\r\n");
  fs::create_symlink("/dev/full", dir_ / "f.TXT");
  const Result r = RunWithIni("e.mpp f.mpp");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* name : {"e.TXT", "f.TXT"}) {
    EXPECT_FALSE(fs::is_symlink(dir_ / name)) << name;
    EXPECT_EQ(ReadFile(dir_ / name), "text\r\n") << name;
  }
  EXPECT_FALSE(fs::exists(dir_ / "no"));
}

TEST_F(CliTest, AFullDiskEndsTheRunWithItsMessageAndKeepsTheEarlierOutput) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + "\r\n";
  WriteFile(dir_ / "f.mpp", text);
  WriteFile(dir_ / "f.TXT", "earlier\r\n");
  WriteFile(dir_ / "g.txt", "> " + text);
  // A limit of 1 KiB on every file the program writes, as a full disk.
  const std::string limit = "ulimit -f 1; ";
  Result r = Run("--ini test.ini f.mpp", "/dev/null", QUILLOX_CLI_PATH, limit);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "quillox-cli: f.mpp: f.TXT: File too large\n");
  EXPECT_TRUE(Exists("f.ERR")) << "the error file tells that the run did not succeed";
  EXPECT_EQ(ReadFile(dir_ / "f.TXT"), "earlier\r\n");

  r = Run("--ini test.ini g.txt", "/dev/null", QUILLOX_CLI_PATH, limit);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "quillox-cli: g.txt: g.OUT: File too large\n");
  EXPECT_FALSE(Exists("g.OUT"));
}

TEST_F(CliTest, FilterReadsStandardInputAndWritesStandardOutput) {
  WriteFile(dir_ / "in", std::string(90, 'y') + "\n@~2\nquoted\n");
  Result r = RunWithIni("--post -", (dir_ / "in").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string(90, 'y') + "\n>>quoted\n") << "LF in, LF out";
  EXPECT_EQ(r.err, "quillox-cli: -     1 : 行長が許容範囲を超えました output = 1\n");
  EXPECT_FALSE(Exists("-.ERR"));
  EXPECT_FALSE(Exists("-.TXT"));

  r = RunWithIni("--pri -", (dir_ / "in").string());
  EXPECT_EQ(r.status, 0);
  // A received directive line stays text; CR LF in, CR LF out.
  WriteFile(dir_ / "mail", "y\r\n@~2\r\n");
  r = RunWithIni("--pri -", (dir_ / "mail").string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "@~1\r\ny\r\n @~2\r\n");
  r = RunWithIni("--pri -", (dir_ / "in").string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "@~1\n" + std::string(90, 'y') + "\n @~2\nquoted\n");

  // Message lines of a filter name the buffer's file when told.
  r = RunWithIni("--post - --name draft.mpp", (dir_ / "in").string());
  EXPECT_EQ(r.err, "quillox-cli: draft.mpp     1 : 行長が許容範囲を超えました output = 1\n");
}

// The output's line ends are the input's first; an input without any gets
// LF, as a Linux input does.
TEST_F(CliTest, FilterLineEndsFollowTheInput) {
  struct Case {
    const char* mode;
    std::string in, out;
  };
  const Case cases[] = {
      {"--post -", "one", "one\n"},
      {"--post -", "one\ntwo", "one\ntwo\n"},
      {"--post -", "one\r\ntwo", "one\r\ntwo\r\n"},
      {"--post -", "one\r\ntwo\nthree\n", "one\r\ntwo\r\nthree\r\n"},
      {"--post -", "", ""},
      {"--pri -", "mail", "@~1\nmail\n"},
      {"--pri -", "mail\r\n", "@~1\r\nmail\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.in);
    WriteFile(dir_ / "in", c.in);
    const Result r = RunWithIni(c.mode, (dir_ / "in").string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

// An editor replaces its buffer with what a filter writes: a job that is
// refused or fails writes the input back unchanged, from a file or a pipe.
TEST_F(CliTest, ARefusedFilterGivesItsInputBackUnchanged) {
  // Mixed line ends and a last line without one come back as they were.
  const std::string text = Sjis("下書きの一行目\r\n") + "second line\n" + std::string(300, 'z');
  WriteFile(dir_ / "in", text);
  struct Case {
    std::string args;
    std::string err_part;
  };
  const Case cases[] = {
      {"--ini test.ini --post - --set Refer=", "(Refer)"},
      {"--ini test.ini --pri - --set TabExpandSpace=x", "(TabExpandSpace"},
      {"--ini test.ini --post - --set Nonsense=1", "Nonsense"},
      {"--ini test.ini --post - --set Return1", "KEY=VALUE"},
      {"--ini test.ini --post - --set 'Refer=é'", "Refer"},
      {"--ini test.ini --post - --bogus", "--bogus"},
      {"--ini test.ini --pri=- --encoding latin1", "--encoding"},
      {"--post - --ini missing.ini", "missing.ini"},
  };
  for (const Case& c : cases) {
    for (const bool pipe : {false, true}) {
      SCOPED_TRACE(c.args + (pipe ? ", from a pipe" : ", from a file"));
      const Result r =
          pipe ? Run(c.args, "/dev/stdin", QUILLOX_CLI_PATH, "cat in | ")
               : Run(c.args, (dir_ / "in").string());
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, text);
      EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
    }
  }
}

// A run that fails half-way (here a line too long for the memory left)
// writes nothing of its output: the input comes back whole instead.
TEST_F(CliTest, AFilterThatFailsHalfWayGivesItsInputBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
  text += std::string(40 << 20, 'g') + "\n";
  WriteFile(dir_ / "in", text);
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "from a pipe" : "from a file");
    const std::string limit = "export TMPDIR='" + dir_.string() + "'; ulimit -v 100000; ";
    const Result r =
        pipe ? Run("--ini test.ini --post -", "/dev/stdin", QUILLOX_CLI_PATH, limit + "cat in | ")
             : Run("--ini test.ini --post -", (dir_ / "in").string(), QUILLOX_CLI_PATH, limit);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out == text) << "standard output holds " << r.out.size() << " bytes, not the "
                               << text.size() << " of the input";
    EXPECT_NE(r.err.find("2001 行目: Cannot allocate memory"), std::string::npos) << r.err;
  }
  // The temporary file went with the process.
  size_t left = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    left += entry.path().filename().string().rfind("quillox-cli-", 0) == 0;
  }
  EXPECT_EQ(left, 0u);
}

TEST_F(CliTest, AFilterWhoseOutputCannotBeWrittenSaysSo) {
  WriteFile(dir_ / "in", "text\n");
  const std::string command = "cd '" + dir_.string() + "' && LC_ALL=C.UTF-8 '" +
                              QUILLOX_CLI_PATH +
                              "' --ini test.ini --post - <in >/dev/full 2>err";
  const int rc = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 2);
  EXPECT_EQ(Read("err"), "quillox-cli: 標準出力: No space left on device\n");
}

TEST_F(CliTest, LineEndOfFileJobsAndFilters) {
  const std::string draft = "aa\nbb\r\n";
  struct Case {
    std::string args;
    std::string file_output;    // of the file job on draft.mpp
    std::string filter_output;  // of --post - on the same bytes
  };
  const Case cases[] = {
      {"", "aa\r\nbb\r\n", "aa\nbb\n"},
      {"--line-end lf", "aa\nbb\n", "aa\nbb\n"},
      {"--line-end CRLF", "aa\r\nbb\r\n", "aa\r\nbb\r\n"},
      {"--line-end input", "aa\nbb\n", "aa\nbb\n"},
      {"--set LineEnd=LF", "aa\nbb\n", "aa\nbb\n"},
      {"--set LineEnd=Input --line-end crlf", "aa\r\nbb\r\n", "aa\r\nbb\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    WriteFile(dir_ / "draft.mpp", draft);
    Result r = RunWithIni(c.args + " draft.mpp");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Read("draft.TXT"), c.file_output);
    r = RunWithIni(c.args + " --post -", (dir_ / "draft.mpp").string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.filter_output);
  }
  // A filter input without any line end gets this system's own.
  WriteFile(dir_ / "bare", "aa");
  EXPECT_EQ(RunWithIni("--post -", (dir_ / "bare").string()).out, "aa\n");
  EXPECT_EQ(RunWithIni("--line-end lf --pri -", (dir_ / "bare").string()).out, "@~1\naa\n");
  // The error file's lines end as the output's.
  WriteFile(dir_ / "long.mpp", std::string(90, 'x') + "\n");
  EXPECT_EQ(RunWithIni("--line-end input long.mpp").status, 1);
  EXPECT_EQ(Read("long.ERR"), Sjis("long.mpp     1 : 行長が許容範囲を超えました output = 1\n"));
}

TEST_F(CliTest, SeveralFilesGiveTheHighestStatus) {
  WriteFile(dir_ / "ok.mpp", "fine\r\n");
  WriteFile(dir_ / "long.mpp", std::string(90, 'x') + "\r\n");
  EXPECT_EQ(RunWithIni("ok.mpp long.mpp").status, 1);
  EXPECT_EQ(RunWithIni("ok.mpp missing.mpp long.mpp").status, 2);
  EXPECT_EQ(RunWithIni("ok.mpp").status, 0);
}

TEST_F(CliTest, ReadsQuilloxIniBesideTheProgram) {
  fs::create_directory(dir_ / "bin");
  fs::copy_file(QUILLOX_CLI_PATH, dir_ / "bin" / "quillox-cli");
  WriteFile(dir_ / "bin" / "QUILLOX.INI",
            "[Position]\r\nReturn1=5\r\nReturnRimA=10\r\nReturnRimM=5\r\n");
  WriteFile(dir_ / "h.mpp", "aaa bbb cc\r\n");
  const Result r = Run("h.mpp", "/dev/null", (dir_ / "bin" / "quillox-cli").string());
  EXPECT_EQ(r.status, 0) << r.err;
  // The last token of a paragraph joins the line before it.
  EXPECT_EQ(Read("h.TXT"), "aaa\r\nbbb cc\r\n");
}

// Each layout option from the command line, from --set and from the INI
// file; without them the same draft comes out as it always did.
TEST_F(CliTest, LayoutOptionsFromTheCommandLineAndTheIni) {
  WriteFile(dir_ / "n.ini", "[Position]\r\nReturn1=20\r\nReturnRimA=99\r\nReturnRimM=99\r\n");
  WriteFile(dir_ / "a.mpp", Sjis("see https://example.org/a/b/c ok\r\n①\r\n"));
  struct Case {
    std::string args;
    std::string out;  // UTF-8
    int status;
  };
  const Case cases[] = {
      {"", "see https://\r\nexample.org/a/b/c ok\r\n①\r\n", 0},
      {"--keep-urls", "see\r\nhttps://example.org/a/b/c\r\n ok\r\n①\r\n", 0},
      {"--set KeepUrls=1", "see\r\nhttps://example.org/a/b/c\r\n ok\r\n①\r\n", 0},
      {"--keep-urls --clean-breaks", "see\r\nhttps://example.org/a/b/c\r\nok\r\n①\r\n", 0},
      {"--mail-safety 1", "see https://\r\nexample.org/a/b/c ok\r\n①\r\n", 1},
      {"--set MailSafety=2", "see https://\r\nexample.org/a/b/c ok\r\n(1)\r\n", 1},
      {"--set MailSafety=2 --mail-safety 0", "see https://\r\nexample.org/a/b/c ok\r\n①\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = Run("--ini n.ini " + c.args + " a.mpp");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(Read("a.TXT"), Sjis(c.out));
  }
  const Result safety = Run("--ini n.ini --mail-safety 1 a.mpp");
  EXPECT_EQ(Read("a.ERR"), Sjis("a.mpp     2 : ISO-2022-JP で送れない文字があります: ①\r\n"));
  EXPECT_NE(safety.err.find("ISO-2022-JP で送れない文字があります: ①"), std::string::npos);
  EXPECT_EQ(Run("--ini n.ini --mail-safety 3 a.mpp").status, 2);

  WriteFile(dir_ / "m.txt",
            "> aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm\r\n> nnnn\r\n");
  EXPECT_EQ(Run("--ini n.ini m.txt").status, 0);
  EXPECT_EQ(Read("m.OUT"),
            "@~2\r\n aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm\r\n nnnn\r\n");
  EXPECT_EQ(Run("--ini n.ini --reflow m.txt").status, 0);
  EXPECT_EQ(Read("m.OUT"),
            "@~2\r\naaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn\r\n");
  WriteFile(dir_ / "r.ini", "[Other]\r\nReflow=1\r\n");
  EXPECT_EQ(Run("--ini r.ini m.txt").status, 0);
  EXPECT_EQ(Read("m.OUT"),
            "@~2\r\naaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn\r\n");
}

TEST_F(CliTest, CommandLineMistakes) {
  struct Case {
    std::string args;
    int status;
    std::string err_part;
  };
  const Case cases[] = {
      {"--ini missing.ini x.mpp", 2, "missing.ini"},
      {"--ini test.ini --set Nonsense=1 x.mpp", 2, "Nonsense"},
      {"--ini test.ini", 2, "ファイルが指定されていません"},
      {"--bogus", 2, "bogus"},
      {"--post x", 2, "--post"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
  }
  const Result version = Run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "quillox-cli 2.06\n");
  const Result help = Run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--set"), std::string::npos);
}

// A line larger than the memory the program may use ends its job with a
// clear message; the next file still runs.
TEST_F(CliTest, AGiganticLineEndsItsJobWithAMessageNotACrash) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  // 1 GiB of zero bytes and no line end: one line (a sparse file).
  {
    std::ofstream(dir_ / "huge.mpp").close();
    fs::resize_file(dir_ / "huge.mpp", 1ull << 30);
  }
  WriteFile(dir_ / "small.mpp", "text\r\n");
  const Result r =
      Run("--ini test.ini huge.mpp small.mpp", "/dev/null", QUILLOX_CLI_PATH, "ulimit -v 400000; ");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "quillox-cli: huge.mpp: 1 行目: Cannot allocate memory "
            "(行が長すぎてメモリーが足りません)\n");
  EXPECT_TRUE(Exists("huge.ERR"));
  EXPECT_FALSE(Exists("huge.TXT"));
  EXPECT_EQ(ReadFile(dir_ / "small.TXT"), "text\r\n");
}

}  // namespace
}  // namespace quillox

namespace quillox {
namespace {

class CliUtf8Test : public CliTest {};

TEST_F(CliUtf8Test, EncodingOptionFormatsUtf8DraftsInADeepJapaneseDirectory) {
  const fs::path deep = dir_ / "メール" / "下書きの置き場" / "とても長い名前のディレクトリ";
  fs::create_directories(deep);
  WriteFile(dir_ / "narrow.ini",
            "[Position]\r\nReturn1=20\r\nReturnRimA=3\r\nReturnRimM=6\r\n"
            "[Strings]\r\nLineHeaderBoundary=" +
                Sjis("、。」") + "\r\n");
  // The INI holds Shift_JIS; --encoding utf-8 makes the drafts UTF-8, and
  // the lists then come from --set in the terminal's encoding.
  WriteFile(deep / "下書き.mpp",
            "\xEF\xBB\xBF彼は「今日は雨です。」と言った。\r\n@incl(部品.txt)\r\n");
  WriteFile(deep / "部品.txt", "☕と𠮷\xFFの話\r\n");
  const std::string rel = "メール/下書きの置き場/とても長い名前のディレクトリ/";
  const Result r = Run("--ini narrow.ini --encoding UTF-8 --set 'LineHeaderBoundary=、。」' '" +
                       rel + "下書き.mpp'");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(ReadFile(deep / "下書き.TXT"),
            "\xEF\xBB\xBF彼は「今日は雨です。」\r\nと言った。\r\n☕と𠮷\xFFの話\r\n");
  EXPECT_EQ(ReadFile(deep / "下書き.ERR"),
            "部品.txt     1 : UTF-8 として読めないバイトがあります\r\n");
  EXPECT_NE(r.err.find("部品.txt     1 : UTF-8 として読めないバイトがあります"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("UTF-8 のようです"), std::string::npos) << r.err;
}

// The INI file's texts are read in its own encoding and then converted to
// the drafts': the shipped Shift_JIS QUILLOX.INI lays out a UTF-8 draft
// exactly as Shift_JIS mode lays out its Shift_JIS twin.
TEST_F(CliUtf8Test, TheShippedIniLaysOutUtf8DraftsAsTheirShiftJisTwins) {
  const fs::path examples = fs::path(QUILLOX_SOURCE_DIR) / "examples";
  fs::create_directories(dir_ / "sjis");
  fs::create_directories(dir_ / "utf8");
  for (const char* name : {"reply.mpp", "sign.mpp", "received.txt"}) {
    const std::string sjis = ReadFile(examples / name);
    WriteFile(dir_ / "sjis" / name, sjis);
    WriteFile(dir_ / "utf8" / name, testing::Utf8(sjis));
  }
  // A quoted paragraph whose 。 falls at the wrap column: the lists and the
  // reference string of the INI file must apply.
  const std::string extra = "@~1\r\n" + std::string(69, 'a') + "。続き\r\n";
  WriteFile(dir_ / "sjis" / "extra.mpp", Sjis(extra));
  WriteFile(dir_ / "utf8" / "extra.mpp", extra);
  // The shipped file, and the same with a Japanese reference string.
  const std::string shipped = ReadFile(examples / "QUILLOX.INI");
  const size_t refer = shipped.find("Refer=>");
  ASSERT_NE(refer, std::string::npos);
  WriteFile(dir_ / "QUILLOX.INI", shipped);
  WriteFile(dir_ / "REFER.INI", shipped.substr(0, refer) + "Refer=" + Sjis("＞") +
                                    shipped.substr(refer + std::string("Refer=>").size()));
  for (const std::string ini : {"QUILLOX.INI", "REFER.INI"}) {
    for (const char* name : {"reply.mpp", "extra.mpp", "received.txt"}) {
      SCOPED_TRACE(ini + " " + name);
      const Result sjis = Run("--ini " + ini + " sjis/" + name);
      const Result utf8 = Run("--ini " + ini + " --encoding utf-8 utf8/" + name);
      EXPECT_EQ(utf8.status, sjis.status) << utf8.err;
      const std::string base = fs::path(name).stem().string();
      for (const char* ext : {".TXT", ".ERR", ".OUT"}) {
        const fs::path s = dir_ / "sjis" / (base + ext);
        const fs::path u = dir_ / "utf8" / (base + ext);
        ASSERT_EQ(fs::exists(u), fs::exists(s)) << ext;
        if (fs::exists(s)) {
          EXPECT_EQ(ReadFile(u), testing::Utf8(ReadFile(s))) << ext;
        }
      }
    }
    const std::string mark = ini == "REFER.INI" ? "＞" : ">";
    EXPECT_EQ(ReadFile(dir_ / "utf8" / "extra.TXT"),
              mark + std::string(69, 'a') + "。\r\n" + mark + "続き\r\n");
  }
}

// A text of the INI file that the drafts' encoding cannot hold refuses the
// job, naming its key; nothing is written.
TEST_F(CliUtf8Test, AnIniTextTheDraftsEncodingCannotHoldIsRefusedByItsKey) {
  struct Case {
    std::string ini;  // after [Strings]
    std::string key;
  };
  const Case cases[] = {
      // A UTF-8 file (byte order mark) with a character outside code page 932.
      {"\xEF\xBB\xBF[Strings]\r\nLineHeaderBoundary=、。ㇰ\r\n", "LineHeaderBoundary"},
      {"[File]\r\nEncoding=UTF-8\r\n[Strings]\r\nRefer=▶\r\n", "Refer"},
  };
  WriteFile(dir_ / "d.mpp", Sjis("本文です。\r\n"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    WriteFile(dir_ / "bad.ini", c.ini);
    const Result r = Run("--ini bad.ini --encoding shift_jis d.mpp");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("bad.ini: " + c.key + " の値に Shift_JIS で表せない文字があります"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(Exists("d.TXT"));
  }
  // The same file's texts that code page 932 holds serve a Shift_JIS job.
  WriteFile(dir_ / "good.ini",
            "\xEF\xBB\xBF[Position]\r\nReturn1=20\r\nReturnRimA=4\r\nReturnRimM=20\r\n"
            "[Strings]\r\nLineHeaderBoundary=。\r\n");
  WriteFile(dir_ / "g.mpp", Sjis("一二三四五六七八九十。一二\r\n"));
  const Result r = Run("--ini good.ini g.mpp");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read("g.TXT"), Sjis("一二三四五六七八九十。\r\n一二\r\n"));
}

TEST_F(CliUtf8Test, TheIniNamesTheEncodingAndTheAmbiguousWidth) {
  // "＞" and ten ① fit in 12 columns when ambiguous characters are narrow.
  std::string circled;
  for (int i = 0; i < 10; ++i) circled += "①";
  const std::string rest =
      "[Position]\r\nReturn1=12\r\nReturnRimA=99\r\nReturnRimM=99\r\n[Strings]\r\nRefer=＞\r\n";
  WriteFile(dir_ / "u.ini", "[File]\r\nencoding=utf-8\r\n" + rest);
  WriteFile(dir_ / "a.mpp", "@~1\r\n" + circled + "\r\n");
  const std::string wide = "＞①①①①①\r\n＞①①①①①\r\n";
  EXPECT_EQ(Run("--ini u.ini a.mpp").status, 0);
  EXPECT_EQ(Read("a.TXT"), "＞" + circled + "\r\n");
  EXPECT_EQ(Run("--ini u.ini --ambiguous-width 2 a.mpp").status, 0);
  EXPECT_EQ(Read("a.TXT"), wide);
  WriteFile(dir_ / "w.ini", "[File]\r\nEncoding=UTF-8\r\nAmbiguousWidth=2\r\n" + rest);
  EXPECT_EQ(Run("--ini w.ini a.mpp").status, 0);
  EXPECT_EQ(Read("a.TXT"), wide);
  // --encoding overrides the file: the same bytes read as Shift_JIS.
  EXPECT_EQ(Run("--ini u.ini --encoding shift_jis a.mpp").status, 0);
  EXPECT_NE(Read("a.TXT"), "＞" + circled + "\r\n");
  EXPECT_EQ(Run("--ini u.ini --encoding latin1 a.mpp").status, 2);
  EXPECT_EQ(Run("--ini u.ini --ambiguous-width 3 a.mpp").status, 2);
}

TEST_F(CliUtf8Test, ShiftJisModeSaysOnceWhenTheDraftOrTheIniLooksLikeUtf8) {
  WriteFile(dir_ / "u.mpp", "これは UTF-8 の下書きです。\r\n");
  Result r = RunWithIni("u.mpp");
  EXPECT_EQ(r.status, 0);  // formatted all the same, as Shift_JIS
  EXPECT_NE(r.err.find("入力ファイルは UTF-8 のようです"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists("u.ERR"));  // outside the error file
  // A Shift_JIS draft, or one with too few multi-byte characters, says nothing.
  WriteFile(dir_ / "s.mpp", Sjis("これは Shift_JIS の下書きです。\r\n"));
  WriteFile(dir_ / "t.mpp", "caf\xC3\xA9 au lait\r\n");
  r = RunWithIni("s.mpp t.mpp");
  EXPECT_EQ(r.err, "");
  // A UTF-8 INI without a mark or an Encoding key: by its prohibited lists.
  // One with a byte order mark is read as UTF-8, so there is nothing to say.
  WriteFile(dir_ / "bom.ini", "\xEF\xBB\xBF[Position]\r\nReturnRimA=10\r\nReturnRimM=71\r\n");
  WriteFile(dir_ / "lists.ini", Read("test.ini") + "[Strings]\r\nLineHeaderBoundary=、。\r\n");
  WriteFile(dir_ / "sjis.ini",
            Read("test.ini") + "[Strings]\r\nLineHeaderBoundary=" + Sjis("、。") + "\r\n");
  r = Run("--ini lists.ini s.mpp");
  EXPECT_NE(r.err.find("UTF-8 で書かれているようです"), std::string::npos) << r.err;
  for (const char* ini : {"bom.ini", "sjis.ini"}) {
    r = Run(std::string("--ini ") + ini + " s.mpp");
    EXPECT_EQ(r.err, "") << ini;
  }
  // In UTF-8 mode the file is still read as Shift_JIS, the encoding it
  // names by saying none: its UTF-8 list is no Shift_JIS text, and the job
  // is refused with the key named.
  std::filesystem::remove(dir_ / "u.TXT");
  r = Run("--ini lists.ini --encoding utf-8 u.mpp");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("LineHeaderBoundary"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("入力ファイルは UTF-8 のようです"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists("u.TXT"));

  // A filter's standard input is looked at as it is read, and said of once.
  std::string long_draft;
  while (long_draft.size() < 200000) long_draft += "これは UTF-8 の下書きです。\n";
  WriteFile(dir_ / "long.mpp", long_draft);
  for (const char* filter : {"--post -", "--pri -"}) {
    SCOPED_TRACE(filter);
    r = RunWithIni(filter, (dir_ / "long.mpp").string());
    size_t notes = 0;
    for (size_t at = 0;
         (at = r.err.find("入力ファイルは UTF-8 のようです", at)) != std::string::npos; ++at) {
      ++notes;
    }
    EXPECT_EQ(notes, 1u) << r.err.substr(0, 300);
    EXPECT_GT(r.out.size(), long_draft.size() / 2) << "formatted all the same";
  }
  r = RunWithIni("--post -", (dir_ / "s.mpp").string());
  EXPECT_EQ(r.err, "");
}

// A system install: the program in a read-only PREFIX/bin, the defaults in
// PREFIX/share/quillox, each user's own file under their configuration.
TEST_F(CliTest, InstalledProgramReadsEachUsersFileOverTheInstalledDefaults) {
  const fs::path bin = dir_ / "usr" / "bin";
  const fs::path share = dir_ / "usr" / "share" / "quillox";
  fs::create_directories(bin);
  fs::create_directories(share);
  fs::copy_file(QUILLOX_CLI_PATH, bin / "quillox-cli");
  WriteFile(share / "QUILLOX.INI", "[Position]\r\nReturn1=20\r\nReturnRimA=5\r\nReturnRimM=20\r\n");
  fs::permissions(bin, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  for (const char* user : {"alice", "bob"}) fs::create_directories(dir_ / user);
  fs::create_directories(dir_ / "alice" / ".config" / "quillox");
  WriteFile(dir_ / "alice" / ".config" / "quillox" / "QUILLOX.INI", "[Position]\r\nReturn1=30\r\n");
  fs::create_directories(dir_ / "xdg" / "quillox");
  WriteFile(dir_ / "xdg" / "quillox" / "QUILLOX.INI", "[position]\r\nreturn1=40\r\n");

  // 60 columns of text: wrapped into 60 / Return1 lines.
  std::string paragraph;
  for (int i = 0; i < 30; ++i) paragraph += "あ";
  struct Case {
    std::string env;
    int lines;
    std::string file_in_use;  // below the temporary directory
  };
  const std::vector<Case> cases = {
      {"env -u XDG_CONFIG_HOME HOME=" + (dir_ / "alice").string(), 2,
       "/alice/.config/quillox/QUILLOX.INI"},
      {"env -u XDG_CONFIG_HOME HOME=" + (dir_ / "bob").string(), 3, "/bob/.config/quillox/QUILLOX.INI"},
      {"env HOME=" + (dir_ / "alice").string() + " XDG_CONFIG_HOME=" + (dir_ / "xdg").string(), 2,
       "/xdg/quillox/QUILLOX.INI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    WriteFile(dir_ / "a.mpp", Sjis(paragraph + "\r\n"));
    Result r = Run("a.mpp", "/dev/null", (bin / "quillox-cli").string(), c.env + " ");
    EXPECT_EQ(r.err, "");
    const std::string out = Read("a.TXT");
    size_t lines = 0;
    for (char ch : out) lines += ch == '\n';
    EXPECT_EQ(lines, static_cast<size_t>(c.lines)) << out;

    r = Run("--help", "/dev/null", (bin / "quillox-cli").string(), c.env + " ");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("使用中の設定ファイル: " + dir_.string() + c.file_in_use), std::string::npos)
        << r.out;
  }
  // Bob has no file of his own: --help names the defaults under it.
  const Result r = Run("--help", "/dev/null", (bin / "quillox-cli").string(),
                       "env -u XDG_CONFIG_HOME HOME=" + (dir_ / "bob").string() + " ");
  EXPECT_NE(r.out.find((share / "QUILLOX.INI").string() + " の既定値"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(bin / "QUILLOX.INI"));
  fs::permissions(bin, fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace
}  // namespace quillox
