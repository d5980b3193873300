#include "engine/stru2/call_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::Sjis;

struct ParseCase {
  std::string text;
  char quote;
  std::string name;
  std::vector<std::string> args;
  std::string rest;
};

void ExpectParse(const ParseCase& c) {
  SCOPED_TRACE("call text: " + c.text);
  ProcString pc;
  InitProcString(pc);
  std::string rest = "left over";
  ParseCall(c.text, c.quote, pc, rest);
  EXPECT_EQ(pc.name, c.name);
  EXPECT_EQ(pc.args, c.args);
  EXPECT_EQ(rest, c.rest);
  ASSERT_EQ(ArgCount(pc), static_cast<int32_t>(c.args.size()));
  for (int32_t i = 1; i <= ArgCount(pc); ++i) EXPECT_EQ(GetArg(pc, i), c.args[i - 1]);
  FreeProcString(pc);
}

TEST(ParseCallTest, SplitsNameArgumentsAndRest) {
  const ParseCase cases[] = {
      {"@sep()", '"', "@sep", {""}, ""},
      {"@sep(,)", '"', "@sep", {"", ""}, ""},
      {"@sep(,,,)", '"', "@sep", {"", "", "", ""}, ""},
      {"@sep(a", '"', "@sep", {"a"}, ""},
      {"@sep(a,", '"', "@sep", {"a", ""}, ""},
      {"@sep(=,Chapter 1,c,60)", '"', "@sep", {"=", "Chapter 1", "c", "60"}, ""},
      {"@SeP(X)", '"', "@SeP", {"X"}, ""},
      // Blanks stay part of the arguments.
      {"@x( a , b )", '"', "@x", {" a ", " b "}, ""},
      {"@x(a)tail", '"', "@x", {"a"}, "tail"},
      {"@x(a))", '"', "@x", {"a"}, ")"},
      {"(a)", '"', "", {"a"}, ""},
      // An apostrophe is no quote for a parse with the double quote.
      {"@x('a,b')", '"', "@x", {"'a", "b'"}, ""},
      // Duplicates are kept, in order.
      {"@x(b,a,b)", '"', "@x", {"b", "a", "b"}, ""},
  };
  for (const ParseCase& c : cases) ExpectParse(c);
}

TEST(ParseCallTest, QuotedSections) {
  const ParseCase cases[] = {
      {"@setv(refs,\"a,b\")", '"', "@setv", {"refs", "\"a,b\""}, ""},
      // "say ""hi""" : the doubled quotes become one each, the last closes.
      {"@x(a,\"say \"\"hi\"\"\")", '"', "@x", {"a", "\"say \"hi\"\""}, ""},
      // A quoted section may begin inside an argument and keeps its quotes.
      {"@x(a\"b,c\"d)", '"', "@x", {"a\"b,c\"d"}, ""},
      {"@x(\"a)b\")c", '"', "@x", {"\"a)b\""}, "c"},
      {"@x(\"(\",\")\")", '"', "@x", {"\"(\"", "\")\""}, ""},
      {"@x(\"\")", '"', "@x", {"\"\""}, ""},
      {"@x(\"\"\"\")", '"', "@x", {"\"\"\""}, ""},
      // A section never closed runs to the end and takes ")" and ",".
      {"@x(\"a,b)c", '"', "@x", {"\"a,b)c"}, ""},
      {"@x(a\"", '"', "@x", {"a\""}, ""},
      {"@x(\"", '"', "@x", {"\""}, ""},
      // The apostrophe as the parse's quote character.
      {"@x('a,b',c)", '\'', "@x", {"'a,b'", "c"}, ""},
  };
  for (const ParseCase& c : cases) ExpectParse(c);
}

TEST(ParseCallTest, DoubleByteCharactersAreWhole) {
  // ポ is 83 7C: its second byte has the value of "|". With "|" as the
  // quote character, that byte must neither open nor close a section.
  const std::string po = Sjis("ポ");
  ASSERT_EQ(po, "\x83\x7C");
  const ParseCase cases[] = {
      {"@x(" + po + ",b)", '|', "@x", {po, "b"}, ""},
      {"@x(|" + po + ",|,b)", '|', "@x", {"|" + po + ",|", "b"}, ""},
      {"@x(" + Sjis("表題") + ")", '"', "@x", {Sjis("表題")}, ""},
      // A lead byte as the last byte of the text stands alone.
      {"@x(a\x81", '"', "@x", {"a\x81"}, ""},
      {"@x(\"\x81", '"', "@x", {"\"\x81"}, ""},
  };
  for (const ParseCase& c : cases) ExpectParse(c);
}

TEST(ParseCallTest, TextWithoutParenthesisIsAllName) {
  ExpectParse({"@sep", '"', "@sep", {}, ""});
  ExpectParse({"", '"', "", {}, ""});
}

TEST(ParseCallTest, EarlierContentIsDropped) {
  ProcString pc;
  InitProcString(pc);
  std::string rest;
  ParseCall("@a(1,2,3)tail", '"', pc, rest);
  ASSERT_EQ(ArgCount(pc), 3);
  ParseCall("@b(x)", '"', pc, rest);
  EXPECT_EQ(pc.name, "@b");
  EXPECT_EQ(pc.args, std::vector<std::string>{"x"});
  EXPECT_EQ(rest, "");
  FreeProcString(pc);
  EXPECT_EQ(ArgCount(pc), 0);
  InitProcString(pc);
  ParseCall("@c()", '"', pc, rest);
  EXPECT_EQ(ArgCount(pc), 1);
  FreeProcString(pc);
}

TEST(StripQuotesTest, RemovesOnlyTheOuterPair) {
  struct Case {
    std::string text;
    char quote;
    std::string result;
  };
  const Case cases[] = {
      {"\"a,b\"", '"', "a,b"},
      {"\"\"", '"', ""},
      {"\"", '"', "\""},  // one quote alone
      {"", '"', ""},
      {"'x\"", '"', "'x\""},  // apostrophe ... double quote
      {"'x\"", '\'', "'x\""},
      {"'a'", '"', "'a'"},
      {"'a'", '\'', "a"},
      {"\"a\"\"b\"", '"', "a\"\"b"},  // doubled quotes inside stay
      {"\"say \"hi\"\"", '"', "say \"hi\""},
      {"\"a", '"', "\"a"},
      {"a\"", '"', "a\""},
      {"ab", '"', "ab"},
      {"\" x \"", '"', " x "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text: " + c.text + " quote: " + std::string(1, c.quote));
    EXPECT_EQ(StripQuotes(c.text, c.quote), c.result);
  }
}

}  // namespace
}  // namespace quillox
