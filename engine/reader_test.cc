/*
 * Checks how a buffered line is cut into tokens and how lines are brought into that buffer. Each
 * token is written as bracketed text, and the brackets of a line are joined into one string, so a
 * test compares a whole line with one expected literal. The helper that walks the line also checks
 * positions as it goes, so every case tests the reader's movement as well as its tokens. The last
 * test reads from an in-memory file through the engine and sends each line through the same
 * helper.
 */
#include "engine/reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "testing/memory_file_system.h"
#include "testing/recording_host.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::Sjis;

// One token as text: printable ASCII as it is, anything else as hex bytes,
// e.g. [83 5C][20][@sep("-)",3)].
std::string DumpToken(std::string_view token) {
  bool printable = true;
  // A blank (0x20) counts as unprintable, so it shows as [20]. One such byte turns the whole token
  // to hex: "@nop" with a tab gives [40 6E 6F 70 09].
  for (unsigned char b : token) printable = printable && b > 0x20 && b < 0x7F;
  std::string out = "[";
  if (printable) {
    out.append(token);
  } else {
    for (size_t i = 0; i < token.size(); ++i) {
      // Room for a separating blank, two hex digits and the closing zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%s%02X", i == 0 ? "" : " ",
                    static_cast<unsigned char>(token[i]));
      out += hex;
    }
  }
  return out + "]";
}

// Reads every token of the line buffer `buf` (bytes, then a zero byte) and
// dumps them. Checks on the way that the tokens cover the line without gap
// and that the reader stops on the zero byte and stays there.
std::string DumpLine(const std::string& buf) {
  std::string dump;
  size_t pos = 1;
  size_t expected_pos = 1;
  // The bound ends the test even if the reader stops advancing.
  for (int guard = 0; guard < 10000; ++guard) {
    const std::string_view tok = ReadToken(buf.c_str(), pos);
    if (IsEndMarker(tok)) break;
    EXPECT_FALSE(tok.empty());
    // Compares addresses, not text: the token must be a view into `buf` that starts where the one
    // before ended.
    EXPECT_EQ(tok.data(), buf.c_str() + expected_pos - 1) << "tokens leave a gap";
    expected_pos += tok.size();
    EXPECT_EQ(pos, expected_pos);
    dump += DumpToken(tok);
  }
  const size_t end = pos;
  EXPECT_TRUE(AtEndMarker(buf.c_str(), pos));
  // The view built from c_str() stops at the first zero byte, so for "ab", zero, "cd" the reader
  // must stop at position 3.
  EXPECT_EQ(end, std::string_view(buf.c_str()).size() + 1);
  for (int again = 0; again < 2; ++again) {
    const std::string_view tok = ReadToken(buf.c_str(), pos);
    EXPECT_TRUE(IsEndMarker(tok));
    // The length is given because a view made from the bare literal would be empty.
    EXPECT_EQ(tok, std::string_view("\0", 1));
    EXPECT_EQ(pos, end) << "the end marker moved the reader";
  }
  return dump;
}

std::string Buffer(std::string_view line) {
  std::string buf(line);
  buf.push_back('\0');
  return buf;
}

// In the closing quote row, the list opens at the parenthesis, the quoted b)c is skipped whole,
// and the parenthesis after d ends the token, leaving e as a word.
TEST(ReadTokenTest, Tokens) {
  const struct {
    const char* what;
    std::string line;
    std::string dump;
  } cases[] = {
      {"empty line", "", ""},
      {"words and punctuation", "abc-def,ghi.", "[abc][-][def,ghi.]"},
      {"number with separators", "1,000.5 e.g.", "[1,000.5][20][e.g.]"},
      {"a word never begins with a comma or full stop", ",ab .5", "[,][ab][20][.][5]"},
      {"three double-byte characters", Sjis("日本語"), "[93 FA][96 7B][8C EA]"},
      {"trail byte 0x5C, then a blank", Sjis("ソ") + " x", "[83 5C][20][x]"},
      {"half-width katakana is one byte", Sjis("ｱｲ"), "[B1][B2]"},
      {"tab is an ordinary byte", "\ta\t", "[09][a][09]"},
      {"word ends at a double-byte character", "ab" + Sjis("ア") + "c", "[ab][83 41][c]"},
      {"lead byte alone at the end", "ab\x83", "[ab][83]"},
      {"a directive token anywhere in a line", "ab@cd.ef gh", "[ab][@cd.ef][20][gh]"},
      {"quoted parenthesis does not end the list", "@sep(\"-)\",3)", "[@sep(\"-)\",3)]"},
      {"double-byte character before a directive", Sjis("ソ") + " @sep(\"-)\",3)",
       "[83 5C][20][@sep(\"-)\",3)]"},
      {"list ends at the first closing parenthesis", "@sep(a)b)", "[@sep(a)][b][)]"},
      {"quoted comma and parenthesis", "@f(\",\",\"(\") x", "[@f(\",\",\"(\")][20][x]"},
      {"closing quote is an ordinary byte", "@f(a\"b)c\"d)e", "[@f(a\"b)c\"d)][e]"},
      {"unclosed list", "@incl(file.txt", "[@incl(file.txt]"},
      {"unclosed quote", "@sep(\"ab)", "[@sep(\"ab)]"},
      {"@nop and a tab is one token", "@nop\t", "[40 6E 6F 70 09]"},
      {"@nop and a blank", "@nop ", "[@nop][20]"},
      {"directive word ends at a lead byte", "@abc" + Sjis("ソ"), "[@abc][83 5C]"},
      {"quote outside a list is ordinary", "@a\"b c\"", "[@a\"b][20][c][\"]"},
      {"@ alone", "@", "[@]"},
      {"@ and an open parenthesis", "@(", "[@(]"},
      {"double-byte character in the list", "@sep(" + Sjis("ソ") + ")",
       "[40 73 65 70 28 83 5C 29]"},
      {"lead byte alone at the end of a list", "@f(\x83", "[40 66 28 83]"},
      {"@~ with a number", "@~12", "[@~12]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DumpLine(Buffer(c.line)), c.dump);
  }
}

TEST(ReadTokenTest, ZeroByteEndsTheLine) {
  // The explicit length keeps the bytes after the zero in the string.
  std::string buf("ab\0cd", 5);
  buf.push_back('\0');
  EXPECT_EQ(DumpLine(buf), "[ab]");
  // A lead byte followed by the zero byte is one byte; the reader does not
  // step over the zero.
  std::string lead("\x83\0x", 3);
  lead.push_back('\0');
  EXPECT_EQ(DumpLine(lead), "[83]");
}

TEST(ReadTokenTest, FromAPositionInsideTheLine) {
  const std::string buf = Buffer("ab cd");
  // Positions are 1-based: 4 is the c, and 6 is the zero byte after five characters.
  size_t pos = 4;
  EXPECT_EQ(ReadToken(buf.c_str(), pos), "cd");
  EXPECT_EQ(pos, 6u);
  pos = 2;  // in the middle of a word: the word's rest
  EXPECT_EQ(ReadToken(buf.c_str(), pos), "b");
}

class ReadPhysicalLineTest : public ::testing::Test {
 protected:
  void Open(std::string_view content) {
    fs_.Put("in", content);
    engine_.inFile.Attach(testing::OpenInput(fs_, "in"), "in", 3);
  }
  testing::MemoryFileSystem fs_;
  testing::RecordingHost host_;
  // Declared last because it is constructed from the two members above, which must exist first and
  // outlive it.
  Engine engine_{host_, fs_};
};

TEST_F(ReadPhysicalLineTest, FillsTheBufferAndCountsLines) {
  // Covers CR LF endings, an empty line and a last line without an ending. A CR left in the buffer
  // would show as [0D].
  Open("a longer line\r\nab\r\n\r\nlast");
  PostRunState state;
  std::vector<std::string> dumps;
  // The end is tested before each read because ReadPhysicalLine requires a file that is not at its
  // end.
  while (!engine_.inFile.AtEnd()) {
    ReadPhysicalLine(engine_, state);
    // Stops the test here, since back() on an empty string is undefined.
    ASSERT_FALSE(engine_.lineBuf.empty());
    EXPECT_EQ(engine_.lineBuf.back(), '\0');
    dumps.push_back(DumpLine(engine_.lineBuf));
  }
  // The shorter line after the longer one is read without the bytes left
  // behind by it.
  const std::vector<std::string> expected = {"[a][20][longer][20][line]", "[ab]", "", "[last]"};
  EXPECT_EQ(dumps, expected);
  EXPECT_EQ(state.inLine, 4);
  EXPECT_TRUE(engine_.inFile.Close().ok());
}

}  // namespace
}  // namespace quillox
