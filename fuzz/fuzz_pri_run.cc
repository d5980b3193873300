// Whole pri runs on arbitrary files, with an optional fault.
//
// Input layout: 4 header bytes, then the input file.
//   0  bits 0-2 the text files' buffer size; bit 3 Reflow; bits 5-7 a
//      fault: 0-3 none,
//      4 a read of the input, 5 a write of the output, 6 a close (bit 0 of
//      byte 1 chooses the file), 7 an open
//   1, 2  the fault position (byte 1 high, byte 2 low)
//   3  refs (ChooseText; a raw text follows the header)
//
// Checked: the run ends with every file closed; without a fault it
// succeeds; with one it fails on the faulty file. After success the output
// is made of CR LF lines, one for each input line plus the "@~" lines, and
// read against the input it gives the input back: each input line is its
// output line behind depth copies of refs, where depth is the number of
// the "@~" line in force minus one, the output line does not begin with
// refs, and an "@~" line stands exactly where the depth changes, at the
// start and after a line that came out empty. With Reflow, lines are
// joined: the output's lines, the "@~" lines aside, hold the input lines'
// text without their marks in order, blanks aside, and none of them is a
// line the post run would obey. After an I/O error the output is the start
// of the output without the fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/messages.h"
#include "engine/post_run.h"
#include "engine/pri_run.h"
#include "engine/run_state.h"
#include "fuzz/fuzz_util.h"
#include "testing/memory_file_system.h"
#include "testing/recording_host.h"

namespace {

constexpr char kInput[] = "TEST.TXT";
constexpr char kOutput[] = "TEST.OUT";

bool StartsWith(std::string_view s, std::string_view prefix) {
  return !prefix.empty() && s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

void CheckReconstruction(std::string_view input, std::string_view output, const std::string& refs) {
  const std::vector<std::string> in = quillox::fuzz::ReaderLines(input);
  const std::vector<std::string> out = quillox::fuzz::CheckCrLfLines(output);
  size_t o = 0;
  int64_t depth = -1;  // the depth the last "@~" line stands for; -1: a new one is due
  size_t markers = 0;
  for (const std::string& line : in) {
    // How deep the input line is quoted, counted independently.
    int64_t d = 0;
    std::string_view body = line;
    while (StartsWith(body, refs)) {
      body.remove_prefix(refs.size());
      ++d;
    }
    if (d != depth) {
      FUZZ_CHECK(o < out.size(), line);
      FUZZ_CHECK(out[o] == "@~" + quillox::NumToText(static_cast<int32_t>(d + 1)), out[o]);
      ++o;
      ++markers;
      depth = d;
    }
    FUZZ_CHECK(o < out.size(), line);
    // A line the post run would obey gets one blank in front; every other
    // line comes out as it went in.
    std::string scratch;
    const bool directive = quillox::IsDirectiveLine(body, false, false, scratch);
    std::string_view text = out[o];
    if (directive) {
      FUZZ_CHECK(!text.empty() && text[0] == ' ', out[o]);
      text.remove_prefix(1);
    }
    FUZZ_CHECK(text == body, out[o]);
    FUZZ_CHECK(!quillox::IsDirectiveLine(out[o], false, false, scratch), out[o]);
    // Putting the marks back gives the input line.
    std::string rebuilt;
    for (int64_t i = 0; i < d; ++i) rebuilt += refs;
    rebuilt += text;
    FUZZ_CHECK(rebuilt == line, line);
    if (out[o].empty()) depth = -1;
    ++o;
  }
  FUZZ_CHECK(o == out.size(), output);
  FUZZ_CHECK(out.size() == in.size() + markers, output);
}

// With Reflow: the text comes out in order, blanks (which joins take and
// give) aside. A received "@~" line is a directive line and comes out
// behind a blank, so every output line that is one is the run's own.
void CheckReflowed(std::string_view input, std::string_view output, const std::string& refs) {
  const auto is_marker = [](std::string_view l) {
    if (l.size() < 3 || l.substr(0, 2) != "@~") return false;
    for (const char c : l.substr(2)) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  const auto without_blanks = [](std::string_view l, std::string& to) {
    for (const char c : l) {
      if (c != ' ' && c != '\t') to += c;
    }
  };
  std::string want;
  for (const std::string& line : quillox::fuzz::ReaderLines(input)) {
    std::string_view body = line;
    while (StartsWith(body, refs)) body.remove_prefix(refs.size());
    without_blanks(body, want);
  }
  std::string got;
  std::string scratch;
  for (const std::string& line : quillox::fuzz::CheckCrLfLines(output)) {
    FUZZ_CHECK(!quillox::IsDirectiveLine(line, false, false, scratch) || is_marker(line), line);
    if (!is_marker(line)) without_blanks(line, got);
  }
  FUZZ_CHECK(got == want, got);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quillox::fuzz::ByteReader in(data, size);
  const uint8_t flags = in.Byte();
  const uint8_t pos_high = in.Byte();
  const uint8_t pos_low = in.Byte();
  const uint8_t refs_sel = in.Byte();
  const int fault_kind = flags >> 5;
  const size_t fault_pos = static_cast<size_t>(pos_high) << 8 | pos_low;
  const std::string fault_file = fault_kind == 4   ? kInput
                                 : fault_kind == 5 ? kOutput
                                 : (pos_high & 1)  ? kOutput
                                                   : kInput;

  quillox::iniT ini;
  ini.refs = quillox::fuzz::ChooseText(refs_sel, quillox::fuzz::ReferenceTexts(), in);
  std::erase(ini.refs, '\n');
  const std::string input(in.Rest());

  quillox::testing::MemoryFileSystem fs;
  quillox::testing::RecordingHost host;
  fs.Put(kInput, input);
  auto& faults = fs.faults();
  if (fault_kind == 4) faults.read_at[kInput] = fault_pos;
  if (fault_kind == 5) faults.write_at[kOutput] = fault_pos;
  if (fault_kind == 6) faults.fail_close.insert(fault_file);
  if (fault_kind == 7) faults.fail_open.insert(fault_file);

  quillox::Engine e(host, fs);
  e.orgIni = ini;
  e.curIni = ini;
  e.PriFileInExt = ".TXT";
  e.PriFileOutExt = ".OUT";
  e.PostFileInExt = ".MPP";
  e.PostFileOutExt = ".TXT";
  e.ErrorFileOutExt = ".ERR";
  e.textBufferSize = quillox::fuzz::ChooseBufferSize(flags & 7);
  e.layout.Reflow = flags & 8;
  quillox::SetJobName(e, kInput);

  const quillox::Status status = quillox::PriRun(e);

  FUZZ_CHECK(fs.open_files() == 0, status.file());
  FUZZ_CHECK(host.report.empty(), host.report.front());  // the pri run reports nothing
  switch (status.code()) {
    case quillox::Status::Code::kOk:
      FUZZ_CHECK(fault_kind < 4 || fault_kind == 4 || fault_kind == 5, fault_file);
      FUZZ_CHECK(host.warnings.empty(), host.warnings.front());
      if (e.layout.Reflow) {
        CheckReflowed(input, fs.Get(kOutput), ini.refs);
      } else {
        CheckReconstruction(input, fs.Get(kOutput), ini.refs);
      }
      break;
    case quillox::Status::Code::kOpenFailed:
      FUZZ_CHECK(fault_kind == 7 && status.file() == fault_file, status.file());
      FUZZ_CHECK(host.warnings.size() == 1, status.file());
      FUZZ_CHECK(fs.Exists(kOutput) == false, status.file());
      break;
    case quillox::Status::Code::kIoError:
      FUZZ_CHECK(!fs.Exists(kOutput), status.file());  // kept only after a good run
      FUZZ_CHECK(fault_kind >= 4 && fault_kind <= 6 && status.file() == fault_file, status.file());
      FUZZ_CHECK(host.warnings.empty(), host.warnings.front());
      if (fault_kind != 5) quillox::fuzz::CheckCrLfLines(fs.Written(kOutput));
      // What was written is the start of what the run without the fault
      // writes: no piece of a line cut by the read error.
      {
        quillox::testing::MemoryFileSystem clean_fs;
        quillox::testing::RecordingHost clean_host;
        clean_fs.Put(kInput, input);
        quillox::Engine clean(clean_host, clean_fs);
        clean.curIni = ini;
        clean.PriFileOutExt = ".OUT";
        clean.layout = e.layout;
        quillox::SetJobName(clean, kInput);
        FUZZ_CHECK(quillox::PriRun(clean).ok(), input);
        const std::string& want = clean_fs.Get(kOutput);
        const std::string& got = fs.Written(kOutput);
        FUZZ_CHECK(got.size() <= want.size() && want.compare(0, got.size(), got) == 0, got);
      }
      break;
  }
  return 0;
}
