// A termination signal during a write removes the temporary file and ends
// the program with the failure status; the old output stays as it was.
#include "platform/pending_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>

#include "platform/posix_file_system.h"
#include "testing/disk_files.h"

namespace quillox {
namespace {

using testing::NamesIn;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

constexpr int kFailure = 2;

struct Outcome {
  bool exited = false;
  int status = -1;  // exit status, or the signal that ended the child
};

// Runs `body` in a child process that has installed the handler with
// `rule`; once the child says it is ready (body returned), it gets
// `signal_number`. The child waits for the signal after its body.
template <typename Body>
Outcome SignalChild(OnTermination rule, int signal_number, Body body) {
  int ready[2];
  if (::pipe(ready) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    RemovePendingFilesOnTermination("test", kFailure, rule);
    body();
    if (::write(ready[1], "r", 1) != 1) ::_exit(100);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c;
  const bool got_ready = ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  if (!got_ready) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return {};
  }
  ::kill(child, signal_number);
  int wstatus = 0;
  ::waitpid(child, &wstatus, 0);
  if (WIFEXITED(wstatus)) return {true, WEXITSTATUS(wstatus)};
  if (WIFSIGNALED(wstatus)) return {false, WTERMSIG(wstatus)};
  return {};
}

TEST(PendingFilesTest, ASignalDuringAWriteRemovesTheTemporaryFileAndFails) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    for (const OnTermination rule : {OnTermination::kAlwaysFail, OnTermination::kFailWhileWriting}) {
      SCOPED_TRACE(::strsignal(signal_number));
      TempDir dir;
      const std::string out = (dir.path() / "MAIL.TXT").string();
      WriteBytes(out, "old\r\n");
      const Outcome outcome = SignalChild(rule, signal_number, [&] {
        static PosixFileSystem files;
        static std::unique_ptr<OutputFile> file;
        if (!files.OpenForWrite(out, &file).ok()) ::_exit(101);
        const std::string part(1 << 20, 'x');
        if (!file->Write(part.data(), part.size()).ok() || !file->Flush().ok()) ::_exit(102);
      });
      EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.status;
      EXPECT_EQ(outcome.status, kFailure);
      EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"MAIL.TXT"});
      EXPECT_EQ(ReadBytes(out), "old\r\n");
    }
  }
}

TEST(PendingFilesTest, OutsideAWriteTheSignalActsAsItWouldUnlessTheProgramIsOneRun) {
  const Outcome idle = SignalChild(OnTermination::kFailWhileWriting, SIGTERM, [] {});
  EXPECT_FALSE(idle.exited);
  EXPECT_EQ(idle.status, SIGTERM);

  const Outcome tool = SignalChild(OnTermination::kAlwaysFail, SIGTERM, [] {});
  EXPECT_TRUE(tool.exited);
  EXPECT_EQ(tool.status, kFailure);

  // A file written and closed is no longer pending: it stays, complete.
  TempDir dir;
  const std::string out = (dir.path() / "DONE.TXT").string();
  const Outcome after = SignalChild(OnTermination::kFailWhileWriting, SIGTERM, [&] {
    PosixFileSystem files;
    std::unique_ptr<OutputFile> file;
    if (!files.OpenForWrite(out, &file).ok()) ::_exit(101);
    if (!file->Write("new\r\n", 5).ok() || !file->Close().ok()) ::_exit(102);
  });
  EXPECT_FALSE(after.exited);
  EXPECT_EQ(ReadBytes(out), "new\r\n");
}

TEST(PendingFilesTest, AnIgnoredSignalStaysIgnored) {
  const Outcome outcome = SignalChild(OnTermination::kAlwaysFail, SIGHUP, [] {});
  EXPECT_TRUE(outcome.exited);  // the handler's exit, since SIGHUP was not ignored
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGHUP, SIG_IGN);
    RemovePendingFilesOnTermination("test", kFailure, OnTermination::kAlwaysFail);
    ::raise(SIGHUP);
    ::_exit(0);
  }
  int wstatus = 0;
  ::waitpid(child, &wstatus, 0);
  EXPECT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 0);
}

}  // namespace
}  // namespace quillox
