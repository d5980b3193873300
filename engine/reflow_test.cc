// Re-flowing received mail in the pri run (Reflow=1), in both encodings.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/reflow.h"
#include "testing/engine_fixture.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::Sjis;

struct Received {
  const char* what;
  std::vector<std::string> mail;  // received lines, UTF-8
  std::vector<std::string> out;   // the pri run's output lines, UTF-8
};

std::vector<std::string> Encode(const std::vector<std::string>& lines, bool utf8) {
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back(utf8 ? l : Sjis(l));
  return out;
}

// The pri run's output of `mail` with Reflow on (or off).
std::vector<std::string> Pri(const std::vector<std::string>& mail, bool utf8, bool reflow) {
  testing::EngineFixture f;
  f.engine.utf8 = f.engine.ambiguousWide = utf8;
  f.engine.layout.Reflow = reflow;
  EXPECT_TRUE(f.RunPri(testing::JoinCrLf(Encode(mail, utf8))).ok());
  return f.Lines("TEST.OUT");
}

const std::string kW1 = "> aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm";
const std::string kW1Text = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm";
const std::string kW2 = "> nnnn oooo pppp";

TEST(ReflowTest, JoinsOnlyWhatTheSenderHardWrapped) {
  const Received cases[] = {
      {"a wrapped line and its continuation", {kW1, kW2}, {"@~2", kW1Text + " nnnn oooo pppp"}},
      {"a list item starts its own line",
       {kW1, "> - item one", "> 2. item two"},
       {"@~2", kW1Text, "- item one", "2. item two"}},
      {"a separator", {kW1, "> ----------"}, {"@~2", kW1Text, "----------"}},
      {"an indented line (code)", {kW1, ">     return 0;"}, {"@~2", kW1Text, "    return 0;"}},
      {"a sentence that ended well before the width",
       {kW1, "> aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii.", "> Supercalifragilistic word"},
       {"@~2", kW1Text + " aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii.",
        "Supercalifragilistic word"}},
      {"short lines were not wrapped by a machine",
       {"> Thanks,", "> Taro"},
       {"@~2", "Thanks,", "Taro"}},
      {"another depth is another block", {kW1, ">> nnnn"}, {"@~2", kW1Text, "@~3", "nnnn"}},
      {"an empty line ends the paragraph",
       {kW1, ">", kW2},
       {"@~2", kW1Text, "", "@~2", "nnnn oooo pppp"}},
      {"a received directive line stays alone and inert",
       {kW1, ">@nop", kW2},
       {"@~2", kW1Text, " @nop", "nnnn oooo pppp"}},
      {"nothing after a signature delimiter is joined",
       {kW1, "> -- ", kW1, kW2},
       {"@~2", kW1Text, "-- ", kW1Text, "nnnn oooo pppp"}},
      {"Japanese lines meet without a blank",
       {"> 明日の会議は十時からです。資料は前日までに共有フォルダに置いてください。",
        "> 会議室は三階の大会議室です。"},
       {"@~2",
        "明日の会議は十時からです。資料は前日までに共有フォルダに置いてください。会議室は三階の大会"
        "議室です。"}},
      {"Latin after Japanese gets a blank",
       {"> 明日の会議は十時からです。資料は前日までに共有フォルダに置いてください。",
        "> Room 301."},
       {"@~2",
        "明日の会議は十時からです。資料は前日までに共有フォルダに置いてください。 Room 301."}},
  };
  for (const Received& c : cases) {
    for (const bool utf8 : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (utf8 ? " (UTF-8)" : " (Shift_JIS)"));
      EXPECT_EQ(Pri(c.mail, utf8, true), Encode(c.out, utf8));
    }
  }
}

// Shift_JIS blocks are joined by a loop of their own, which reads widths
// as bytes; the UTF-8 one measures columns. On text whose characters take
// as many bytes in code page 932 as they have columns (ASCII, kana, kanji,
// full-width signs, half-width katakana), both give the same lines. Mails
// of many kinds of lines are made at random, with a fixed seed, around the
// widths where lines join or not.
TEST(ReflowTest, ShiftJisJoinsAsUtf8Does) {
  const std::vector<std::string> words = {
      "a",   "of",   "the",    "mail",   "formatter", "Supercalifragilistic", "x.", "end!",
      "why?", "漢字", "かな",   "カタカナ", "。",        "、",                    "．", "！",
      "？",  "ｱｲｳ", "会議室", "資料",   "・",        "※",                     "①", "■",
      "＝",  "-",    "--",     "1.",     "(2)",       "* ",                    "\t", "  "};
  const std::vector<std::string> starts = {"",   "",  "",   "",   "",      "- ", "* ", "+ ",
                                           "1. ", "12) ", "(3) ", "・", "①",   "--", "-- ",
                                           "  ", "    ", "\t", " \t", "----", "＝＝＝", "- - -"};
  const std::vector<std::string> separators = {"-", "=", "*", "~", "＝", "－", "- ", "■"};
  std::mt19937 random(20251220);
  const auto pick = [&random](const std::vector<std::string>& from) -> const std::string& {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
  };
  const auto chance = [&random](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  for (int mail_number = 0; mail_number < 300; ++mail_number) {
    std::vector<std::string> mail;
    // Mostly one width for the lines of a block, as a mail client wraps.
    const int width = std::uniform_int_distribution<int>(30, 76)(random);
    const int lines = std::uniform_int_distribution<int>(2, 24)(random);
    std::string marks = chance(70) ? (chance(70) ? "> " : ">") : "";
    for (int i = 0; i < lines; ++i) {
      if (chance(8)) marks = chance(50) ? ">> " : (chance(50) ? "> " : ">");
      if (chance(6)) {
        mail.push_back(chance(50) ? "" : marks);
        continue;
      }
      std::string line = chance(25) ? pick(starts) : "";
      const int target = chance(75) ? width : std::uniform_int_distribution<int>(1, width)(random);
      // A separator as wide as the other lines, or words.
      const std::string repeated = chance(6) ? pick(separators) : "";
      while (static_cast<int>(testing::Sjis(line).size()) < target) {
        if (!repeated.empty()) {
          line += repeated;
          continue;
        }
        if (!line.empty() && chance(60)) line += chance(85) ? " " : "";
        line += pick(words);
      }
      if (chance(12)) line += pick({" ", "\t", " \t", "  "});
      mail.push_back(marks + line);
    }
    SCOPED_TRACE(testing::JoinCrLf(mail));
    EXPECT_EQ(Pri(mail, /*utf8=*/false, true), Encode(Pri(mail, /*utf8=*/true, true), false));
  }
}

// The pri run's output of `mail` with Reflow on, read and written through
// buffers of `buffer` bytes.
std::vector<std::string> PriBuffered(const std::vector<std::string>& mail, bool utf8,
                                     size_t buffer) {
  testing::EngineFixture f;
  f.engine.utf8 = f.engine.ambiguousWide = utf8;
  f.engine.layout.Reflow = true;
  f.engine.textBufferSize = buffer;
  EXPECT_TRUE(f.RunPri(testing::JoinCrLf(Encode(mail, utf8))).ok());
  return f.Lines("TEST.OUT");
}

// Paragraphs whose joined text is written piece by piece: what the pieces
// make together is what the post run reads.
TEST(ReflowTest, JoinedParagraphsComeOutWhole) {
  const std::string kText = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll";
  const std::string kLong(70, 'x');
  // A block far longer than the room first made for it.
  std::vector<std::string> many;
  std::string joined;
  for (int i = 0; i < 400; ++i) {
    many.push_back("> " + kText);
    joined += (i == 0 ? "" : " ") + kText;
  }
  // A block longer than a block is ever held: handed on in parts, each
  // joined on its own. A held line is its text and the quotation's blank.
  const size_t held_lines = Reflower::kMaxHeldBytes / (kText.size() + 1);
  std::vector<std::string> huge;
  std::string first_part, second_part;
  for (size_t i = 0; i < held_lines + 1000; ++i) {
    huge.push_back("> " + kText);
    std::string& part = i < held_lines ? first_part : second_part;
    part += (part.empty() ? "" : " ") + kText;
  }
  const Received cases[] = {
      {"a block longer than is held: two paragraphs", huge, {"@~2", first_part, second_part}},
      {"joined, it would be a directive line: one blank in front",
       {"> @incl(" + kText, "> mmmm)"},
       {"@~2", " @incl(" + kText + " mmmm)"}},
      {"joined, it begins with @ but is no directive line",
       {"> @nop " + kText, "> mmmm"},
       {"@~2", "@nop " + kText + " mmmm"}},
      {"a line of blanks alone reads as an empty line: no paragraph goes over it",
       {">     " + kText + " mmmm", ">   ", "> " + kLong, "> nnnn"},
       {"@~2", "    " + kText + " mmmm", "   ", kLong + " nnnn"}},
      {"a block longer than any buffer", many, {"@~2", joined}},
  };
  for (const Received& c : cases) {
    for (const bool utf8 : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (utf8 ? " (UTF-8)" : " (Shift_JIS)"));
      EXPECT_EQ(Pri(c.mail, utf8, true), Encode(c.out, utf8));
    }
  }
}

// A held line is copied by moves that depend on its length: every length
// up to past the longest of the usual moves comes out byte for byte, on its
// own, after another line and with a line joined to it, with and without
// the quotation's blank.
TEST(ReflowTest, HeldLinesOfEveryLengthComeOutWhole) {
  // No two neighbouring bytes alike, no blank, no list item nor separator.
  const auto text = [](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return s;
  };
  for (const bool utf8 : {false, true}) {
    for (const std::string mark : {"> ", ">"}) {
      std::vector<std::string> mail, out;
      for (size_t n = 1; n <= 130; ++n) {
        // On its own, then joined to a line as wide as a machine wraps.
        mail.insert(mail.end(), {mark + text(n), ">", mark + kW1Text, mark + text(n), ">"});
        out.insert(out.end(), {"@~2", text(n), "", "@~2", kW1Text + " " + text(n), ""});
      }
      SCOPED_TRACE("marks \"" + mark + (utf8 ? "\" (UTF-8)" : "\" (Shift_JIS)"));
      EXPECT_EQ(Pri(mail, utf8, true), out);
    }
  }
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// In UTF-8 the longest line is measured in columns, not bytes: a line of
// kana is twice as wide as it has characters, a letter with a combining
// accent one column.
TEST(ReflowTest, Utf8WidthsAreColumns) {
  const std::string kKana19 = "ab " + Repeat("か", 19);  // 41 columns
  const std::string kKana18 = "ab " + Repeat("か", 18);  // 39 columns, 57 bytes
  const std::string kAccent40 = Repeat("e\u0301", 40);  // 40 columns, 120 bytes
  const std::string kAccent39 = Repeat("e\u0301", 39);
  const std::string kFire38 = Repeat("\u2764\u200d\U0001F525", 38);  // 38 columns
  const Received cases[] = {
      {"kana: 39 columns were not wrapped by a machine",
       {"> " + kKana18, "> き"},
       {"@~2", kKana18, "き"}},
      {"kana: 41 columns were", {"> " + kKana19, "> き"}, {"@~2", kKana19 + "き"}},
      {"kana wider than the wrap", {"> " + Repeat("あい", 13), "> " + Repeat("うえ", 5)},
       {"@~2", Repeat("あい", 13) + Repeat("うえ", 5)}},
      {"combining accents: 39 columns", {"> " + kAccent39, "> x"}, {"@~2", kAccent39, "x"}},
      {"combining accents: 40 columns", {"> " + kAccent40, "> x"}, {"@~2", kAccent40 + " x"}},
      // A character of three bytes that a joiner binds to what follows is
      // no cluster of its own: the pictograph joined to it goes with it,
      // one column for the pair.
      {"joined pictographs: 39 columns",
       {"> " + kFire38 + "a", "> x"},
       {"@~2", kFire38 + "a", "x"}},
      {"joined pictographs: 40 columns",
       {"> " + kFire38 + "ab", "> x"},
       {"@~2", kFire38 + "ab x"}},
      // A kana and the voicing mark after it are one character: four of
      // them make a separator.
      {"a separator of kana with combining marks",
       {"> " + kW1Text, "> " + Repeat("か\u3099", 4)},
       {"@~2", kW1Text, Repeat("か\u3099", 4)}},
      // Ambiguous characters among kanji, wide here (the fixture's setting).
      {"ambiguous circles: 40 columns", {"> " + Repeat("○字", 10), "> x"},
       {"@~2", Repeat("○字", 10) + " x"}},
  };
  for (const Received& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Pri(c.mail, /*utf8=*/true, true), c.out);
  }
}

// Lines longer than the reader's and the writer's buffers are held and
// joined like any other.
TEST(ReflowTest, LinesLongerThanTheBuffers) {
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "Shift_JIS");
    for (const size_t buffer : {size_t{5}, size_t{64}}) {
      EXPECT_EQ(PriBuffered({kW1, kW2, ">", ">@nop", kW1}, utf8, buffer),
                Encode({"@~2", kW1Text + " nnnn oooo pppp", "", "@~2", " @nop", kW1Text}, utf8));
    }
  }
}

// Every output line ends as the output is told to end its lines, whether
// it was joined, held alone, passed through or put together because it
// begins with '@'; going by the input, that is the first line's end, or LF
// when the buffer does not hold the whole first line.
TEST(ReflowTest, LinesEndAsTheOutputIsTold) {
  const std::string kAt = "> @mention " + kW1Text;
  const std::vector<std::string> mail = {kW1, kW2, ">", "> Thanks,", ">@nop", kAt, kW2, "plain"};
  const std::vector<std::string> out = {
      "@~2",    kW1Text + " nnnn oooo pppp", "", "@~2", "Thanks,", " @nop",
      "@mention " + kW1Text + " nnnn oooo pppp", "@~1", "plain"};
  const struct {
    const char* what;
    LineEnds line_end;
    const char* input_end;
    size_t buffer;
    const char* output_end;
  } cases[] = {
      {"CR LF whatever the mail", LineEnds::kCrLf, "\n", kDefaultTextBufferSize, "\r\n"},
      {"LF whatever the mail", LineEnds::kLf, "\r\n", kDefaultTextBufferSize, "\n"},
      {"the mail's CR LF", LineEnds::kInput, "\r\n", kDefaultTextBufferSize, "\r\n"},
      {"the mail's LF", LineEnds::kInput, "\n", kDefaultTextBufferSize, "\n"},
      {"a first line longer than the buffer", LineEnds::kInput, "\r\n", 8, "\n"},
  };
  for (const auto& c : cases) {
    for (const bool utf8 : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (utf8 ? ", UTF-8" : ", Shift_JIS"));
      std::string input;
      for (const std::string& l : Encode(mail, utf8)) input += l + c.input_end;
      std::string expected;
      for (const std::string& l : Encode(out, utf8)) expected += l + c.output_end;
      testing::EngineFixture f;
      f.engine.utf8 = f.engine.ambiguousWide = utf8;
      f.engine.layout.Reflow = true;
      f.engine.lineEnd = c.line_end;
      f.engine.textBufferSize = c.buffer;
      ASSERT_TRUE(f.RunPri(input).ok());
      EXPECT_EQ(f.fs.Get("TEST.OUT"), expected);
    }
  }
}

TEST(ReflowTest, OffKeepsEveryReceivedLine) {
  for (const bool utf8 : {false, true}) {
    EXPECT_EQ(Pri({kW1, kW2, ">@nop"}, utf8, false),
              Encode({"@~2", " " + kW1Text, " nnnn oooo pppp", " @nop"}, utf8));
  }
}

// The pri run's output, formatted by the post run at width 71: the quoted
// paragraph is wrapped evenly instead of into long and very short lines.
TEST(ReflowTest, TheReplyQuotesParagraphsEvenly) {
  const std::vector<std::string> mail = {
      "> I tried the new version of the formatter on the mail of last week, and the",
      "> quoted text reads as paragraphs again, even at depth two. Thank you for the",
      "> fix, and for the report that came with it.",
  };
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "Shift_JIS");
    for (const bool reflow : {false, true}) {
      testing::EngineFixture f;
      f.engine.utf8 = utf8;
      f.engine.layout.Reflow = reflow;
      iniT ini = testing::DefaultSettings();
      ini.rpa = 5;
      ini.rpm = 20;
      f.UseSettings(ini);
      ASSERT_TRUE(f.RunPri(testing::JoinCrLf(mail)).ok());
      ASSERT_TRUE(f.RunPost(f.fs.Get("TEST.OUT")).ok());
      const std::vector<std::string> reply = f.Lines("TEST.TXT");
      if (reflow) {
        EXPECT_EQ(reply, (std::vector<std::string>{
                             ">>I tried the new version of the formatter on the mail of last week,",
                             ">>and the quoted text reads as paragraphs again, even at depth two.",
                             ">>Thank you for the fix, and for the report that came with it."}));
      } else {
        // Each received line is a paragraph: a long and a very short line.
        EXPECT_EQ(reply,
                  (std::vector<std::string>{
                      ">> I tried the new version of the formatter on the mail of last week,",
                      ">>and the",
                      ">> quoted text reads as paragraphs again, even at depth two. Thank you",
                      ">>for the", ">> fix, and for the report that came with it."}));
      }
    }
  }
}

}  // namespace
}  // namespace quillox
