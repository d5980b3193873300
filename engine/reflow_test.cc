// Re-flowing received mail in the pri run (Reflow=1), in both encodings.
#include <gtest/gtest.h>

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
  const Received cases[] = {
      {"kana: 39 columns were not wrapped by a machine",
       {"> " + kKana18, "> き"},
       {"@~2", kKana18, "き"}},
      {"kana: 41 columns were", {"> " + kKana19, "> き"}, {"@~2", kKana19 + "き"}},
      {"kana wider than the wrap", {"> " + Repeat("あい", 13), "> " + Repeat("うえ", 5)},
       {"@~2", Repeat("あい", 13) + Repeat("うえ", 5)}},
      {"combining accents: 39 columns", {"> " + kAccent39, "> x"}, {"@~2", kAccent39, "x"}},
      {"combining accents: 40 columns", {"> " + kAccent40, "> x"}, {"@~2", kAccent40 + " x"}},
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
