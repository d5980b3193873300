#include "engine/prohibited.h"

#include <gtest/gtest.h>

#include <string>

#include "base/dbcs.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::Sjis;

// The list's tables must answer exactly as a CharPos search of the list does.
TEST(ProhibitedListTest, AgreesWithCharPos) {
  const std::string lists[] = {
      "",
      Sjis("、。」"),
      Sjis("ソ表") + "ab",  // trail bytes 0x5C
      "\x82\x61"
      "b",                 // Ｂ then b: "ab" appears only across a character
      Sjis("ー") + " \t",  // ー is 81 5B: "[" is its trail byte
      "x\x83",             // a lead byte alone at the end
  };
  const std::string tokens[] = {
      "",         "a",
      "b",        "ab",
      "abc",      " ",
      "\t",       "\\",
      "[",        "\x5C\x95",
      "\x83",     "\x95",
      Sjis("、"), Sjis("。"),
      Sjis("」"), Sjis("「"),
      Sjis("ソ"), Sjis("表"),
      Sjis("ー"), "\x82\x61",
      "\x61\x62", std::string("\0", 1),
  };
  for (const std::string& list : lists) {
    ProhibitedList p;
    p.Assign(list);
    EXPECT_EQ(p.text(), list);
    for (const std::string& tok : tokens) {
      if (tok.empty()) continue;  // the reader never returns an empty token
      SCOPED_TRACE("token of " + std::to_string(tok.size()) + " bytes in list of " +
                   std::to_string(list.size()) + " bytes");
      EXPECT_EQ(p.Contains(tok), CharPos(tok, list) > 0);
    }
  }
}

TEST(ProhibitedListTest, Examples) {
  ProhibitedList head;
  head.Assign(Sjis("、。」") + " ");
  EXPECT_TRUE(head.Contains(Sjis("。")));
  EXPECT_TRUE(head.Contains(" "));
  EXPECT_FALSE(head.Contains(Sjis("「")));
  EXPECT_FALSE(head.Contains("\x41"));  // trail byte of 、 (81 41) is "A"
  EXPECT_FALSE(head.Contains("A"));
  EXPECT_FALSE(head.Contains(std::string("\0", 1)));  // the end marker

  ProhibitedList empty;
  empty.Assign("");
  EXPECT_FALSE(empty.Contains("a"));
  EXPECT_FALSE(empty.Contains(Sjis("。")));

  // Reassigning forgets the old characters.
  head.Assign(Sjis("「"));
  EXPECT_FALSE(head.Contains(Sjis("。")));
  EXPECT_TRUE(head.Contains(Sjis("「")));
}

}  // namespace
}  // namespace quillox
