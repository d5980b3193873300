// The formatter programs as a user starts them: the command line answered
// without a display, a job without a display, a file-size limit, and the
// termination signals during a run.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testing/disk_files.h"

namespace quillox {
namespace {

namespace fs = std::filesystem;
using testing::NamesIn;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

constexpr char kTemporaryPrefix[] = ".quillox-";
// Nothing of a short clean paragraph is reported with these settings.
constexpr char kCleanIni[] =
    "[Position]\r\nReturn1=71\r\nReturnRimA=100000\r\nReturnRimM=71\r\n[Other]\r\nEndToExit=1\r\n";

struct Child {
  pid_t pid = -1;
  fs::path out, err;

  // Waits at most `seconds`; false when it is still running.
  bool Wait(double seconds, int* wstatus) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (::waitpid(pid, wstatus, WNOHANG) == pid) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  void Kill() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The programs find their settings beside themselves: copies of them
    // in a directory of the test's own.
    fs::create_directories(bin());
    for (const char* program : {QUILLOX_PATH, QUILLOX_CLI_PATH}) {
      fs::copy_file(program, bin() / fs::path(program).filename());
    }
    WriteBytes(bin() / "QUILLOX.INI", kCleanIni);
  }
  fs::path bin() const { return dir.path() / "bin"; }
  fs::path work() const { return dir.path(); }

  // Starts `program` (quillox or quillox-cli, from bin()) with `args`; the
  // environment has no display unless `platform` names one for Qt.
  Child Start(const std::string& program, const std::vector<std::string>& args,
              const char* platform = nullptr, rlim_t file_size_limit = RLIM_INFINITY) {
    Child child;
    child.out = work() / (program + ".out");
    child.err = work() / (program + ".err");
    const std::string path = (bin() / program).string();
    child.pid = ::fork();
    if (child.pid == 0) {
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      ::unsetenv("QT_QPA_PLATFORM");
      if (platform != nullptr) ::setenv("QT_QPA_PLATFORM", platform, 1);
      ::setenv("PULSE_SERVER", "unix:/nonexistent/quillox-test", 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      if (file_size_limit != RLIM_INFINITY) {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = file_size_limit;
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      // As a shell starts it: the default signal actions.
      for (const int s : {SIGXFSZ, SIGTERM, SIGINT, SIGHUP}) ::signal(s, SIG_DFL);
      if (!std::freopen(child.out.c_str(), "w", stdout) ||
          !std::freopen(child.err.c_str(), "w", stderr) || ::chdir(work().c_str()) != 0) {
        ::_exit(120);
      }
      std::vector<char*> argv{const_cast<char*>(path.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(path.c_str(), argv.data());
      ::_exit(127);
    }
    return child;
  }

  TempDir dir;
};

std::string Describe(int wstatus) {
  if (WIFEXITED(wstatus)) return "exit " + std::to_string(WEXITSTATUS(wstatus));
  if (WIFSIGNALED(wstatus)) return std::string("signal ") + ::strsignal(WTERMSIG(wstatus));
  return "?";
}

TEST_F(ProcessTest, CommandLineOptionsNeedNoDisplayAndOpenNoWindow) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* in_stdout;
    const char* in_stderr;
  };
  const Case cases[] = {
      {{"--help"}, 0, "使い方: quillox", ""},
      {{"-h"}, 0, "--version", ""},
      {{"--version"}, 0, "quillox 2.06\n", ""},
      {{"--frobnicate"}, 2, "", "quillox: 不明なオプションです: --frobnicate"},
      {{"-x", "a.mpp"}, 2, "", "不明なオプションです: -x"},
      {{"-platform"}, 2, "", "-platform の後に値がありません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    Child child = Start("quillox", c.args);
    int wstatus = 0;
    ASSERT_TRUE(child.Wait(10, &wstatus)) << "still running";
    EXPECT_EQ(Describe(wstatus), "exit " + std::to_string(c.status));
    const std::string out = ReadBytes(child.out), err = ReadBytes(child.err);
    EXPECT_NE(out.find(c.in_stdout), std::string::npos) << out;
    EXPECT_NE(err.find(c.in_stderr), std::string::npos) << err;
    if (c.status != 0) {
      EXPECT_TRUE(out.empty()) << out;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
  }
}

TEST_F(ProcessTest, WithoutADisplayTheFileIsFormattedAsTheTerminalToolWould) {
  struct Case {
    std::vector<std::string> args;
    std::string draft;  // written to -a.mpp (a name that looks like an option)
    int status;
    const char* in_stderr;
    bool output;
  };
  const Case cases[] = {
      {{"--", "-a.mpp"}, "hello\r\n", 0, "", true},
      {{"--", "-a.mpp"}, "x", 0, "", true},
      {{"--", "-a.mpp"}, "@sep(=,a,x)\r\n", 1, "-a.mpp", true},  // a wrong position: reported
      {{"--", "missing.mpp"}, "hello\r\n", 2, "missing.mpp", false},
      {{}, "hello\r\n", 2, "quillox-cli", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no file" : c.args.back() + " " + std::to_string(c.status));
    fs::remove(work() / "-a.TXT");
    WriteBytes(work() / "-a.mpp", c.draft);
    Child child = Start("quillox", c.args);
    int wstatus = 0;
    ASSERT_TRUE(child.Wait(10, &wstatus)) << "still running";
    EXPECT_EQ(Describe(wstatus), "exit " + std::to_string(c.status)) << ReadBytes(child.err);
    EXPECT_NE(ReadBytes(child.err).find(c.in_stderr), std::string::npos) << ReadBytes(child.err);
    EXPECT_EQ(fs::exists(work() / "-a.TXT"), c.output);
  }
}

TEST_F(ProcessTest, AStartWithASoundLoadsNoAudioLibrary) {
  // A job that reports nothing plays no sound: nothing of the sound stack
  // is needed, though the settings name a sound.
  WriteBytes(bin() / "QUILLOX.INI", std::string(kCleanIni) + "[File]\r\nwavefile=chime.wav\r\n");
  WriteBytes(bin() / "chime.wav", "RIFF");  // looked at only as a file at start-up
  WriteBytes(work() / "clean.mpp", "hello\r\n");
  ::setenv("LD_DEBUG", "files", 1);
  Child child = Start("quillox", {"clean.mpp"}, "offscreen");
  ::unsetenv("LD_DEBUG");
  int wstatus = 0;
  ASSERT_TRUE(child.Wait(10, &wstatus));
  EXPECT_EQ(Describe(wstatus), "exit 0");
  const std::string loaded = ReadBytes(child.err);
  ASSERT_NE(loaded.find("libQt6Widgets"), std::string::npos) << "LD_DEBUG said nothing";
  for (const char* library : {"libQt6Multimedia", "libpulse", "libsndfile", "libquillox_sound"}) {
    EXPECT_EQ(loaded.find(library), std::string::npos) << library << " was loaded";
  }
  EXPECT_TRUE(fs::exists(work() / "clean.TXT"));
}

TEST_F(ProcessTest, AJobThatShowsNothingSetsUpNoFontAndReadsNoPicture) {
  // Fontconfig says on standard output which configuration files it loads
  // (FC_DEBUG=1024); the dynamic loader names the image plugins.
  WriteBytes(work() / "clean.mpp", "hello\r\n");
  ::setenv("FC_DEBUG", "1024", 1);
  ::setenv("LD_DEBUG", "files", 1);
  Child child = Start("quillox", {"clean.mpp"}, "offscreen");
  ::unsetenv("LD_DEBUG");
  ::unsetenv("FC_DEBUG");
  int wstatus = 0;
  ASSERT_TRUE(child.Wait(10, &wstatus));
  EXPECT_EQ(Describe(wstatus), "exit 0");
  EXPECT_TRUE(fs::exists(work() / "clean.TXT"));
  EXPECT_FALSE(fs::exists(work() / "clean.ERR"));
  const std::string loaded = ReadBytes(child.err);
  ASSERT_NE(loaded.find("libQt6Widgets"), std::string::npos) << "LD_DEBUG said nothing";
  EXPECT_EQ(loaded.find("imageformats"), std::string::npos) << "an image plugin was loaded";
  EXPECT_EQ(ReadBytes(child.out).find("Loading config file"), std::string::npos)
      << "the fonts were set up";

  // The same program showing its windows sets up the fonts, and the test
  // sees it.
  const fs::path pictures = work() / "pictures";
  ::setenv("QUILLOX_SCREENSHOTS", pictures.c_str(), 1);
  ::setenv("FC_DEBUG", "1024", 1);
  Child shown = Start("quillox", {}, "offscreen");
  ::unsetenv("FC_DEBUG");
  ::unsetenv("QUILLOX_SCREENSHOTS");
  const bool shown_ended = shown.Wait(20, &wstatus);
  if (!shown_ended) shown.Kill();
  ASSERT_TRUE(shown_ended);
  EXPECT_EQ(Describe(wstatus), "exit 0");
  EXPECT_TRUE(fs::exists(pictures / "main.png"));
  EXPECT_NE(ReadBytes(shown.out).find("Loading config file"), std::string::npos);
}

TEST_F(ProcessTest, AFileSizeLimitIsAnErrorOfTheRunNotTheEndOfTheProgram) {
  std::string lines;
  for (int i = 0; i < 400; ++i) lines += "hello, world\r\n";
  WriteBytes(work() / "full.mpp", lines);
  WriteBytes(work() / "full.TXT", "old\r\n");
  Child child = Start("quillox", {"full.mpp"}, "offscreen", 4096);
  int wstatus = 0;
  // The run fails at once; the program then shows the error box and waits.
  if (child.Wait(1.5, &wstatus)) {
    ADD_FAILURE() << "the program ended: " << Describe(wstatus) << " " << ReadBytes(child.err);
    return;
  }
  ::kill(child.pid, SIGTERM);
  ASSERT_TRUE(child.Wait(10, &wstatus));
  EXPECT_EQ(ReadBytes(work() / "full.TXT"), "old\r\n");
  for (const std::string& name : NamesIn(work())) {
    EXPECT_NE(name.rfind(kTemporaryPrefix, 0), 0u) << name << " was left behind";
  }
}

TEST_F(ProcessTest, ATerminationSignalDuringARunLeavesNoPartialOutput) {
  // A draft long enough that the signal comes while the run writes.
  std::string draft;
  const std::string paragraph =
      "Thank you for your mail. The answers to your questions are below, one by one, in order.\r\n";
  while (draft.size() < 60'000'000) draft += paragraph;
  WriteBytes(work() / "big.mpp", draft);
  draft.clear();
  struct Case {
    const char* program;
    const char* platform;
    int signal_number;
  };
  const Case cases[] = {
      {"quillox", "offscreen", SIGTERM}, {"quillox", "offscreen", SIGINT},
      {"quillox", "offscreen", SIGHUP},  {"quillox-cli", nullptr, SIGTERM},
      {"quillox-cli", nullptr, SIGINT},  {"quillox-cli", nullptr, SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + ::strsignal(c.signal_number));
    WriteBytes(work() / "big.TXT", "old\r\n");
    const std::set<std::string> before = NamesIn(work());  // a failed case's debris
    Child child = Start(c.program, {"big.mpp"}, c.platform);
    // Until the run has its temporary output.
    bool writing = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!writing && std::chrono::steady_clock::now() < end) {
      for (const std::string& name : NamesIn(work())) {
        writing = writing || (name.rfind(kTemporaryPrefix, 0) == 0 && !before.count(name));
      }
      if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int wstatus = 0;
    if (!writing || child.Wait(0, &wstatus)) {
      child.Kill();
      GTEST_SKIP() << "the run ended before the signal could be sent";
    }
    ::kill(child.pid, c.signal_number);
    ASSERT_TRUE(child.Wait(10, &wstatus)) << "still running after the signal";
    EXPECT_EQ(Describe(wstatus), "exit 2");
    EXPECT_EQ(ReadBytes(work() / "big.TXT"), "old\r\n");
    for (const std::string& name : NamesIn(work())) {
      EXPECT_FALSE(name.rfind(kTemporaryPrefix, 0) == 0 && !before.count(name))
          << name << " was left behind";
    }
  }
}

}  // namespace
}  // namespace quillox
