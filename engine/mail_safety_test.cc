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
#include "engine/message_texts.h"
#include "engine/messages.h"
#include "testing/engine_fixture.h"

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

// The first character start that the rule finds unsendable, and the first
// one where a byte 0x80 or more is no lead byte of a common JIS X 0208 row
// when every such byte is taken for a lead byte (the block scans' first
// look); the text's size when there is none.
size_t FirstUnsendableStart(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const size_t step = IsLeadByte(b) ? 2 : 1;
    if (!PlainAllSendable(s.substr(i, step))) return i;
    i += step;
  }
  return s.size();
}
size_t FirstOddStart(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
    } else if ((b >= 0x81 && b <= 0x83) || (b >= 0x88 && b <= 0x9F)) {
      i += 2;
    } else {
      return i;
    }
  }
  return s.size();
}

// The stretch of a look ahead across many lines ends at or before the first
// unsendable character, and no earlier than the first odd byte that starts
// a character or the last whole block of 64; every line that lies in it
// passes. Texts of lines of every kind, joined by CR LF and LF, with an
// unsendable character, a byte that is no character, a rare sendable row
// or a lead byte alone at a line's end now and then; each scanned from the
// start of each of its first lines.
TEST_P(SjisScanTest, StretchOfALookAheadAcrossLines) {
  std::mt19937 random(20261221);
  const std::string common[] = {"\x82\xA0", "\x88\x9F", "\x83\x41", "ab ",
                                " ",        "\x81\x41", "\x82\xF1", "\x93\xFA"};
  const std::string rare[] = {"\x87\x40", "\xB6",     "\xB6\xDE", "\xFA\x40", "\xF0\x40",
                              "\xED\x40", "\x84\x9F", "\xE0\x40", "\x80",     "\xA0",
                              "\xFD",     "\x85\x40", "\xEB\x9F", "\xDF",     "\xFC\xFC"};
  const std::string alone[] = {"\x82", "\x87", "\xFC", "\xE0", "\x9F", "\x84"};
  for (int round = 0; round < 400 && !failed_; ++round) {
    std::string text;
    std::vector<size_t> starts;
    const int lines = 1 + static_cast<int>(random() % 40);
    const unsigned rare_in = 2 + random() % 60;  // one piece in this many is rare
    for (int l = 0; l < lines; ++l) {
      starts.push_back(text.size());
      const size_t pieces = random() % 90;
      for (size_t k = 0; k < pieces; ++k) {
        text += random() % rare_in == 0 ? rare[random() % std::size(rare)]
                                        : common[random() % std::size(common)];
      }
      if (random() % 8 == 0) text += alone[random() % std::size(alone)];
      text += random() % 2 == 0 ? "\r\n" : "\n";
    }
    if (random() % 4 == 0) text.pop_back();  // no line end at the end, or a CR alone
    for (size_t first = 0; first < starts.size() && first < 6 && !failed_; ++first) {
      const std::string_view rest = std::string_view(text).substr(starts[first]);
      const auto copy = std::make_unique<char[]>(rest.size() + 1);
      std::memcpy(copy.get(), rest.data(), rest.size());
      const size_t stretch = internal::SjisSendableStretch(copy.get(), rest.size(), GetParam());
      const size_t most = FirstUnsendableStart(rest);
      const size_t least = std::min(FirstOddStart(rest), rest.size() & ~size_t{63});
      if (stretch > most || stretch < least) {
        ADD_FAILURE() << Name(GetParam()) << ": a stretch of " << stretch << " bytes, not within "
                      << least << "-" << most << ", in " << Hex(rest);
        failed_ = true;
      }
      for (size_t l = first; l < starts.size() && !failed_; ++l) {
        const size_t begin = starts[l] - starts[first];
        const size_t feed = rest.find('\n', begin);
        size_t end = feed == std::string_view::npos ? rest.size() : feed;
        if (end > begin && feed != std::string_view::npos && rest[end - 1] == '\r') --end;
        if (end > std::min(stretch, most)) break;
        if (!PlainAllSendable(rest.substr(begin, end - begin))) {
          ADD_FAILURE() << Name(GetParam()) << ": an unsendable line in the stretch: "
                        << Hex(rest.substr(begin, end - begin));
          failed_ = true;
        }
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

// Whole post runs with MailSafety, which look ahead across the lines that
// the reader's buffer holds: they report and replace what the check of each
// line on its own does. Drafts of Japanese lines with unsendable characters
// here and there (also at a line's end, before CR LF and LF), lines that
// end in a lead byte alone, rare sendable rows, lines longer than the text
// buffer, an included file with unsendable characters, and a last line
// without a line end; text buffers so small that the reader reads again
// inside lines and inside every stretch of a look ahead, and the full one.
class MailSafetyRunTest : public ::testing::Test {
 protected:
  struct Line {
    std::string text;
    const char* end;  // "\r\n", "\n" or "" (the last line of a file only)
  };

  // `rare_in`: one piece in this many is rare.
  std::vector<Line> Lines(size_t count, bool last_without_end, unsigned rare_in) {
    const std::string common[] = {"\x82\xA0", "\x88\x9F", "\x83\x41", "ab ",
                                  " ",        "\x81\x41", "\x82\xF1", "\x93\xFA"};
    const std::string rare[] = {"\x87\x40", "\x87\x8A", "\xB6",     "\xB6\xDE",
                                "\xFA\x40", "\xF0\x40", "\xED\x40", "\x84\x9F",
                                "\xE0\x40", "\x80",     "\xFD"};
    const std::string alone[] = {"\x82", "\x87", "\xFC", "\xE0"};
    std::vector<Line> lines;
    for (size_t n = 0; n < count; ++n) {
      std::string text;
      const size_t pieces = n % 97 == 50 ? 900 : random_() % 70;  // now and then a long one
      for (size_t k = 0; k < pieces; ++k) {
        text += random_() % rare_in == 0 ? rare[random_() % std::size(rare)]
                                         : common[random_() % std::size(common)];
      }
      if (random_() % (rare_in / 2) == 0) text += rare[random_() % std::size(rare)];
      if (random_() % (rare_in / 2) == 0) text += alone[random_() % std::size(alone)];
      lines.push_back({text, random_() % 3 == 0 ? "\n" : "\r\n"});
    }
    lines.back().text += "\x82\xA0\x87\x40";  // an unsendable character at the file's end
    if (last_without_end) lines.back().end = "";
    return lines;
  }

  static std::string Join(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& l : lines) out += l.text + l.end;
    return out;
  }

  // The lines with their usual unsendable characters replaced, as the
  // check of each line on its own gives them, and the messages of each.
  static std::vector<Line> Replaced(const std::vector<Line>& lines, bool replace,
                                    std::string_view name,
                                    std::vector<std::vector<std::string>>& messages) {
    std::vector<Line> out;
    messages.assign(lines.size(), {});
    for (size_t n = 0; n < lines.size(); ++n) {
      const MailSafetyResult r = CheckMailSafety(lines[n].text, false, replace);
      const auto message = [&](const char* text, const std::vector<std::string>& units) {
        if (units.empty()) return;
        std::string m = text;
        for (size_t k = 0; k < units.size(); ++k) m += (k > 0 ? " " : "") + units[k];
        messages[n].push_back(FormatMessageLine(false, m, name, static_cast<int32_t>(n + 1), -1));
      };
      message(texts::kReplacedForIso2022Jp, r.replaced);
      message(texts::kNotIso2022Jp, r.unsendable);
      out.push_back({r.replaced.empty() ? lines[n].text : r.line, lines[n].end});
    }
    return out;
  }

  std::mt19937 random_{20261221};
};

TEST_F(MailSafetyRunTest, LookAheadReportsAndReplacesAsEachLineOnItsOwn) {
  // Drafts where most lines have something rare, and drafts where few do
  // (a look ahead then reaches far).
  for (const auto& [last_without_end, rare_in] :
       {std::pair{false, 40u}, std::pair{true, 40u}, std::pair{false, 4000u},
        std::pair{true, 4000u}}) {
    std::vector<Line> main = Lines(500, last_without_end, rare_in);
    const std::vector<Line> included = Lines(60, false, 40);
    // Included at two places; its lines are checked with its own name.
    const size_t incl_at[] = {120, 333};
    for (const size_t at : incl_at) main[at] = {"@incl(INC.MPP)", "\r\n"};
    for (const int mode : {1, 2}) {
      std::vector<std::vector<std::string>> main_messages, inc_messages;
      const std::vector<Line> main_plain = Replaced(main, mode == 2, "TEST.MPP", main_messages);
      const std::vector<Line> inc_plain = Replaced(included, mode == 2, "INC.MPP", inc_messages);
      // The included lines' messages stand where the file is included.
      std::vector<std::string> want_err;
      for (size_t n = 0; n < main.size(); ++n) {
        want_err.insert(want_err.end(), main_messages[n].begin(), main_messages[n].end());
        if (n == incl_at[0] || n == incl_at[1]) {
          for (const auto& m : inc_messages) want_err.insert(want_err.end(), m.begin(), m.end());
        }
      }
      ASSERT_GT(want_err.size(), 10u);
      for (const size_t buffer :
           {size_t{64}, size_t{300}, size_t{1000}, size_t{5000}, kDefaultTextBufferSize}) {
        SCOPED_TRACE("MailSafety=" + std::to_string(mode) + ", a text buffer of " +
                     std::to_string(buffer) + (last_without_end ? ", no end at the end" : "") +
                     ", one piece in " + std::to_string(rare_in) + " rare");
        // The draft with its lines replaced beforehand, formatted without
        // the check, gives the output.
        testing::EngineFixture plain;
        plain.engine.textBufferSize = buffer;
        plain.fs.Put(plain.engine.jobDir + "INC.MPP", Join(inc_plain));
        ASSERT_TRUE(plain.RunPost(Join(main_plain)).ok());

        testing::EngineFixture f;
        f.engine.textBufferSize = buffer;
        f.engine.layout.MailSafety = mode;
        f.fs.Put(f.engine.jobDir + "INC.MPP", Join(included));
        ASSERT_TRUE(f.RunPost(Join(main)).ok());
        // The messages of the check, and those of the layout as without it.
        std::vector<std::string> mail_err, other_err;
        for (const std::string& m : f.Lines("TEST.ERR")) {
          (m.find("ISO-2022-JP") != std::string::npos ? mail_err : other_err).push_back(m);
        }
        EXPECT_EQ(mail_err, want_err);
        EXPECT_EQ(other_err, plain.Lines("TEST.ERR"));
        EXPECT_EQ(f.fs.Get("TEST.TXT"), plain.fs.Get("TEST.TXT"));
      }
    }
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
