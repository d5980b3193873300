#include "engine/pri_run.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <span>

#include "engine/messages.h"
#include "engine/post_run.h"
#include "engine/reader.h"
#include "engine/reflow.h"

namespace quillox {

namespace {

// The number of copies of `refs` at the start of `line`.
size_t CountQuoteMarks(std::string_view line, std::string_view refs) {
  if (refs.empty()) return 0;
  const size_t len = refs.size();
  size_t n = 0;
  if (len == 1) {  // the usual ">": no call per copy
    while (n < line.size() && line[n] == refs[0]) ++n;
    return n;
  }
  while ((n + 1) * len <= line.size() &&
         std::memcmp(line.data() + n * len, refs.data(), len) == 0) {
    ++n;
  }
  return n;
}

// A line holds far fewer than 2^31 copies; the count saturates regardless.
int32_t Depth(size_t n) { return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n); }

// The "@~" line that tells the post run the depth of the lines after it.
[[gnu::always_inline]] inline void WriteDepthLine(TextWriter& out, int32_t d) {
  char marker[16] = "@~";
  const auto end = std::to_chars(marker + 2, marker + sizeof marker, d == INT32_MAX ? d : d + 1);
  out.WriteLine(std::string_view(marker, static_cast<size_t>(end.ptr - marker)));
}

}  // namespace

namespace {

Status ProcessAndClose(Engine& e) {
  e.runError = Status();
  const std::string_view refs = e.curIni.refs;
  std::string scratch;
  std::string token_scratch;
  int64_t prev = -1;
  int64_t in_line = 0;
  // Writes one output line at depth d: an "@~" line when the depth changes
  // (and after an empty line), then the line itself.
  const auto write = [&](int32_t d, std::string_view line) __attribute__((always_inline)) {
    if (d != prev) {
      WriteDepthLine(e.outFile, d);
      prev = d;
    }
    if (line.empty()) prev = -1;
    // A received line that the post run would obey stays text: one blank
    // in front, so that a mail can never make the reply copy a file, set a
    // value or switch the layout.
    // Only a line beginning with '@' can be one.
    if (!line.empty() && line[0] == '@' &&
        IsDirectiveLine(line, e.utf8, e.ambiguousWide, token_scratch)) {
      e.outFile.Write(" ");
    }
    e.outFile.WriteLine(line);
  };
  // With Reflow the lines of a block are held until the block ends.
  using Write = decltype(write);
  struct Sink final : ReflowSink {
    Sink(const Write& w, int64_t& p, TextWriter& o) : to(w), prev(p), out(o) {}
    void Line(int32_t depth, std::string_view line) override { to(depth, line); }
    void Pieces(int32_t depth, std::span<const ReflowSink::Piece> pieces) override {
      // Only a line beginning with '@' can be a directive line: any other
      // is written piece by piece.
      const Piece& first = pieces[0];
      if (!first.blank_before && (first.text.empty() || first.text[0] == '@')) {
        joined.clear();
        for (const Piece& piece : pieces) {
          if (piece.blank_before) joined += ' ';
          joined.append(piece.text);
        }
        Line(depth, joined);
        return;
      }
      if (depth != prev) {
        WriteDepthLine(out, depth);
        prev = depth;
      }
      for (const Piece& piece : pieces) {
        if (piece.blank_before) out.Write(" ");
        out.Write(piece.text);
      }
      out.EndLine();
    }
    const Write& to;
    int64_t& prev;
    TextWriter& out;
    std::string joined;
  } sink(write, prev, e.outFile);
  std::unique_ptr<Reflower> reflow;
  if (e.layout.Reflow) reflow = std::make_unique<Reflower>(e.utf8, e.ambiguousWide, sink);
  ApplyLineEnds(e);
  try {
    while (!RunFailed(e) && !e.inFile.AtEnd()) {
      ++in_line;
      // The line is looked at where the reader holds it; only a line longer
      // than the reader's buffer is put together in `scratch`.
      std::string_view line = e.inFile.ReadLineView(scratch);
      // A read error inside the line leaves only its first part: the run ends
      // without writing it.
      if (RunFailed(e)) break;
      // A UTF-8 byte order mark stays at the start of the file, out of the
      // quotation marks' way.
      if (e.utf8 && in_line == 1 && line.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        e.outFile.Write(kUtf8Bom);
        line.remove_prefix(kUtf8Bom.size());
      }
      const size_t n = CountQuoteMarks(line, refs);
      line.remove_prefix(n * refs.size());
      const int32_t d = Depth(n);
      if (reflow) {
        // Only a line beginning with '@' can be a directive line.
        reflow->Add(d, line,
                    !line.empty() && line[0] == '@' &&
                        IsDirectiveLine(line, e.utf8, e.ambiguousWide, token_scratch));
      } else {
        write(d, line);
      }
      PumpMessages(e);
    }
    if (reflow && !RunFailed(e)) reflow->Flush();
  } catch (const std::bad_alloc&) {
    // A line too long for the memory.
    e.runError = Status::NoMemory(FilesInUse(e, /*post=*/false).input,
                                  static_cast<int32_t>(std::min<int64_t>(in_line, INT32_MAX)));
    scratch.clear();
    scratch.shrink_to_fit();
  }
  const Status in = e.inFile.Close();
  if (e.runError.ok()) e.runError = in;
  // A failed run leaves the earlier output as it was.
  if (e.runError.ok()) {
    e.runError = e.outFile.Close();
  } else {
    e.outFile.Discard();
  }
  return e.runError;
}

}  // namespace

Status PriRun(Engine& e) {
  const JobFiles files = FilesInUse(e, /*post=*/false);
  const std::string& input = files.input;
  const std::string& output = files.output;
  if (Status s = OpenForRead(e, e.inFile, input); !s.ok()) return s;
  if (Status s = OpenOutputBeside(e, e.outFile, output, input); !s.ok()) {
    e.inFile.Close();
    return s;
  }
  return ProcessAndClose(e);
}

Status PriRunOnFiles(Engine& e, std::unique_ptr<InputFile> input,
                     std::unique_ptr<OutputFile> output) {
  e.inFile.Attach(std::move(input), e.jobName, e.textBufferSize);
  e.outFile.Attach(std::move(output), "-", e.textBufferSize);
  return ProcessAndClose(e);
}

}  // namespace quillox
