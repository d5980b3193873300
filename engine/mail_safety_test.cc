// The quick looks at a line before MailSafety checks it, against the rule
// they stand for, one character at a time: for Shift_JIS with every scan
// this build and processor can use, and for UTF-8.
#include "engine/mail_safety.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/dbcs.h"
#include "base/utf8.h"
#include "engine/mail_safety_scan.h"

namespace quillox {
namespace {

using internal::SjisScan;

// The rule, character by character: a lead byte takes the next byte as its
// trail, whatever it is; a lead byte alone at the end is no character.
bool PlainAllSendable(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (IsLeadByte(b)) {
      if (i + 1 == s.size()) return true;
      if (!((b >= 0x81 && b <= 0x84) || (b >= 0x88 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEA))) {
        return false;
      }
      i += 2;
    } else if (b >= 0xA1 && b <= 0xDF) {
      return false;
    } else {
      ++i;
    }
  }
  return true;
}

// Scans a copy of exactly the line's size on the heap, so that a sanitizer
// build sees any read beyond it.
bool Scan(std::string_view line, SjisScan scan) {
  const auto copy = std::make_unique<char[]>(line.size() + 1);
  if (!line.empty()) std::memcpy(copy.get(), line.data(), line.size());
  return internal::SjisAllSendable(copy.get(), line.size(), scan);
}

std::string Hex(std::string_view s) {
  std::string out;
  for (const char c : s) {
    static const char kDigits[] = "0123456789ABCDEF";
    const unsigned char b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
    out += ' ';
  }
  return out;
}

const char* Name(SjisScan scan) {
  switch (scan) {
    case SjisScan::kScalar:
      return "scalar";
    case SjisScan::kSse2:
      return "SSE2";
    case SjisScan::kAvx2:
      return "AVX2";
  }
  return "?";
}

class SjisScanTest : public ::testing::TestWithParam<SjisScan> {
 protected:
  void SetUp() override {
    if (!internal::CanUseSjisScan(GetParam())) GTEST_SKIP() << Name(GetParam()) << " not here";
  }
  // Stops at the first disagreement: one line tells the fault.
  void ExpectAsRule(std::string_view line) {
    const bool want = PlainAllSendable(line);
    if (Scan(line, GetParam()) != want) {
      ADD_FAILURE() << Name(GetParam()) << " says " << !want << " for " << line.size()
                    << " bytes: " << Hex(line);
      failed_ = true;
    }
  }
  bool failed_ = false;
};

// Every line of one and two bytes, and every line of three over the bytes
// that stand for a class each.
TEST_P(SjisScanTest, EveryShortLine) {
  for (int a = 0; a < 256 && !failed_; ++a) {
    ExpectAsRule(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256 && !failed_; ++b) {
      ExpectAsRule(std::string{static_cast<char>(a), static_cast<char>(b)});
    }
  }
  const unsigned char kClasses[] = {0x00, 'A',  0x40, 0x7F, 0x80, 0x81, 0x84,
                                    0x85, 0x87, 0x88, 0x9F, 0xA0, 0xA1, 0xDE,
                                    0xDF, 0xE0, 0xEA, 0xEB, 0xFC, 0xFD, 0xFF};
  for (const unsigned char a : kClasses) {
    for (const unsigned char b : kClasses) {
      for (const unsigned char c : kClasses) {
        ExpectAsRule(std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
        if (failed_) return;
      }
    }
  }
}

// Whether an unsendable byte starts a character depends on the parity of
// the run of lead bytes before it, which may cross one or more 64-byte
// blocks: a run of every length from every offset, followed by each kind
// of byte, in lines of every length around the block sizes.
TEST_P(SjisScanTest, RunsOfLeadBytesAcrossBlocks) {
  // Lead bytes that are sendable leads, unsendable leads, and both.
  const std::string runs[] = {std::string(1, '\x82'), std::string(1, '\xF0'), "\x82\xF0\x88"};
  const char after[] = {'\xA1', '\xDF', '\x85', '\xFC', 'a', '\x82', '\xA0', '\xFD'};
  for (const std::string& unit : runs) {
    for (size_t offset = 0; offset < 70 && !failed_; ++offset) {
      for (size_t length = 0; length < 140 && !failed_; ++length) {
        std::string line(offset, 'x');
        for (size_t k = 0; k < length; ++k) line += unit[k % unit.size()];
        for (const char next : after) {
          ExpectAsRule(line + next);
          ExpectAsRule(line + next + "yz");
        }
        ExpectAsRule(line);  // ends in the run: perhaps a lead byte alone
      }
    }
  }
}

// Each unsendable character, and each byte that is no character, at every
// offset of lines of every length up to 200, after ASCII, after
// double-byte characters whose trail byte is itself a lead byte, and after
// half-width katakana with their voiced marks. So too the sendable
// characters of the rare rows (box drawing, the kanji 0xE0-0xEA), which a
// quick look may leave to a slower one.
TEST_P(SjisScanTest, EachKindAtEveryOffset) {
  const std::string fillers[] = {"ab",       "\x88\x9F", "\x82\xE0", "\x82\xA0",
                                 "\x82\xF0", "\xB6\xDE", "\x83\x5C"};
  const std::string pieces[] = {"\x87\x40", "\xB6",     "\xDE",     "\xDF",     "\xA1",    "\xEB\x40",
                                "\xFC\xFC", "\xF0\x9F", "\x85\xA1", "\x80",     "\xA0",    "\xFD",
                                "\xFE",     "\xFF",     "\x82",     "\xF0",     "\x81\x40", "\x84\x40",
                                "\x84\xBE", "\xE0\x40", "\xEA\xA4", "\xE0\xA1"};
  for (const std::string& filler : fillers) {
    std::string text;
    while (text.size() < 210) text += filler;
    for (const std::string& piece : pieces) {
      for (size_t at = 0; at <= 200 && !failed_; ++at) {
        const std::string head = text.substr(0, at);
        for (const size_t tail : {size_t{0}, size_t{1}, size_t{2}, 200 - at}) {
          ExpectAsRule(head + piece + text.substr(0, tail));
        }
      }
    }
    for (size_t n = 0; n <= 200 && !failed_; ++n) ExpectAsRule(text.substr(0, n));
  }
}

// A byte 0x80 or more that is no lead byte (no character, or a half-width
// katakana) is a character of its own: the byte after it starts the next
// one. Each such byte, then each kind of byte, in sendable text that would
// hide the second byte as a trail if the first were taken for a lead byte,
// at every offset of lines long enough for the block scans.
TEST_P(SjisScanTest, ByteAfterASingleHighByteStartsACharacter) {
  const char singles[] = {'\x80', '\xA0', '\xA1', '\xB6', '\xDF', '\xFD', '\xFE', '\xFF'};
  const char nexts[] = {'\xA1', '\xDF', '\x85', '\x87', '\xEB', '\xFC', '\x82', '\xA0', 'a'};
  std::string text;
  while (text.size() < 140) text += "\x82\xA0\x88\x9F";
  for (const char single : singles) {
    for (const char next : nexts) {
      for (size_t at = 0; at <= 130 && !failed_; at += 2) {
        const std::string line = text.substr(0, at) + single + next + text.substr(0, 24);
        ExpectAsRule(line);
        ExpectAsRule(line.substr(0, at + 2));
      }
    }
  }
}

// Random lines from a mix of the kinds of bytes, of every length up to 300.
// Also: the quick look before a line is handled takes the whole buffer,
// past a zero byte that ends the line; when the buffer passes, the line up
// to the zero byte must pass too.
TEST_P(SjisScanTest, RandomLines) {
  std::mt19937 random(20261220);
  const unsigned char kBytes[] = {'a',  ' ',  0x40, 0x5C, 0x7F, 0x80, 0x81, 0x82, 0x83, 0x84,
                                  0x85, 0x87, 0x88, 0x93, 0x9F, 0xA0, 0xA1, 0xB1, 0xDE, 0xDF,
                                  0xE0, 0xE3, 0xEA, 0xEB, 0xED, 0xF0, 0xFA, 0xFC, 0xFD, 0xFF};
  // Mostly bytes that are no unsendable character start on their own,
  // so that a line has a fair chance to pass.
  const unsigned char kCommon[] = {'a', ' ', 0x82, 0x83, 0x88, 0x93, 0xE0, 0x40, 0x9F};
  for (int round = 0; round < 6000 && !failed_; ++round) {
    const size_t size = random() % 301;
    std::string line(size, '\0');
    const bool mostly_common = round % 2 == 0;
    for (char& c : line) {
      const bool common = mostly_common && random() % 40 != 0;
      c = static_cast<char>(common ? kCommon[random() % std::size(kCommon)]
                                   : kBytes[random() % std::size(kBytes)]);
    }
    ExpectAsRule(line);
    if (round % 8 == 0 && size > 0) {
      line[random() % size] = '\0';
      if (Scan(line, GetParam())) {
        EXPECT_TRUE(PlainAllSendable(line.c_str())) << Hex(line);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachScan, SjisScanTest,
                         ::testing::Values(SjisScan::kScalar, SjisScan::kSse2, SjisScan::kAvx2),
                         [](const ::testing::TestParamInfo<SjisScan>& info) {
                           return std::string(Name(info.param));
                         });

// The scan the program chose agrees with the rule through CheckMailSafety.
TEST(MailSafetyScanTest, ChosenScanDecidesCheckMailSafety) {
  EXPECT_TRUE(internal::CanUseSjisScan(internal::ChosenSjisScan()));
  const std::string lines[] = {"",
                               "abc",
                               "\x82\xA0\x82\xA2",
                               "\x82\xA0\xB1",
                               "\x82\xA0\x82",
                               "\x87\x40",
                               std::string(100, '\x82') + "\xA1",
                               std::string(101, '\x82') + "\xA1"};
  for (const std::string& line : lines) {
    EXPECT_EQ(internal::SjisAllSendable(line.data(), line.size()), PlainAllSendable(line))
        << Hex(line);
    EXPECT_EQ(CheckMailSafety(line, false, false).unsendable.empty(), PlainAllSendable(line))
        << Hex(line);
  }
}

// The quick look at UTF-8 lines steps over ASCII many bytes at a time and
// looks up every other character: pieces of known verdict at every offset
// after runs of ASCII and of Japanese text. Bytes that are no character
// count as sendable; each is followed by an ASCII byte here, so that it
// cannot join the next piece into a character.
TEST(MailSafetyUtf8Test, QuickLookAgreesWithEachCharacter) {
  struct Piece {
    std::string bytes;
    bool sendable;
  };
  const Piece pieces[] = {
      {"a", true},
      {"\u6F22", true},
      {"\u3042", true},
      {"\u301C", true},
      {"\uFF5E", true},
      {"\u00A7", true},
      {"\u0391", true},
      {"\u2460", false},
      {"\u3231", false},
      {"\uFF76", false},
      {"\u00E9", false},
      {"e\u0301", false},
      {"\U0001F600", false},
      {"\U00020BB7", false},
      {"\u9AD9", false},
      {"\x80x", true},
      {"\xC0\x80x", true},
      {"\xE0\x80\x80x", true},
      {"\xED\xA0\x80x", true},
      {"\xE3\x81x", true},
      {"\xF4\x90\x80\x80x", true},
      {"\xFFx", true},
  };
  const auto quick = [](std::string_view line) {
    const auto copy = std::make_unique<char[]>(line.size() + 1);
    if (!line.empty()) std::memcpy(copy.get(), line.data(), line.size());
    return internal::Utf8AllSendable(copy.get(), line.size());
  };
  for (const std::string& filler :
       {std::string("ab"), std::string("\u6F22\u5B57"), std::string("a\u3042")}) {
    std::string text;
    while (text.size() < 80) text += filler;
    for (const Piece& piece : pieces) {
      for (size_t at = 0; at < 40; ++at) {
        // Cut the filler at a character start only.
        size_t cut = at;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        for (const size_t tail : {size_t{0}, size_t{9}}) {
          const std::string line = text.substr(0, cut) + piece.bytes + text.substr(0, tail);
          ASSERT_EQ(quick(line), piece.sendable) << Hex(line);
          ASSERT_EQ(quick(line + "\u2460" + piece.bytes), false) << Hex(line);
        }
      }
    }
  }
}

// The rule the quick look stands for, one character at a time: a byte
// that starts no character is passed over, every character is looked up.
bool EachCharacterSendable(std::string_view s) {
  const char* p = s.data();
  const char* const end = p + s.size();
  while (p < end) {
    char32_t cp = 0;
    const int n = DecodeUtf8(p, end, &cp);
    if (n == 0) {
      ++p;
      continue;
    }
    if (!internal::IsSendable(cp)) return false;
    p += n;
  }
  return true;
}

bool QuickUtf8(std::string_view line) {
  // Exactly the bytes of the line: a read past them shows under ASan.
  const auto copy = std::make_unique<char[]>(line.size());
  if (!line.empty()) std::memcpy(copy.get(), line.data(), line.size());
  return internal::Utf8AllSendable(copy.get(), line.size());
}

// Every value three bytes of a lead E0-EF and two continuation bytes can
// make (overlong forms and surrogates among them), at each offset of an
// eight-byte block after ASCII and after Japanese text, at the line's end
// and before more text.
TEST(MailSafetyUtf8Test, EveryThreeByteFormAgreesWithEachCharacter) {
  const std::string heads[] = {"", "ab", "abcdefg", "\u6F22", "\u6F22\u5B57", "a\u3042\u3044",
                               "\u3042\u3044\u3046"};
  const std::string tails[] = {"", "x", "\u5B57", "\u5B57\u5B57\u5B57", "\xE3\x81", "\u2460"};
  size_t k = 0;
  for (int lead = 0xE0; lead <= 0xEF; ++lead) {
    for (int b1 = 0x80; b1 <= 0xBF; ++b1) {
      for (int b2 = 0x80; b2 <= 0xBF; ++b2, ++k) {
        const std::string form{static_cast<char>(lead), static_cast<char>(b1),
                               static_cast<char>(b2)};
        const std::string& head = heads[k % std::size(heads)];
        const std::string& tail = tails[k / std::size(heads) % std::size(tails)];
        for (const std::string& line : {head + form, head + form + tail, form + form + head}) {
          ASSERT_EQ(QuickUtf8(line), EachCharacterSendable(line)) << Hex(line);
        }
      }
    }
  }
}

// Random lines of ASCII runs, Japanese runs, characters beyond JIS X 0208
// of every length, marks and bytes that are no character.
TEST(MailSafetyUtf8Test, RandomLinesAgreeWithEachCharacter) {
  const std::string pieces[] = {
      "a",          " ",      "abcdefghij", "\u6F22",     "\u3042",       "\u3002",
      "\u301C",     "\uFF5E", "\u00A7",     "\u0391",     "\u2460",       "\u3231",
      "\u2160",     "\uFF76", "\uFF9E",     "\u00E9",     "e\u0301",      "\u3042\u3099",
      "\uFFFE",     "\u9AD9", "\u2116",     "\U0001F600", "\U00020BB7",   "\x80",
      "\xC0\x80",   "\xC3",   "\xE0\x80\x80", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF",
      "\xE3\x81",   "\xE3",   "\xF0\x9F\x98", "\xF4\x90\x80\x80", "\xFF", "\xEF\xBF",
  };
  std::mt19937 rng(20261221);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(0, 24);
  std::uniform_int_distribution<int> run(1, 9);
  size_t told_no = 0;
  for (int n = 0; n < 40000; ++n) {
    std::string line;
    for (int i = length(rng); i > 0; --i) {
      const std::string& piece = pieces[pick(rng)];
      // Japanese and ASCII in runs, so that the eight-byte steps are met.
      const int times = piece == "\u6F22" || piece == "a" ? run(rng) : 1;
      for (int t = 0; t < times; ++t) line += piece;
    }
    const bool each = EachCharacterSendable(line);
    told_no += each ? 0 : 1;
    ASSERT_EQ(QuickUtf8(line), each) << Hex(line);
  }
  // Both verdicts were met often.
  EXPECT_GT(told_no, 1000u);
  EXPECT_LT(told_no, 39000u);
}

}  // namespace
}  // namespace quillox
