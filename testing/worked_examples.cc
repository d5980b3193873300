/*
 * Supplies test data for line wrapping: a table of rows, each with an input text, the settings and
 * starting state it needs, and the output lines and messages expected from it. The helpers turn a
 * row's compact fields into what a wrapper call takes, so a caller picks a row, builds its
 * settings and run state, and compares the results, looking up the wording of each expected
 * message. The rows stay in UTF-8; only the two prohibited lists are converted here, so a
 * Shift_JIS caller has to convert the input and the expected lines itself. Settings and state are
 * returned by value, which lets a test change them without touching the shared constant table.
 */
#include "testing/worked_examples.h"

#include "engine/message_texts.h"
#include "testing/engine_fixture.h"
#include "testing/sjis.h"

namespace quillox::testing {

// `utf8` has to match the encoding of the line being wrapped, because the lists are matched
// against its characters: 「 is three bytes in UTF-8 but two in Shift_JIS.
iniT ExampleIni(const Changes& c, bool utf8) {
  // The fixture settings come first because `Changes` covers just part of `iniT`; whatever is not
  // assigned below, such as the quotation mark, keeps the fixture's value.
  iniT ini = WorkedExampleSettings();
  // These assignments are unconditional, so the defaults in `Changes` win over the fixture too: a
  // row with {.rp = 10} runs with rp 10, rpa 3 and rpm 6, whatever the fixture holds for them.
  ini.rp = c.rp;
  ini.rpa = c.rpa;
  ini.rpm = c.rpm;
  // Both list pointers must be non-null, and for Shift_JIS they may hold only characters of code
  // page 932, since `Sjis` aborts the test program on others.
  ini.rs = utf8 ? std::string(c.rs) : Sjis(c.rs);
  ini.re = utf8 ? std::string(c.re) : Sjis(c.re);
  // Passed on unclamped: the rows with tabs 0 and -3 expect the wrapper itself to turn such a tab
  // into one blank.
  ini.tabs = c.tabs;
  ini.inds = c.inds;
  return ini;
}

// `in_line` is a separate argument because the rows hold no input line number; fields not set here
// keep the defaults of `PostRunState`.
PostRunState ExampleState(const StateOf& c, int32_t in_line) {
  PostRunState s;
  s.inLine = in_line;
  s.level = c.level;
  s.quoteDepth = c.quote;
  // Zero is a real item number, so the test is >= 0: the row with number 0 and quote 1 expects the
  // message about quoting and a number together.
  if (c.number >= 0) {
    s.numPending = true;
    // The number is stored under the level assigned above, so level has to be set first: {.level =
    // 1, .number = 3} puts 3 into numStack[1]. The index is not checked, so a row's level must lie
    // within `numStack`.
    s.numStack[s.level] = c.number;
  }
  s.outLine = c.written;
  return s;
}

// The switch has no default, so a compiler that checks enum switches can point out a new
// enumerator without a case.
const char* ExampleMessageText(ExampleMessage m) {
  switch (m) {
    case ExampleMessage::kTooLong:
      return texts::kLineTooLong;
    case ExampleMessage::kTooShort:
      return texts::kLineTooShort;
    // Leaves the switch for the final return, which gives the function a value on every path.
    case ExampleMessage::kQuoteAndNumber:
      break;
  }
  return texts::kQuoteAndNumber;
}

// The table is built on the first call and later calls return the same object, so references to
// rows stay valid until the program exits. Rows keep `what` and the lists as plain pointers, which
// therefore have to point to string literals or other static storage.
const std::vector<WorkedExample>& WorkedExamples() {
  using M = ExampleMessage;
  const std::pair<M, int32_t> long1{M::kTooLong, 1}, short1{M::kTooShort, 1};
  // Three rows wrap this sentence to show what becomes of the blank after "fox", which ends at
  // column 19. At rp 20 the blank fits and is trimmed; at rp 19 it starts the next line, unless
  // `rs` contains a blank, in which case it hangs and is trimmed.
  const std::string fox = "The quick brown fox jumps over the lazy dog again.";
  // With rp 10 (rpa 3, rpm 6) a line is too long from 13 columns on and
  // too short up to 4.
  // clang-format off
  static const std::vector<WorkedExample> examples = {
      // The worked examples: rp 20, rpa 3, rpm 6, rs 、。」, re 「.
      {"closing bracket hangs", {}, {},
       "彼は「今日は雨です。」と言った。あしたは晴れ。",
       {{"彼は「今日は雨です。」", 22}, {"と言った。あしたは晴", 20}, {"れ。", 4}}, {}},
      {"ASCII words", {}, {}, fox,
       {{"The quick brown fox", 19}, {"jumps over the lazy", 19}, {"dog again.", 10}}, {}},
      {"a blank that does not fit starts the next line", {.rp = 19}, {}, fox,
       {{"The quick brown fox", 19}, {" jumps over the", 15}, {"lazy dog again.", 15}}, {}},
      {"a blank in rs hangs and is trimmed", {.rp = 19, .rs = "、。」 "}, {}, fox,
       {{"The quick brown fox", 19}, {"jumps over the lazy", 19}, {"dog again.", 10}}, {}},
      {"the last token is added", {}, {}, "aaaa bbbb cccc dddd e",
       {{"aaaa bbbb cccc dddd e", 21}}, {}},
      {"the last token makes the line too long", {}, {}, "aaaa bbbb cccc dddd eeee",
       {{"aaaa bbbb cccc dddd eeee", 24}}, {long1}},
      {"the held bracket moves on", {}, {}, "aaaa bbbb cccc ddd「eeee」",
       {{"aaaa bbbb cccc ddd", 18}, {"「eeee」", 8}}, {}},
      {"a word longer than the line", {}, {}, "abcdefghijklmnopqrstuvwxyz and more",
       {{"", 0}, {"abcdefghijklmnopqrstuvwxyz", 26}, {" and more", 9}},
       {short1, {M::kTooLong, 2}}},
      {"tabs", {}, {}, "x\ty\tz", {{"x   y   z", 9}}, {}},
      {"item number at level 1", {}, {.level = 1, .number = 3},
       "one two three four five six seven",
       {{"     3. one two", 15}, {"        three four", 18}, {"        five six seven", 22}}, {}},
      {"quoted twice", {}, {.quote = 2}, "one two three four five six seven",
       {{">>one two three four", 20}, {">> five six seven", 17}}, {}},
      {"empty line, quoted", {}, {.quote = 1}, "", {{">", 1}}, {}},
      {"empty line after @n", {}, {.number = 1}, "", {{" 1.", 3}}, {}},

      // Edge cases.
      {"a token that exactly reaches rp stays", {.rp = 10}, {}, "aaaa bbbbb c",
       {{"aaaa bbbbb", 10}, {" c", 2}}, {}},
      {"one byte more moves it; a short line at rp - rpm", {.rp = 10}, {}, "aaaa bbbbbb c",
       {{"aaaa", 4}, {"bbbbbb c", 8}}, {short1}},
      {"one byte above rp - rpm is not short", {.rp = 10}, {}, "aaaaa bbbbbb c",
       {{"aaaaa", 5}, {"bbbbbb c", 8}}, {}},
      {"the last short line of a paragraph is not reported", {.rp = 10}, {}, "a",
       {{"a", 1}}, {}},
      {"rpa 0: a line of exactly rp is too long", {.rp = 10, .rpa = 0}, {}, "aaaaa bbbb cc",
       {{"aaaaa bbbb", 10}, {" cc", 3}}, {long1}},
      {"rpa 0 at rp 20", {.rpa = 0}, {}, "aaaa bbbb cccc ddddd",
       {{"aaaa bbbb cccc ddddd", 20}}, {long1}},
      {"rpa 1: a line of exactly rp is fine", {.rp = 10, .rpa = 1}, {}, "aaaaa bbbb cc",
       {{"aaaaa bbbb", 10}, {" cc", 3}}, {}},
      {"one byte more moves on", {}, {}, "aaaa bbbb cccc ddddd x",
       {{"aaaa bbbb cccc ddddd", 20}, {" x", 2}}, {}},
      {"held characters before the end of the input line stay", {}, {}, "aaaa「「",
       {{"aaaa「「", 8}}, {}},
      {"an end-prohibited character at the end stays", {}, {}, "abc「",
       {{"abc「", 5}}, {}},
      {"several head-prohibited characters hang", {.rpa = 10}, {},
       "aaaa bbbb cccc dddd。」ee ff", {{"aaaa bbbb cccc dddd。」", 23}, {"ee ff", 5}}, {}},
      {"several characters hang past rp + rpa", {}, {}, "aaaa bbbb cccc ddddd。」 yy",
       {{"aaaa bbbb cccc ddddd。」", 24}, {" yy", 3}}, {long1}},
      {"no hanging while characters are held", {.rp = 10}, {}, "aaaaaaaa「」b c",
       {{"aaaaaaaa", 8}, {"「」b c", 7}}, {}},
      {"no hanging while tokens are held, at rp 20", {}, {}, "aaaa bbbb cccc ddd「。x y",
       {{"aaaa bbbb cccc ddd", 18}, {"「。x y", 7}}, {}},
      {"hanging without held characters", {.rp = 10}, {}, "aaaaaaaaa」b c",
       {{"aaaaaaaaa」", 11}, {"b c", 3}}, {}},
      {"a carried tab is not expanded", {.rp = 5, .rpm = 1}, {}, "aaaaa\tb",
       {{"aaaaa", 5}, {"\tb", 2}}, {}},
      {"a carried tab at rp 20", {}, {}, "aaaa bbbb cccc ddddd\tx",
       {{"aaaa bbbb cccc ddddd", 20}, {"\tx", 2}}, {}},
      {"a carried full-width space is not expanded", {.rp = 5, .rpm = 1}, {}, "aaaaa　b",
       {{"aaaaa", 5}, {"　b", 3}}, {}},
      {"a carried full-width space at rp 20", {}, {}, "aaaa bbbb cccc ddddd　x",
       {{"aaaa bbbb cccc ddddd", 20}, {"　x", 3}}, {}},
      {"a placed full-width space becomes two blanks", {}, {}, "a　b",
       {{"a  b", 4}}, {}},
      {"a full-width space among double-byte characters, nothing in re", {.re = ""}, {},
       "日　本　", {{"日  本", 6}}, {}},
      {"the last token is added unexpanded", {.rp = 5, .rpa = 10}, {}, "aaaaa　",
       {{"aaaaa　", 7}}, {}},
      {"the fill test counts a tab as one byte", {.rp = 6, .rpa = 10}, {}, "abcd\tef gh",
       {{"abcd", 4}, {"ef gh", 5}}, {}},
      {"a hanging tab is expanded where it hangs",
       {.rp = 4, .rpa = 10, .rpm = 1, .rs = "\t。"}, {}, "abcd\t。x y",
       {{"abcd    。", 10}, {"x y", 3}}, {}},
      {"rp below the prefix", {.rp = 2, .rpa = 100, .rpm = 0}, {.quote = 3},
       "aa bb cc", {{">>>", 3}, {">>>aa", 5}, {">>>", 3}, {">>>bb", 5}, {">>> cc", 6}}, {}},
      {"rp below the indentation", {.rp = 3}, {.level = 1}, "ab cd",
       {{"", 0}, {"    ab", 6}, {"     cd", 7}}, {{M::kTooLong, 2}, {M::kTooLong, 3}}},
      {"a first token longer than the room after the prefix", {}, {.quote = 1},
       "abcdefghijklmnopqrstuvwxyz and more",
       {{">", 1}, {">abcdefghijklmnopqrstuvwxyz", 27}, {"> and more", 10}},
       {short1, {M::kTooLong, 2}}},
      {"hanging characters before the end of the line count as carried",
       {.rp = 10, .rpa = 10, .rpm = -5}, {}, "aaaaaaaaa。",
       {{"aaaaaaaaa。", 11}}, {short1}},
      {"a line ended by its end is never short", {.rp = 10, .rpa = 10, .rpm = -5}, {},
       "aaaaaaaaa", {{"aaaaaaaaa", 9}}, {}},
      {"empty line", {}, {}, "", {{"", 0}}, {}},
      {"empty line at level 2 loses its blanks", {}, {.level = 2}, "",
       {{"", 0}}, {}},
      {"indentation on every line", {.rp = 12}, {.level = 1}, "aaa bbb ccc d",
       {{"    aaa bbb", 11}, {"    ccc d", 9}}, {}},
      {"quotation marks after the indentation", {.rp = 12}, {.level = 1, .quote = 1},
       "aaa bbb ccc d", {{"    >aaa bbb", 12}, {"    > ccc d", 11}}, {}},
      {"quoting and a number together", {},
       {.level = 1, .quote = 1, .number = 2, .written = 5}, "abc",
       {{"    abc", 7}}, {{M::kQuoteAndNumber, 5}}},
      {"quoting and a number at level 0", {}, {.quote = 1, .number = 0, .written = 4}, "ab",
       {{"ab", 2}}, {{M::kQuoteAndNumber, 4}}},
      {"a two-digit number", {}, {.number = 12}, "ab", {{"12. ab", 6}}, {}},
      {"a three-digit number is not cut", {}, {.number = 100}, "ab",
       {{"100. ab", 7}}, {}},
      {"tabs 0: a tab is one blank", {.tabs = 0}, {}, "a\tb", {{"a b", 3}}, {}},
      {"negative tabs: a tab is one blank", {.tabs = -3}, {}, "a\tb", {{"a b", 3}}, {}},
      {"numbers after output lines already written", {.rp = 10}, {.written = 41},
       "aaaa bbbbbb c", {{"aaaa", 4}, {"bbbbbb c", 8}}, {{M::kTooShort, 42}}},
  };
  // clang-format on
  return examples;
}

}  // namespace quillox::testing
