// The mail file reader over arbitrary files and reading options.
//
// Input layout: byte 0 holds the options (bit 0 UseHandle, bit 1
// FixAdress, bit 2 AdressLine 2), byte 1 HandlePos as a signed byte, byte 2
// the handle's length (low 4 bits), then the handle, then the file.
//
// Checked: a range error exactly when the file has fewer than two lines;
// the one-line form whenever line 1 holds "?subject=" (any case); the
// guessed form fails exactly when neither header line passes
// IsMailAddress; the body is the file's lines after the header, untouched;
// the title is the header's title line with the handle put in at its
// column; no text holds a line end; SkipLeadingEmptyLines fails exactly for
// a body of empty lines and otherwise leaves a body that begins with a
// non-empty line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assist/mail_reader.h"
#include "base/dbcs.h"
#include "fuzz/fuzz_util.h"

namespace {

using crvl::ReadingOptions;

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool HasLineEnd(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// The title as the handle rule makes it, written from the rule.
// The title with the handle, by whole Shift_JIS characters: the title's
// characters that end at or before column HandlePos - 1, then spaces up to
// that column (no more than 80 beyond a title that is not cut).
std::string ExpectedTitle(const std::string& t, const ReadingOptions& o) {
  if (!o.UseHandle) return t;
  if (o.HandlePos == 0) return t + o.HandleName;
  const int64_t keep = static_cast<int64_t>(o.HandlePos) - 1;
  if (keep < 1) return o.HandleName;
  size_t end = 0;
  while (end < t.size()) {
    const size_t length = quillox::IsLeadByte(t[end]) && end + 1 < t.size() ? 2 : 1;
    if (static_cast<int64_t>(end + length) > keep) break;
    end += length;
  }
  std::string out = t.substr(0, end);
  const int64_t limit = end < t.size() ? keep : std::min<int64_t>(keep, t.size() + 80);
  while (static_cast<int64_t>(out.size()) < limit) out += ' ';
  return out + o.HandleName;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quillox::fuzz::ByteReader in(data, size);
  ReadingOptions options;
  const uint8_t flags = in.Byte();
  options.UseHandle = (flags & 1) != 0;
  options.FixAdress = (flags & 2) != 0;
  options.AdressLine = (flags & 4) != 0 ? 2 : 1;
  options.HandlePos = static_cast<int8_t>(in.Byte());
  // A handle comes from one INI line: it never holds a line end.
  for (char c : in.Bytes(in.Byte() & 0x0F)) {
    if (c != '\r' && c != '\n') options.HandleName += c;
  }
  const std::string file(in.Rest());

  const std::vector<std::string> lines = crvl::SplitMailLines(file);
  for (const std::string& line : lines) FUZZ_CHECK(!HasLineEnd(line), line);

  std::optional<crvl::MailParts> parts;
  try {
    parts = crvl::ReadMailText(file, options);
  } catch (const crvl::MailRangeError&) {
    FUZZ_CHECK(lines.size() < 2, file);
    return 0;
  }
  FUZZ_CHECK(lines.size() >= 2, file);

  const std::string line1 = crvl::Trim(lines[0]);
  const std::string line2 = crvl::Trim(lines[1]);
  const size_t mark = Lower(line1).find("?subject=");
  size_t header = 2;
  if (mark != std::string::npos) {
    FUZZ_CHECK(parts.has_value(), file);
    FUZZ_CHECK(parts->Address == crvl::ExtractAddress(line1.substr(0, mark)), file);
    FUZZ_CHECK(parts->Title == ExpectedTitle(line1.substr(mark + 9), options), file);
    header = 1;
  } else if (!options.FixAdress) {
    const bool first = crvl::IsMailAddress(line1);
    const bool second = crvl::IsMailAddress(line2);
    FUZZ_CHECK(parts.has_value() == (first || second), file);
    if (!parts) return 0;
    FUZZ_CHECK(parts->Address == crvl::ExtractAddress(first ? line1 : line2), file);
    FUZZ_CHECK(parts->Title == ExpectedTitle(first ? line2 : line1, options), file);
  } else {
    FUZZ_CHECK(parts.has_value(), file);
    const bool first = options.AdressLine == 1;
    FUZZ_CHECK(parts->Address == crvl::ExtractAddress(first ? line1 : line2), file);
    FUZZ_CHECK(parts->Title == ExpectedTitle(first ? line2 : line1, options), file);
  }
  FUZZ_CHECK(!HasLineEnd(parts->Address) && !HasLineEnd(parts->Title), file);

  std::vector<std::string> expected_body(lines.begin() + static_cast<std::ptrdiff_t>(header),
                                         lines.end());
  if (header == 1) expected_body.front() = line2;
  FUZZ_CHECK(parts->Body == expected_body, file);

  bool all_empty = true;
  for (const std::string& line : parts->Body) all_empty = all_empty && line.empty();
  std::vector<std::string> body = parts->Body;
  try {
    crvl::SkipLeadingEmptyLines(body);
    FUZZ_CHECK(!all_empty, file);
    FUZZ_CHECK(!body.empty() && !body.front().empty(), file);
    FUZZ_CHECK(std::equal(body.rbegin(), body.rend(), parts->Body.rbegin()), file);
  } catch (const crvl::MailRangeError&) {
    FUZZ_CHECK(all_empty, file);
  }
  return 0;
}
