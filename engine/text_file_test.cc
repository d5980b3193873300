#include "engine/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "testing/memory_file_system.h"

namespace quillox {
namespace {

using testing::MemoryFileSystem;

std::vector<std::string> ReadAll(MemoryFileSystem& fs, const std::string& name, size_t buffer) {
  TextReader r;
  r.Attach(testing::OpenInput(fs, name), name, buffer);
  std::vector<std::string> lines;
  std::string line = "left over";
  while (!r.AtEnd()) {
    r.ReadLine(line);
    lines.push_back(line);
  }
  EXPECT_TRUE(r.Close().ok());
  return lines;
}

TEST(TextReaderTest, LineEnds) {
  const struct {
    const char* what;
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty file", "", {}},
      {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"LF", "ab\ncd\n", {"ab", "cd"}},
      {"mixed", "ab\r\ncd\nef", {"ab", "cd", "ef"}},
      {"last line without end", "ab\r\ncd", {"ab", "cd"}},
      {"one empty line", "\r\n", {""}},
      {"empty lines", "\r\n\n\r\n", {"", "", ""}},
      {"lone CR is kept", "a\rb\r\n", {"a\rb"}},
      {"lone CR at the end of the file", "ab\r", {"ab\r"}},
      {"only a CR", "\r", {"\r"}},
      {"CR before CR LF", "a\r\r\nb", {"a\r", "b"}},
      {"two CRs at the end", "a\r\r", {"a\r\r"}},
      {"CR LF after a lone CR", "\r\r\n\r", {"\r", "\r"}},
      {"LF CR", "a\n\rb", {"a", "\rb"}},
      {"a longer line", "0123456789abcdef\r\nx", {"0123456789abcdef", "x"}},
      {"zero bytes are data", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
  };
  // Every buffer size from the smallest on splits CR LF across two reads
  // somewhere.
  const size_t sizes[] = {1, 2, 3, 4, 5, 7, kDefaultTextBufferSize};
  for (const auto& c : cases) {
    for (size_t size : sizes) {
      SCOPED_TRACE(std::string(c.what) + ", buffer of " + std::to_string(size));
      MemoryFileSystem fs;
      fs.Put("in", c.content);
      EXPECT_EQ(ReadAll(fs, "in", size), c.lines);
      EXPECT_EQ(fs.open_files(), 0);
    }
  }
}

// The default buffer starts small and grows as a large file needs it: a
// file many times the first size, with lines longer than it and CR LF
// split at its borders, reads as it does with a buffer of its full size.
TEST(TextReaderTest, LargeFileThroughAGrowingBuffer) {
  constexpr size_t kFirst = FileBuffer::kFirstSize;
  std::string content;
  std::vector<std::string> lines;
  const auto add = [&](std::string line, const char* end) {
    content += line;
    content += end;
    lines.push_back(std::move(line));
  };
  // A CR LF across the end of the first buffer, then across the next.
  add(std::string(kFirst - 1, 'a'), "\r\n");
  add(std::string(kFirst - 2, 'b'), "\r\n");
  for (int i = 0; i < 2000; ++i) add("line " + std::to_string(i), i % 3 ? "\r\n" : "\n");
  add(std::string(5 * kFirst + 7, 'c'), "\r\n");  // longer than the buffer for a while
  add("last", "");
  ASSERT_GT(content.size(), 8 * kFirst);
  MemoryFileSystem fs;
  fs.Put("in", content);
  EXPECT_EQ(ReadAll(fs, "in", kDefaultTextBufferSize), lines);
  EXPECT_EQ(ReadAll(fs, "in", 8 * kFirst + 3), lines);
}

TEST(TextReaderTest, PiecesOfALongLine) {
  MemoryFileSystem fs;
  fs.Put("in", "0123456789\r\nx");
  TextReader r;
  r.Attach(testing::OpenInput(fs, "in"), "in", 4);
  std::string line;
  std::string_view piece;
  int pieces = 0;
  while (r.NextLinePiece(&piece)) {
    EXPECT_LE(piece.size(), 4u);
    line.append(piece);
    ++pieces;
  }
  EXPECT_EQ(line, "0123456789");
  EXPECT_GT(pieces, 1);
  r.ReadLine(line);
  EXPECT_EQ(line, "x");
  EXPECT_TRUE(r.AtEnd());
  EXPECT_TRUE(r.Close().ok());
}

// After each ReadLine the reader tells where the line stands in its
// buffer, when it stands there whole: the bytes there are the line, and with
// a buffer that holds the file every line is found but a last one without a
// line end (the read that finds the file's end clears the buffer). Line ends of every kind,
// CRs that belong to the line, a last line without an end, and buffers so
// small that lines come in pieces and CR LF is split across reads.
TEST(TextReaderTest, LineJustReadIsTheLineInTheBuffer) {
  const std::string contents[] = {"ab\r\ncd\r\n",
                                  "ab\ncd\nef",
                                  "a\rb\r\n",
                                  "a\r\r\nb",
                                  "ab\r",
                                  "\r\r\n\r",
                                  "x\n\ny\r\n\r\nz\r",
                                  std::string("a\0b\r\n", 5),
                                  "0123456789abcdef\r\nx",
                                  "\n\r\nlast line"};
  for (const std::string& content : contents) {
    for (const size_t size : {size_t{2}, size_t{3}, size_t{4}, size_t{5}, size_t{7}, size_t{16},
                              kDefaultTextBufferSize}) {
      SCOPED_TRACE("buffer of " + std::to_string(size) + ": " + content);
      MemoryFileSystem fs;
      fs.Put("in", content);
      TextReader r;
      r.Attach(testing::OpenInput(fs, "in"), "in", size);
      std::string line;
      while (!r.AtEnd()) {
        r.ReadLine(line);
        const char* at = r.LineJustRead(line.size());
        if (at == nullptr) {
          const bool last_without_end = r.AtEnd() && content.back() != '\n';
          EXPECT_TRUE(size != kDefaultTextBufferSize || last_without_end) << line;
          continue;
        }
        EXPECT_GE(at, r.BufferStart());
        EXPECT_LE(at + line.size(), r.BufferedEnd());
        EXPECT_EQ(std::string_view(at, line.size()), line);
        // The reader stands after the line and its line end.
        EXPECT_LE(at + line.size(), r.BufferStart() + r.position());
      }
      EXPECT_TRUE(r.Close().ok());
    }
  }
}

// A caller's mark in the buffer stays while lines are handed out of what
// is buffered, and is forgotten whenever the buffer's bytes move or are
// overwritten: at a read inside a line, at the read that finds the file's
// end, and for a new file (whose buffer may well lie where the last one
// did).
TEST(TextReaderTest, AMarkLastsUntilTheBufferIsReadInto) {
  MemoryFileSystem fs;
  fs.Put("small", "ab\r\ncd\r\nef");
  fs.Put("long", "0123456789\r\nx\r\n");
  TextReader r;
  std::string line;
  for (int pass = 0; pass < 2; ++pass) {
    r.Attach(testing::OpenInput(fs, "small"), "small");
    EXPECT_EQ(r.mark(), 0u);
    ASSERT_FALSE(r.AtEnd());
    r.SetMark(7);
    r.ReadLine(line);
    r.ReadLine(line);
    EXPECT_EQ(r.mark(), 7u);  // all lines came with the first read
    r.ReadLine(line);
    EXPECT_EQ(line, "ef");
    EXPECT_EQ(r.mark(), 0u);  // the read that found the end
    r.SetMark(5);
    EXPECT_TRUE(r.Close().ok());
    EXPECT_EQ(r.mark(), 0u);

    r.Attach(testing::OpenInput(fs, "long"), "long", 4);
    ASSERT_FALSE(r.AtEnd());
    r.SetMark(3);
    r.ReadLine(line);
    EXPECT_EQ(line, "0123456789");
    EXPECT_EQ(r.mark(), 0u);  // the line came in pieces
    r.SetMark(2);
  }
  r.Attach(testing::OpenInput(fs, "small"), "small");
  EXPECT_EQ(r.mark(), 0u);
  EXPECT_TRUE(r.Close().ok());
}

TEST(TextReaderTest, ReadFaultIsAnIoErrorWithTheName) {
  const std::string content = "abc\r\ndef\r\n";
  for (size_t at = 0; at < content.size(); ++at) {
    for (size_t size : {size_t{2}, size_t{3}, kDefaultTextBufferSize}) {
      SCOPED_TRACE("fault at byte " + std::to_string(at) + ", buffer of " + std::to_string(size));
      MemoryFileSystem fs;
      fs.Put("dir/IN.MPP", content);
      fs.faults().read_at["dir/IN.MPP"] = at;
      TextReader r;
      r.Attach(testing::OpenInput(fs, "dir/IN.MPP"), "dir/IN.MPP", size);
      std::string line;
      int guard = 0;
      while (!r.AtEnd() && ++guard < 100) r.ReadLine(line);
      EXPECT_TRUE(r.failed());
      EXPECT_EQ(r.status().code(), Status::Code::kIoError);
      EXPECT_EQ(r.status().errnum(), EIO);
      EXPECT_EQ(r.status().file(), "dir/IN.MPP");
      const Status closed = r.Close();
      EXPECT_EQ(closed.code(), Status::Code::kIoError);
      EXPECT_EQ(fs.open_files(), 0);
    }
  }
}

TEST(TextReaderTest, CloseFaultIsReported) {
  MemoryFileSystem fs;
  fs.Put("in", "a\r\n");
  fs.faults().fail_close.insert("in");
  TextReader r;
  r.Attach(testing::OpenInput(fs, "in"), "in");
  std::string line;
  r.ReadLine(line);
  EXPECT_FALSE(r.failed());
  const Status closed = r.Close();
  EXPECT_EQ(closed.code(), Status::Code::kIoError);
  EXPECT_EQ(closed.file(), "in");
  EXPECT_EQ(fs.open_files(), 0);
}

TEST(TextWriterTest, EndsLinesWithCrLfWhateverTheBuffer) {
  const std::string long_line(40, 'x');
  for (size_t size :
       {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{7}, kDefaultTextBufferSize}) {
    SCOPED_TRACE("buffer of " + std::to_string(size));
    MemoryFileSystem fs;
    TextWriter w;
    w.Attach(testing::OpenOutput(fs, "out"), "out", size);
    w.WriteLine("ab");
    w.WriteLine("");
    w.Write("c");
    w.Write("d\r");
    w.EndLine();
    w.WriteLine(long_line);
    EXPECT_TRUE(w.Close().ok());
    EXPECT_EQ(fs.Get("out"), "ab\r\n\r\ncd\r\r\n" + long_line + "\r\n");
    EXPECT_EQ(fs.open_files(), 0);
  }
}

// A writer attached anew ends its lines with CR LF again, whatever line end
// it was told for the file before.
TEST(TextWriterTest, AttachingAnewEndsLinesWithCrLfAgain) {
  for (std::string_view before : {std::string_view("\n"), std::string_view("\r\n")}) {
    MemoryFileSystem fs;
    TextWriter w;
    w.Attach(testing::OpenOutput(fs, "first"), "first");
    w.SetLineEnd(before);
    w.WriteLine("a");
    EXPECT_TRUE(w.Close().ok());
    w.Attach(testing::OpenOutput(fs, "second"), "second");
    w.WriteLine("b");
    w.EndLine();
    EXPECT_TRUE(w.Close().ok());
    EXPECT_EQ(fs.Get("first"), "a" + std::string(before));
    EXPECT_EQ(fs.Get("second"), "b\r\n\r\n");
  }
}

// The default buffer starts small, but the file is handed what it would be
// handed by a buffer of the full size from the start: nothing until the
// full size is filled, then exactly that much.
TEST(TextWriterTest, GrowingBufferHandsOverAtItsFullSize) {
  constexpr size_t kPiece = 1024;
  static_assert(kDefaultTextBufferSize % kPiece == 0);
  static_assert(kDefaultTextBufferSize > 4 * FileBuffer::kFirstSize);
  MemoryFileSystem fs;
  TextWriter w;
  w.Attach(testing::OpenOutput(fs, "out"), "out");
  std::string expected;
  size_t n = 0;
  const auto write_piece = [&] {
    const std::string piece(kPiece, static_cast<char>('a' + n++ % 26));
    w.Write(piece);
    expected += piece;
  };
  while (expected.size() < kDefaultTextBufferSize) write_piece();
  EXPECT_EQ(fs.Written("out"), "") << "the buffer grew instead of handing over";
  write_piece();
  EXPECT_EQ(fs.Written("out"), expected.substr(0, kDefaultTextBufferSize));
  w.WriteLine("end");
  EXPECT_EQ(w.bytes_written(), expected.size() + 5);
  EXPECT_TRUE(w.Close().ok());
  EXPECT_EQ(fs.Get("out"), expected + "end\r\n");
}

TEST(TextWriterTest, FlushHandsOverWhatWasBuffered) {
  MemoryFileSystem fs;
  TextWriter w;
  w.Attach(testing::OpenOutput(fs, "out"), "out");
  w.WriteLine("ab");
  w.Flush();
  EXPECT_EQ(fs.Written("out"), "ab\r\n");
  EXPECT_TRUE(w.Close().ok());
}

TEST(TextWriterTest, WriteFaultIsAnIoErrorWithTheName) {
  const std::string expected = "abc\r\ndefgh\r\n";
  for (size_t at = 0; at < expected.size(); ++at) {
    for (size_t size : {size_t{1}, size_t{4}, kDefaultTextBufferSize}) {
      SCOPED_TRACE("fault at byte " + std::to_string(at) + ", buffer of " + std::to_string(size));
      MemoryFileSystem fs;
      fs.faults().write_at["dir/OUT.TXT"] = at;
      TextWriter w;
      w.Attach(testing::OpenOutput(fs, "dir/OUT.TXT"), "dir/OUT.TXT", size);
      w.WriteLine("abc");
      w.WriteLine("defgh");
      const Status closed = w.Close();
      EXPECT_TRUE(w.failed());
      EXPECT_EQ(closed.code(), Status::Code::kIoError);
      EXPECT_EQ(closed.errnum(), ENOSPC);
      EXPECT_EQ(closed.file(), "dir/OUT.TXT");
      EXPECT_EQ(fs.Written("dir/OUT.TXT"), expected.substr(0, at)) << "nothing past the fault";
      EXPECT_FALSE(fs.Exists("dir/OUT.TXT")) << "a file that failed is not kept";
      EXPECT_EQ(fs.open_files(), 0);
    }
  }
}

TEST(TextWriterTest, NothingIsWrittenAfterAFault) {
  MemoryFileSystem fs;
  fs.faults().write_at["out"] = 2;
  TextWriter w;
  w.Attach(testing::OpenOutput(fs, "out"), "out", 1);
  w.WriteLine("abc");
  ASSERT_TRUE(w.failed());
  const Status first = w.status();
  w.WriteLine("more");
  w.Flush();
  EXPECT_EQ(w.status().errnum(), first.errnum());
  EXPECT_EQ(w.Close().code(), Status::Code::kIoError);
  EXPECT_EQ(fs.Written("out"), "ab");
}

TEST(TextWriterTest, CloseFaultIsReported) {
  MemoryFileSystem fs;
  fs.faults().fail_close.insert("out");
  TextWriter w;
  w.Attach(testing::OpenOutput(fs, "out"), "out");
  w.WriteLine("a");
  const Status closed = w.Close();
  EXPECT_EQ(closed.code(), Status::Code::kIoError);
  EXPECT_EQ(closed.errnum(), EIO);
  EXPECT_EQ(fs.Written("out"), "a\r\n");
  EXPECT_FALSE(fs.Exists("out")) << "a file that failed to close does not take its name";
  EXPECT_EQ(fs.open_files(), 0);
}

}  // namespace
}  // namespace quillox
