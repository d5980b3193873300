// A filter's streams: output held back until the run succeeded, the input
// given back unchanged otherwise, in memory or through a temporary file.
#include "cli/filter_streams.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/spool.h"
#include "engine/job.h"
#include "testing/memory_file_system.h"
#include "testing/recording_host.h"

namespace quillox {
namespace {

// A stream over `text` whose reads fail once, with EIO, at byte `fail_at`
// (npos: never); reads after the failure go on.
struct FaultyText {
  std::string text;
  // The fault position counts bytes of `text`, so 5 means that exactly 5 bytes come through before
  // the error.
  size_t fail_at = std::string::npos;
  size_t pos = 0;
  bool failed = false;
};

// `cookie` is the FaultyText given to OpenFaulty. At the end of `text` the count comes out as 0,
// which stdio takes as end of file.
ssize_t ReadFaulty(void* cookie, char* buf, size_t size) {
  auto* f = static_cast<FaultyText*>(cookie);
  if (!f->failed && f->pos >= f->fail_at) {
    f->failed = true;
    errno = EIO;
    return -1;
  }
  size_t n = std::min(size, f->text.size() - f->pos);
  // Stops the read short of the fault, so that the bytes ahead of it still arrive: with fail_at 5
  // the first read gives at most 5 bytes, the one at byte 5 fails, and the next goes on from byte
  // 5.
  if (!f->failed && f->fail_at != std::string::npos) n = std::min(n, f->fail_at - f->pos);
  std::memcpy(buf, f->text.data() + f->pos, n);
  f->pos += n;
  return static_cast<ssize_t>(n);
}

// The stream keeps just the pointer, so `f` must outlive it; with no close function set, fclose
// leaves `f` alone.
FILE* OpenFaulty(FaultyText* f) {
  cookie_io_functions_t io = {};
  io.read = ReadFaulty;
  return fopencookie(f, "r", io);
}

// What a stream opened with open_memstream holds once closed.
struct MemoryOut {
  // open_memstream keeps the addresses of `data` and `size` and updates both on a flush or close.
  // They must be declared before `file`, or their initializers would run after the call, and the
  // struct must not be copied while the stream is open.
  char* data = nullptr;
  size_t size = 0;
  FILE* file = open_memstream(&data, &size);
  // Once only: closing brings `data` and `size` up to date, and the buffer, which open_memstream
  // leaves to the caller, is freed.
  std::string Take() {
    std::fclose(file);
    std::string s(data, size);
    std::free(data);
    return s;
  }
};

JobSettings Settings() {
  JobSettings s;
  s.ini.refs = ">";
  s.ini.rp = 8;
  s.ini.rpa = 100;
  s.ini.rpm = 100;
  s.ini.tabs = 4;
  s.ini.inds = 4;
  s.LineEnd = LineEnds::kInput;
  return s;
}

std::string ManyLines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "word" + std::to_string(i) + " and more\n";
  return text;
}

TEST(FilterStreamsTest, ARunThatFailsHalfWayGivesTheWholeInputBackAndNothingElse) {
  const std::string text = ManyLines(2000);
  // In memory, and through the temporary file from the first bytes on.
  for (size_t memory : {kSpoolMemoryLimit, size_t{64}}) {
    // The fault comes before anything is read, inside the first line (after "word0"), half way,
    // and with just the last newline still to come.
    for (size_t fail_at : {size_t{0}, size_t{5}, text.size() / 2, text.size() - 1}) {
      SCOPED_TRACE("memory " + std::to_string(memory) + ", fault at " + std::to_string(fail_at));
      FaultyText faulty{text, fail_at};
      FILE* in = OpenFaulty(&faulty);
      MemoryOut out;
      FilterStreams streams(in, out.file, memory);
      testing::MemoryFileSystem fs;
      testing::RecordingHost host;
      const Status status =
          RunPostFilter(Settings(), "-", streams.Input(), streams.Output(), NullOutput(), host, fs);
      EXPECT_EQ(status.code(), Status::Code::kIoError);
      EXPECT_TRUE(streams.GiveBack().ok());
      EXPECT_EQ(out.Take(), text);
      std::fclose(in);
    }
  }
}

TEST(FilterStreamsTest, OutputReachesTheStreamOnlyWhenDelivered) {
  const std::string text = ManyLines(500);
  for (size_t memory : {kSpoolMemoryLimit, size_t{64}}) {
    SCOPED_TRACE("memory " + std::to_string(memory));
    FaultyText faulty{text};
    FILE* in = OpenFaulty(&faulty);
    MemoryOut out;
    FilterStreams streams(in, out.file, memory);
    testing::MemoryFileSystem fs;
    testing::RecordingHost host;
    ASSERT_TRUE(
        RunPostFilter(Settings(), "-", streams.Input(), streams.Output(), NullOutput(), host, fs)
            .ok());
    // Without the flush `out.size` could be 0 merely because stdio had not brought it up to date.
    std::fflush(out.file);
    EXPECT_EQ(out.size, 0u) << "nothing before Deliver";
    ASSERT_TRUE(streams.Deliver().ok());
    const std::string formatted = out.Take();
    // Every line is wrapped at 8 columns: "wordN" and "and more" apart.
    EXPECT_EQ(formatted.substr(0, 23), "word0\nand more\nword1\nan");
    // Wrapping puts a newline in place of the space: a first line of 15 bytes, "word0 and more"
    // and its newline, stays 15 bytes long.
    EXPECT_EQ(formatted.size(), text.size());
    std::fclose(in);
  }
}

// A regular file takes the output at once; when the input has to come
// back, the file is cut back to where the output began.
TEST(FilterStreamsTest, ARegularFileIsCutBackBeforeTheInputComesBack) {
  const std::string text = ManyLines(2000);
  // In append mode writes go to the end of the file wherever the position stands, so both ways of
  // opening are tried.
  for (const char* mode : {"w+", "a+"}) {
    for (const bool fail : {false, true}) {
      SCOPED_TRACE(std::string(mode) + (fail ? ", failing" : ", succeeding"));
      FILE* out = std::tmpfile();
      ASSERT_NE(out, nullptr);
      std::fputs("earlier\n", out);
      // Puts the 8 bytes into the file itself before the streams are set up on it; the cut has to
      // stop at byte 8, not at 0.
      std::fflush(out);
      if (std::string(mode) == "a+") {
        // Reopened to append, as `>>` opens it.
        const std::string path = "/proc/self/fd/" + std::to_string(fileno(out));
        out = std::freopen(path.c_str(), mode, out);
        ASSERT_NE(out, nullptr);
      }
      FaultyText faulty{text, fail ? text.size() / 2 : std::string::npos};
      FILE* in = OpenFaulty(&faulty);
      FilterStreams streams(in, out);
      testing::MemoryFileSystem fs;
      testing::RecordingHost host;
      const Status status =
          RunPostFilter(Settings(), "-", streams.Input(), streams.Output(), NullOutput(), host, fs);
      ASSERT_EQ(status.ok(), !fail);
      ASSERT_TRUE((fail ? streams.GiveBack() : streams.Deliver()).ok());
      std::rewind(out);
      std::string got;
      for (int c; (c = std::fgetc(out)) != EOF;) got += static_cast<char>(c);
      if (fail) {
        EXPECT_EQ(got, "earlier\n" + text);
      } else {
        // The same as the output held back and delivered.
        FaultyText again{text};
        FILE* in_again = OpenFaulty(&again);
        MemoryOut held;
        FilterStreams reference(in_again, held.file);
        ASSERT_TRUE(RunPostFilter(Settings(), "-", reference.Input(), reference.Output(),
                                  NullOutput(), host, fs)
                        .ok());
        ASSERT_TRUE(reference.Deliver().ok());
        EXPECT_EQ(got, "earlier\n" + held.Take());
        std::fclose(in_again);
      }
      std::fclose(out);
      std::fclose(in);
    }
  }
}

TEST(FilterStreamsTest, ARefusedJobGivesBackWhatWasNeverRead) {
  FaultyText faulty{ManyLines(3)};
  FILE* in = OpenFaulty(&faulty);
  MemoryOut out;
  FilterStreams streams(in, out.file);
  // Neither Input nor Output has been called, so nothing was kept and the whole text has to come
  // straight from `in`.
  ASSERT_TRUE(streams.GiveBack().ok());
  EXPECT_EQ(out.Take(), ManyLines(3));
  std::fclose(in);
}

TEST(SpoolTest, KeepsEveryByteInOrderAcrossMemoryAndFile) {
  std::string expected;
  // The pieces add up to 53949 bytes, so the first three limits spill and the default does not.
  // Once spilled, limit 1 writes each append directly (1 / 8 is 0), 16 gathers until 2 bytes are
  // there, and 1000 until 125.
  for (size_t memory : {size_t{1}, size_t{16}, size_t{1000}, kSpoolMemoryLimit}) {
    SCOPED_TRACE(memory);
    Spool spool(memory);
    expected.clear();
    for (int i = 0; i < 3000; ++i) {
      // Lengths run from 0 to 36, so empty appends are covered, and neighbouring pieces differ in
      // their letter, so a swap shows.
      const std::string piece(static_cast<size_t>(i % 37), static_cast<char>('a' + i % 26));
      expected += piece;
      ASSERT_TRUE(spool.Append(piece).ok());
    }
    EXPECT_EQ(spool.size(), expected.size());
    EXPECT_EQ(spool.spilled(), memory < expected.size());
    MemoryOut out;
    ASSERT_TRUE(spool.CopyTo(out.file).ok());
    EXPECT_EQ(out.Take(), expected);
  }
}

TEST(SpoolTest, WithoutATemporaryDirectoryTheBytesStayInMemory) {
  const char* old = std::getenv("TMPDIR");
  // Copied, since setenv may invalidate the pointer that getenv returned.
  const std::string saved = old != nullptr ? old : "";
  setenv("TMPDIR", "/nonexistent/quillox", 1);
  Spool spool(4);
  // 10 bytes exceed the limit of 4, so a temporary file is tried and fails; the next append finds
  // that noted and does not try again.
  ASSERT_TRUE(spool.Append("0123456789").ok());
  ASSERT_TRUE(spool.Append("abc").ok());
  EXPECT_FALSE(spool.spilled());
  MemoryOut out;
  ASSERT_TRUE(spool.CopyTo(out.file).ok());
  EXPECT_EQ(out.Take(), "0123456789abc");
  if (old != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

TEST(NamesAFilterTest, OnlyADashAfterPostOrPri) {
  const struct {
    std::vector<std::string> args;
    bool filter;
  } cases[] = {
      {{"--post", "-"}, true},
      {{"--bogus", "--pri", "-"}, true},
      {{"--post=-"}, true},
      {{"--pri=-", "--set"}, true},
      {{"--post", "x.mpp"}, false},
      {{"x.mpp", "-"}, false},
      {{"--post"}, false},
      {{"--name", "-"}, false},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("quillox-cli")};
    // The pointers lead into `c.args`, which outlives `argv`. No null pointer closes the list, so
    // the end has to be found by argc.
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    EXPECT_EQ(NamesAFilter(static_cast<int>(argv.size()), argv.data()), c.filter)
        << ::testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace quillox
