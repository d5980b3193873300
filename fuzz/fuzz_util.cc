#include "fuzz/fuzz_util.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/dbcs.h"
#include "engine/job.h"
#include "engine/message_texts.h"
#include "engine/text_file.h"

namespace quillox::fuzz {

void Fail(std::string_view what, std::string_view text) {
  std::fprintf(stderr, "CHECK FAILED: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!text.empty()) {
    const std::string dump = Readable(text.substr(0, 4000));
    std::fprintf(stderr, "  in: [%s]%s\n", dump.c_str(), text.size() > 4000 ? "..." : "");
  }
  std::abort();
}

std::string_view ByteReader::Bytes(size_t n) {
  if (n > size_ - pos_) n = size_ - pos_;
  const std::string_view out(reinterpret_cast<const char*>(data_ + pos_), n);
  pos_ += n;
  return out;
}

int32_t ChooseNumber(uint8_t selector) {
  static constexpr int32_t kExtremes[] = {
      0,     1,     -1,      2,      INT32_MAX,  INT32_MIN,   INT32_MAX - 1, INT32_MIN + 1, 65535,
      65536, 65537, 1 << 20, -65536, 1 << 30,    -(1 << 30),  1000000,       -1000000,      71,
      4999,  5000,  -71,     100000, 2147483600, -2147483600, 32767,         -32768,
  };
  if (selector < 0x80) return static_cast<int32_t>(selector) - 32;
  return kExtremes[(selector - 0x80) % (sizeof kExtremes / sizeof kExtremes[0])];
}

std::string ChooseText(uint8_t selector, const std::vector<std::string>& table, ByteReader& in) {
  if (selector >= 0xE0) return std::string(in.Bytes(selector & 0x0F));
  return table[selector % table.size()];
}

// Texts in Shift_JIS: 、 81 41, 。 81 42, 」 81 76, ） 81 6A, 「 81 75,
// （ 81 69, ＞ 81 84, full-width space 81 40, ソ 83 5C (trail byte "\").
const std::vector<std::string>& ReferenceTexts() {
  static const std::vector<std::string> kTexts = {
      ">",
      "> ",
      ">>",
      "|",
      "| ",
      "\x81\x84",
      "\x81\x84 ",
      "",
      " ",
      "\t",
      "\x81\x40",
      "\x81",
      "\"",
      "'",
      "@",
      "@~",
      "a",
      "\\",
      "\x83\x5C",
      ">\x81",
      std::string(1, '\0'),
      "> > > > > > > > > > ",
      std::string(300, '>'),
  };
  return kTexts;
}

const std::vector<std::string>& HeadProhibitedTexts() {
  static const std::vector<std::string> kTexts = {
      "",
      "\x81\x41\x81\x42\x81\x76",
      "\x81\x41\x81\x42\x81\x76\x81\x6A)]}.,!?",
      " ",
      "\t",
      " \t\x81\x40",
      "a",
      "\x81",
      "\x5C",
      std::string("\0\x81\x41", 3),
      "abcdefghijklmnopqrstuvwxyz0123456789",
      "@",
      "\x81\x40",
      // The line-head characters of a fresh installation.
      "\x81\x66\x81\x68\x81\x6A\x81\x6C\x81\x6E\x81\x70\x81\x72\x81\x74\x81\x76\x81\x78"
      "\x81\x7A\x87\x81\x81\x5D\x81\x60\x81\x49\x81\x48\x81\x45\x81\x46\x81\x47\x81\x42"
      "\x81\x44\x81\x41\x81\x43\x81\x52\x81\x53\x81\x54\x81\x55\x81\x58\x81\x5B\x82\x9F"
      "\x82\xA1\x82\xA3\x82\xA5\x82\xA7\x82\xC1\x82\xE1\x82\xE3\x82\xE5\x82\xEC\x83\x40"
      "\x83\x42\x83\x44\x83\x46\x83\x48\x83\x62\x83\x83\x83\x85\x83\x87\x83\x8E\x83\x95"
      "\x83\x96\x29\x5D\x7D\x21\x3F\x3A\x3B\x2E\x2C\xA3\xA5\xA1\xA4\xB0\xA7\xA8\xA9\xAA"
      "\xAB\xAC\xAD\xAE\xAF",
  };
  return kTexts;
}

const std::vector<std::string>& EndProhibitedTexts() {
  static const std::vector<std::string> kTexts = {
      "",
      "\x81\x75",
      "\x81\x75\x81\x69([{",
      " ",
      "\t",
      "a",
      "\x81",
      "\x83\x5C",
      std::string("\0", 1),
      "abcdefghijklmnopqrstuvwxyz0123456789",
      "\x81\x40 \t",
      // The line-end characters of a fresh installation.
      "\x81\x65\x81\x67\x81\x69\x81\x6B\x81\x6D\x81\x6F\x81\x71\x81\x73\x81\x75\x81\x77"
      "\x81\x79\x87\x80\x28\x5B\x7B\xA2",
  };
  return kTexts;
}

size_t ChooseBufferSize(uint8_t selector) {
  static constexpr size_t kSizes[] = {kDefaultTextBufferSize, 1, 2, 3, 5, 16, 64, 4096};
  return kSizes[selector % (sizeof kSizes / sizeof kSizes[0])];
}

bool WellFormed(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (IsLeadByte(s[i])) {
      if (i + 1 >= s.size() || !IsTrailByte(static_cast<unsigned char>(s[i + 1]))) return false;
      ++i;
    }
  }
  return true;
}

std::string MakeWellFormed(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    if (IsLeadByte(out[i])) {
      if (i + 1 < out.size() && IsTrailByte(static_cast<unsigned char>(out[i + 1]))) {
        ++i;
      } else {
        out[i] = '?';
      }
    }
  }
  return out;
}

std::vector<std::string> ReaderLines(std::string_view content) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    const size_t nl = content.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.emplace_back(content.substr(start));
      break;
    }
    size_t end = nl;
    if (end > start && content[end - 1] == '\r') --end;
    lines.emplace_back(content.substr(start, end - start));
    start = nl + 1;
  }
  return lines;
}

std::vector<std::string> CheckCrLfLines(std::string_view content, bool allow_cut_tail) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    const size_t nl = content.find('\n', start);
    if (nl == std::string_view::npos && allow_cut_tail) break;
    FUZZ_CHECK(nl != std::string_view::npos, content.substr(start));  // last line ends
    FUZZ_CHECK(nl > start && content[nl - 1] == '\r', content.substr(start, nl + 1 - start));
    lines.emplace_back(content.substr(start, nl - 1 - start));
    start = nl + 1;
  }
  return lines;
}

namespace {

struct KnownMessage {
  std::string_view text;
  bool has_output_number;
};

constexpr KnownMessage kMessages[] = {
    {texts::kQuoteAndNumber, true}, {texts::kLineTooLong, true},     {texts::kLineTooShort, true},
    {texts::kNopAtEnd, false},      {texts::kSepArg1, false},        {texts::kSepArg3, false},
    {texts::kSepArg4, false},       {texts::kSepTooManyArgs, false}, {texts::kSetvRp1, false},
    {texts::kSetvRp2, false},       {texts::kSetvTabs, false},       {texts::kSetvInds, false},
    {texts::kSetvArgCount, false},  {texts::kSetvBadKey, false},     {texts::kIncnMissing, false},
    {texts::kInclMissing, false},   {texts::kInclNested, false},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Removes a trailing run of decimal digits from `s` and returns it.
std::string_view TakeTrailingDigits(std::string_view& s) {
  size_t n = 0;
  while (n < s.size() && IsDigit(s[s.size() - 1 - n])) ++n;
  const std::string_view digits = s.substr(s.size() - n);
  s.remove_suffix(n);
  return digits;
}

}  // namespace

void CheckMessageLine(std::string_view line, bool tag_jump) {
  // Piece 5 first: " output = " and a number, only for the wrapper.
  std::string_view head = line;
  bool has_output = false;
  {
    std::string_view probe = head;
    const std::string_view digits = TakeTrailingDigits(probe);
    if (!digits.empty() && EndsWith(probe, " output = ")) {
      const KnownMessage* m = nullptr;
      for (const KnownMessage& k : kMessages) {
        if (k.has_output_number && EndsWith(probe.substr(0, probe.size() - 10), k.text)) m = &k;
      }
      if (m != nullptr) {
        head = probe.substr(0, probe.size() - 10);
        has_output = true;
      }
    }
  }
  const KnownMessage* message = nullptr;
  for (const KnownMessage& k : kMessages) {
    if (EndsWith(head, k.text) && EndsWith(head.substr(0, head.size() - k.text.size()), " : ")) {
      message = &k;
    }
  }
  FUZZ_CHECK(message != nullptr, line);
  FUZZ_CHECK(message->has_output_number == has_output, line);
  head.remove_suffix(3 + message->text.size());

  // Piece 2, read from its right end.
  if (tag_jump) {
    FUZZ_CHECK(EndsWith(head, ")"), line);
    head.remove_suffix(1);
    const std::string_view digits = TakeTrailingDigits(head);
    FUZZ_CHECK(!digits.empty() && EndsWith(head, "("), line);
    head.remove_suffix(1);
    const size_t field = digits.size() + 2;
    for (size_t pad = field; pad < 7; ++pad) {
      FUZZ_CHECK(EndsWith(head, " "), line);
      head.remove_suffix(1);
    }
  } else {
    const std::string_view digits = TakeTrailingDigits(head);
    FUZZ_CHECK(!digits.empty(), line);
    for (size_t pad = digits.size(); pad < 5; ++pad) {
      FUZZ_CHECK(EndsWith(head, " "), line);
      head.remove_suffix(1);
    }
    FUZZ_CHECK(EndsWith(head, " "), line);
    head.remove_suffix(1);
  }
  // Piece 1: the name of the main file or of an included one, cut to the
  // name capacity.
  FUZZ_CHECK(!head.empty() && head.size() <= quillox::kJobNameCapacity, line);
}

std::string Readable(std::string_view s) {
  std::string out;
  char hex[8];
  for (const char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F && c != '<') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace quillox::fuzz
