#include "engine/pri_run.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <type_traits>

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

// The "@~" line of a depth n of 10 or more, out of the loops' way.
[[gnu::noinline]] void WriteDeepLine(TextWriter& out, int32_t n) {
  char marker[16] = "@~";
  const size_t size =
      static_cast<size_t>(std::to_chars(marker + 2, marker + sizeof marker, n).ptr - marker);
  out.WriteLine(std::string_view(marker, size));
}

// The "@~" line that tells the post run the depth of the lines after it.
[[gnu::always_inline]] inline void WriteDepthLine(TextWriter& out, int32_t d) {
  const int32_t n = d == INT32_MAX ? d : d + 1;
  if (n >= 0 && n < 10) {  // nearly every mail is quoted less than nine deep
    const char marker[3] = {'@', '~', static_cast<char>('0' + n)};
    out.WriteLine(std::string_view(marker, 3));
  } else {
    WriteDeepLine(out, n);
  }
}

// How the output's lines end, for the depth lines of the run with Reflow.
enum class LineEnd : uint8_t { kCrLf, kLf, kOther };

LineEnd LineEndOf(const TextWriter& out) {
  const std::string_view end = out.line_end();
  return end == "\r\n" ? LineEnd::kCrLf : end == "\n" ? LineEnd::kLf : LineEnd::kOther;
}

// The same as WriteDepthLine, the marker and its line end read from a
// table in one write of known size: for the blocks of the run with Reflow.
[[gnu::always_inline]] inline void WriteDepthLineOfTable(TextWriter& out, int32_t d,
                                                         LineEnd line_end) {
  static constexpr char kMarkers[] = "@~0@~1@~2@~3@~4@~5@~6@~7@~8@~9";
  static constexpr char kCrLfLines[] =
      "@~0\r\n@~1\r\n@~2\r\n@~3\r\n@~4\r\n@~5\r\n@~6\r\n@~7\r\n@~8\r\n@~9\r\n";
  static constexpr char kLfLines[] = "@~0\n@~1\n@~2\n@~3\n@~4\n@~5\n@~6\n@~7\n@~8\n@~9\n";
  // Nearly every mail is quoted less than nine deep: a depth below nine is
  // told by one test.
  if (static_cast<uint32_t>(d) < 9) {
    const int32_t n = d + 1;
    if (line_end == LineEnd::kCrLf) {
      out.Write(std::string_view(kCrLfLines + 5 * n, 5));
    } else if (line_end == LineEnd::kLf) {
      out.Write(std::string_view(kLfLines + 4 * n, 4));
    } else {
      out.WriteLine(std::string_view(kMarkers + 3 * n, 3));
    }
  } else {
    WriteDeepLine(out, d == INT32_MAX ? d : d + 1);
  }
}

}  // namespace

namespace {

// The run, with `kReflow` the lines of each block held and re-flowed: the
// plain run has none of that code in its loop.
template <bool kReflow>
Status ProcessAndClose(Engine& e) {
  e.runError = Status();
  const std::string_view refs = e.curIni.refs;
  std::string scratch;
  std::string token_scratch;
  int64_t prev = -1;
  int64_t in_line = 0;
  LineEnd line_end = LineEnd::kOther;
  // Writes one output line at depth d: an "@~" line when the depth changes
  // (and after an empty line), then the line itself.
  const auto write = [&](int32_t d, std::string_view line) __attribute__((always_inline)) {
    if (d != prev) {
      if constexpr (kReflow) {
        WriteDepthLineOfTable(e.outFile, d, line_end);
      } else {
        WriteDepthLine(e.outFile, d);
      }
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
  // With Reflow the lines of a block are held until the block ends, and
  // then written as the pieces of its output lines.
  std::string joined;
  // On the stack, so that its members are found without a pointer loaded.
  std::optional<Reflower> reflow;
  // An output line of a block that begins with '@' may be a directive
  // line: it is put together in `joined` and written the usual way.
  const auto write_at_line = [&](int32_t d) __attribute__((noinline)) { write(d, joined); };
  // Puts a part of a block's output line on `joined` (Reflower::FinishSjis),
  // out of the way of the usual parts. Returns whether the line goes on.
  const auto join_part = [&](std::string_view text, bool starts, Reflower::After after)
      __attribute__((noinline)) {
    if (starts) {
      joined.assign(text);
    } else {
      joined.append(text);
    }
    if (after == Reflower::After::kBlank) {
      joined += ' ';
    } else if (after == Reflower::After::kEnd) {
      write_at_line(reflow->depth());
      return false;
    }
    return true;
  };
  // Writes a block held that does not join in Shift_JIS and ends it: each
  // output line a kLine piece and the pieces after it that go on it.
  const auto write_pieces = [&]() __attribute__((noinline)) {
    using Piece = Reflower::Piece;
    const int32_t d = reflow->depth();
    bool open = false;
    // The output line being put together in `joined`: one that begins
    // with '@'.
    bool at_line = false;
    const auto end_line = [&]() __attribute__((always_inline)) {
      if (at_line) {
        write_at_line(d);
        at_line = false;
      } else {
        e.outFile.EndLine();
      }
    };
    reflow->Finish([&](const Piece& p) __attribute__((always_inline)) {
      if (p.kind == Piece::kLine) {
        if (open) end_line();
        open = true;
        if (p.text[0] == '@') {
          at_line = true;
          joined.assign(p.text);
          return;
        }
      } else if (at_line) {
        if (p.kind == Piece::kBlank) joined += ' ';
        joined.append(p.text);
        return;
      } else if (p.kind == Piece::kBlank) {
        e.outFile.Write(" ");
      }
      e.outFile.Write(p.text);
    });
    // The last piece ends its line.
    end_line();
  };
  // Writes the block held and ends it. The "@~" line, when the depth
  // changes, goes before its first output line.
  const auto write_block = [&]() __attribute__((noinline)) {
    const int32_t d = reflow->depth();
    if (d != prev) {
      WriteDepthLineOfTable(e.outFile, d, line_end);
      prev = d;
    }
    if (!reflow->joins_sjis()) {
      write_pieces();
      return;
    }
    using After = Reflower::After;
    // The output line being written begins with '@'.
    bool at_part = false;
    reflow->FinishSjis([&](std::string_view text, bool starts, After after)
                           __attribute__((always_inline)) {
                             if ((starts && text[0] == '@') || at_part) [[unlikely]] {
                               at_part = join_part(text, starts, after);
                               return;
                             }
                             e.outFile.Write(text);
                             if (after == After::kEnd) {
                               e.outFile.EndLine();
                             } else if (after == After::kBlank) {
                               e.outFile.Write(" ");
                             }
                           });
  };
  // Writes a block of one line, out of the loop's way.
  const auto write_single = [&]() __attribute__((noinline)) {
    const int32_t d = reflow->depth();
    const std::string_view line = reflow->FinishSingle();
    // A held line is never empty, also without a quotation's blank.
    if (line.empty()) __builtin_unreachable();
    write(d, line);
  };
  // Writes the block held, if any, and ends it.
  const auto write_held = [&]() __attribute__((always_inline)) {
    if (reflow->single()) {
      write_single();
    } else if (reflow->holding()) {
      write_block();
    }
  };
  // Puts a line that does not pass through on the block held, or begins
  // the next block with it. Returns whether the files are as they were:
  // only a block written may have changed the output.
  const auto hold = [&](int32_t d, std::string_view line, auto ends_in_text)
      __attribute__((always_inline)) {
    if (!reflow->Fits(d, line.size())) {
      // Most blocks begin after an empty line, none held.
      if (!reflow->holding()) {
        reflow->Start(d, line.size());
        reflow->AddFirst(line, ends_in_text);
        return true;
      } else if (!reflow->MakeRoom(d, line.size())) {
        write_held();
        reflow->Start(d, line.size());
        reflow->AddFirst(line, ends_in_text);
        return !e.outFile.failed();
      }
    }
    reflow->Add(line, ends_in_text);
    return true;
  };
  ApplyLineEnds(e);
  // The depth lines of blocks are written with their line end, the one the
  // output's other lines end with.
  if constexpr (kReflow) line_end = LineEndOf(e.outFile);
  try {
    // Its first room is made here, where a lack of memory is reported.
    if constexpr (kReflow) reflow.emplace(e.utf8, e.ambiguousWide);
    // A line put on the block held leaves the files as they were: the next
    // one is read without looking at them again. Writing touches only the
    // output, which alone is looked at after a write.
    bool files_unchanged = false;
    const bool one_mark = refs.size() == 1;
    const char mark = one_mark ? refs[0] : '\0';
    while ((files_unchanged || !RunFailed(e)) && !e.inFile.AtEnd()) {
      if constexpr (kReflow) files_unchanged = false;
      ++in_line;
      // The line is looked at where the reader holds it; only a line longer
      // than the reader's buffer is put together in `scratch`.
      std::string_view line = e.inFile.ReadLineView(scratch);
      // A read error inside the line leaves only its first part: the run ends
      // without writing it.
      // Reading touches only the input; the files were all sound before.
      if (e.inFile.failed()) [[unlikely]] {
        RunFailed(e);
        break;
      }
      // A UTF-8 byte order mark stays at the start of the file, out of the
      // quotation marks' way.
      if (e.utf8 && in_line == 1 && line.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        e.outFile.Write(kUtf8Bom);
        line.remove_prefix(kUtf8Bom.size());
        // Lines are held, and the next one read, only while every file is
        // sound.
        if constexpr (kReflow) {
          if (RunFailed(e)) break;
        }
      }
      size_t n = 0;
      // The usual one-byte mark, told once for the run.
      if (one_mark) {
        while (n < line.size() && line[n] == mark) ++n;
      } else {
        n = CountQuoteMarks(line, refs);
      }
      line.remove_prefix(n * refs.size());
      const int32_t d = Depth(n);
      if constexpr (kReflow) {
        // Only a line beginning with '@' can be a directive line.
        const bool alone = !line.empty() && line[0] == '@' &&
                           IsDirectiveLine(line, e.utf8, e.ambiguousWide, token_scratch);
        // Most lines go on the block being held; most of them end in text,
        // which tells at once that they do not pass through as blanks, and
        // are held knowing it.
        if (!line.empty() && Reflower::EndsInText(line)) {
          if (!alone) {
            files_unchanged = hold(d, line, std::true_type{});
            PumpMessages(e);
            continue;
          }
        } else if (!Reflower::PassesThrough(line, alone)) {
          files_unchanged = hold(d, line, std::false_type{});
          PumpMessages(e);
          continue;
        }
        write_held();
        // Most lines that pass through are empty: an "@~" line when the
        // depth changes, and a line end.
        if (line.empty()) {
          if (d != prev) WriteDepthLineOfTable(e.outFile, d, line_end);
          prev = -1;
          e.outFile.EndLine();
          PumpMessages(e);
          files_unchanged = !e.outFile.failed();
          continue;
        }
      }
      write(d, line);
      PumpMessages(e);
      if constexpr (kReflow) files_unchanged = !e.outFile.failed();
    }
    if constexpr (kReflow) {
      if (reflow->holding() && !RunFailed(e)) write_block();
    }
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

Status ProcessAndClose(Engine& e) {
  return e.layout.Reflow ? ProcessAndClose<true>(e) : ProcessAndClose<false>(e);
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
