// Post runs of UTF-8 jobs on one arbitrary text line.
//
// Input layout: 4 header bytes, then the line (a line end in it is cut off).
//   0  bit 0 ambiguous characters wide; bits 1-7 rp (0-127)
//   1  rpa, 2 rpm (low 4 bits each), 3 tabs (low 3 bits), bit 3 KeepUrls,
//      bit 4 CleanBreaks
// The line-break lists are 、。」 and 「, with ☕ and a combining acute
// accent among the head-prohibited characters.
//
// Checked for every run: it ends with ok; a byte order mark at the start
// comes back at the start of the output; no byte is lost, added or moved:
// the output lines, joined, are the input line when blanks, tabs and
// ideographic spaces are left out of both (CleanBreaks drops only blanks);
// with KeepUrls every link of the line stands whole on one output line;
// an input line that is valid
// UTF-8 gives valid UTF-8 lines (no character is cut), and is not reported
// as holding a bad byte; a line with a bad byte is reported once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/links.h"
#include "engine/message_texts.h"
#include "engine/messages.h"
#include "engine/post_run.h"
#include "engine/run_state.h"
#include "engine/unicode_width.h"
#include "testing/memory_file_system.h"
#include "testing/recording_host.h"

namespace {

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

// The bytes of `s` without blanks, tabs and ideographic spaces.
std::string WithoutBlanks(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == ' ' || s[i] == '\t') {
      ++i;
    } else if (s.substr(i, 3) == kIdeographicSpace) {
      i += 3;
    } else {
      out += s[i++];
    }
  }
  return out;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  std::string line(reinterpret_cast<const char*>(data) + 4, size - 4);
  line = line.substr(0, line.find_first_of("\r\n"));
  // The reader stops at a zero byte: what follows is not the line's.
  line = line.substr(0, line.find('\0'));
  // A byte order mark at the start stays out of the layout and comes back
  // at the start of the output.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  const bool bom = line.compare(0, kBom.size(), kBom) == 0;
  const std::string body = bom ? line.substr(kBom.size()) : line;
  // Directive lines and @nop copies are other checks' business.
  if (!body.empty() && body[0] == '@') return 0;

  quillox::testing::MemoryFileSystem fs;
  quillox::testing::RecordingHost host;
  quillox::Engine e(host, fs);
  quillox::iniT ini;
  ini.refs = ">";
  ini.rp = data[0] >> 1;
  ini.rpa = data[1] & 0x0F;
  ini.rpm = data[2] & 0x0F;
  ini.tabs = data[3] & 0x07;
  ini.inds = 4;
  ini.rs = "、。」☕\u0301";
  ini.re = "「";
  e.orgIni = ini;
  e.curIni = ini;
  e.PostFileInExt = ".MPP";
  e.PostFileOutExt = ".TXT";
  e.ErrorFileOutExt = ".ERR";
  e.utf8 = true;
  e.ambiguousWide = data[0] & 1;
  e.layout.KeepUrls = data[3] & 0x08;
  e.layout.CleanBreaks = data[3] & 0x10;
  fs.Put("TEST.MPP", line + "\r\n");
  quillox::SetJobName(e, "TEST.MPP");
  Check(quillox::PostRun(e).ok());

  std::string out = fs.Get("TEST.TXT");
  if (bom) {
    Check(out.compare(0, kBom.size(), kBom) == 0);
    out.erase(0, kBom.size());
  }
  std::string joined;
  std::vector<std::string_view> lines;
  const bool valid = quillox::IsValidUtf8(body);
  for (size_t start = 0; start < out.size();) {
    const size_t end = out.find("\r\n", start);
    Check(end != std::string::npos);
    const std::string_view l(out.data() + start, end - start);
    // Characters are never cut: valid UTF-8 stays valid line by line.
    if (valid) Check(quillox::IsValidUtf8(l));
    // Line by line: bad bytes on two lines must not join into what looks
    // like an ideographic space.
    joined.append(WithoutBlanks(l));
    lines.push_back(l);
    start = end + 2;
  }
  Check(joined == WithoutBlanks(body));
  if (e.layout.KeepUrls) {
    for (const quillox::LinkSpan& link : quillox::FindLinks(body, true, e.ambiguousWide)) {
      const std::string_view text(body.data() + link.begin, link.end - link.begin);
      bool whole = false;
      for (const std::string_view l : lines) whole = whole || l.find(text) != std::string_view::npos;
      Check(whole);
    }
  }
  size_t bad_reports = 0;
  const std::string_view bad = quillox::InJobEncoding(e, quillox::texts::kNotUtf8);
  for (const std::string& r : host.report) {
    if (r.find(bad) != std::string::npos) ++bad_reports;
  }
  Check(bad_reports == (valid ? 0u : 1u));
  return 0;
}
