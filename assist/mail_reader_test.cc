/*
 * Checks the way from a mail's bytes to address, title and body, first through the small steps
 * (splitting lines, stripping an address prefix, judging an address, joining a handle to the
 * title), then with whole mails in memory and on disk. Three outcomes are kept apart: an empty
 * result when no header line holds a plausible address, MailRangeError when lines are missing, and
 * MailFileError when the file cannot be read or is too large. Mail text is compared as bytes, and
 * Sjis() turns the UTF-8 literals into Shift_JIS where that encoding is meant.
 */
#include "assist/mail_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assist/test_util.h"
#include "testing/disk_files.h"

namespace crvl {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::Sjis;
using testing::WriteBytes;
using Lines = std::vector<std::string>;

ReadingOptions NoHandle() { return ReadingOptions{}; }

// `pos` counts columns from 1, and 0 puts the name directly behind the title. The name has to be
// in the title's encoding, as the two end up in one string.
ReadingOptions Handle(std::string name, int32_t pos) {
  ReadingOptions o;
  o.UseHandle = true;
  o.HandleName = std::move(name);
  o.HandlePos = pos;
  return o;
}

// CR LF, a lone LF and a lone CR each end one line, and an end that closes the input opens no
// further line. LF followed by CR is therefore two ends with an empty line between them.
TEST(SplitMailLinesTest, LineEndsOfEveryKind) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  // The NUL case states its lengths, 5 and 3, because a std::string made from a bare literal would
  // stop at the NUL.
  const std::vector<Case> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\r\n", {""}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitMailLines(c.bytes), c.lines) << "input: " << c.bytes;
  }
}

// The prefix is matched in any case, with spaces allowed before the colon and dropped after the
// prefix. Without its colon, or with a space inside the word, it is no prefix and the line comes
// back whole; trailing spaces and a second prefix stay too.
TEST(ExtractAddressTest, StripsOnePrefixAndNothingElse) {
  struct Case {
    std::string line, address;
  };
  const std::vector<Case> cases = {
      {"mailto:x@y.z", "x@y.z"},
      {"MAILTO:  x@y.z", "x@y.z"},
      {"MailTo :x@y.z", "x@y.z"},
      {"mailto :  x@y.z", "x@y.z"},
      {"TO:INET#x@y.z", "x@y.z"},
      {"to:inet# x@y.z?subject=a", "x@y.z?subject=a"},
      {"<x@y.z>", "<x@y.z>"},
      {"mailto", "mailto"},
      {"mailto:", ""},
      {"mailto:mailto:x@y.z", "mailto:x@y.z"},
      {"mail to:x@y.z", "mail to:x@y.z"},
      {"x@y.z ", "x@y.z "},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtractAddress(c.line), c.address) << c.line;
}

// The last dot has to come after the first at sign: in "x.y@z" the dot is at column 2 and the at
// sign at column 4, so it fails. The space test looks behind the prefix, but the column 1 tests do
// not, which is why "mailto:@y.z" passes.
TEST(IsMailAddressTest, TheTestsInTheirOrder) {
  struct Case {
    std::string line;
    bool plausible;
  };
  const std::vector<Case> cases = {
      {"x@y", false},            // no dot
      {"x.y", false},            // no at sign
      {".x@y.z", false},         // dot in column 1
      {"@x.y", false},           // at sign in column 1
      {"x@y.z.", false},         // dot last
      {"x@y.z@", false},         // at sign last
      {"x.y@z", false},          // last dot before the first at sign
      {"x @y.z", false},         // space
      {"mailto:x @y.z", false},  // space behind the prefix
      {"mailto: x@y.z", true},   // the space goes with the prefix
      {"mailto:@y.z", true},     // nothing needed before "@" behind a prefix
      {"MAILTO :  x@y.z", true},
      {"to:inet#x@y.z", true},
      {"x@y.z", true},
      {"a.b@c.d", true},
      {"x@@y.z", true},  // one at sign too many is not looked at
      {"", false},
      {"Meeting", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsMailAddress(c.line), c.plausible) << c.line;
}

TEST(IsMailAddressTest, LooksAtBytesSoATrailByteCanBeTheAtSign) {
  // "ァ" is 83 40 in code page 932: its trail byte is "@".
  const std::string a = Sjis("ァ");
  // Without this byte the next check would prove nothing about trail bytes.
  ASSERT_EQ(a[1], '@');
  EXPECT_TRUE(IsMailAddress("x" + a + "y.z"));
  // A Shift_JIS trail byte is never below 0x40, so this text cannot contain the byte of a dot.
  EXPECT_FALSE(IsMailAddress(Sjis("件名です")));
}

// The title gets the HandlePos - 1 columns before the handle. At 10 that is 9 columns, so "Hi" is
// followed by 7 spaces, and the twelve digits are cut to nine. Position 0 neither pads nor cuts,
// while a negative one leaves nothing of the title.
TEST(AppendHandleTest, PadsToTheColumnOrCutsTheTitle) {
  struct Case {
    std::string title;
    ReadingOptions options;
    std::string expected;
  };
  const std::string hi9 = "Hi" + std::string(7, ' ');
  const std::vector<Case> cases = {
      {"Hi", NoHandle(), "Hi"},
      {"Hi", Handle("abc", 0), "Hiabc"},
      {"Hi", Handle("abc", 10), hi9 + "abc"},
      {"Hi", Handle("abc", 3), "Hiabc"},  // exactly behind the title
      {"Hi", Handle("abc", 2), "Habc"},   // cut to HandlePos - 1
      {"Hi", Handle("abc", 1), "abc"},    // nothing of the title
      {"Hi", Handle("abc", -5), "abc"},
      {"123456789012", Handle("abc", 10), "123456789abc"},
      {"Hi", Handle("", 5), "Hi  "},
      {"", Handle("abc", 4), "   abc"},
      // The filler is 80 spaces, so a far column ends after them.
      {"Hi", Handle("abc", 200), "Hi" + std::string(80, ' ') + "abc"},
      {"Hi", Handle("abc", 83), "Hi" + std::string(80, ' ') + "abc"},
      {"Hi", Handle("abc", 82), "Hi" + std::string(79, ' ') + "abc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AppendHandle(c.title, c.options), c.expected)
        << c.title << " at " << c.options.HandlePos;
  }
}

// 20 columns of title and 44 spaces fill columns 1 to 64; find() counts from 0, so column 65 is
// offset 64.
TEST(AppendHandleTest, DefaultColumnPutsTheHandleAtColumn65) {
  const std::string title(20, 't');
  const std::string handle = Sjis("ハンドル");
  const std::string result = AppendHandle(title, Handle(handle, 65));
  EXPECT_EQ(result, title + std::string(44, ' ') + handle);
  EXPECT_EQ(result.find(handle), 64u);
}

// The cut keeps whole characters in either encoding and pads what a
// dropped character leaves, so the handle still starts at its column.
TEST(AppendHandleTest, CutsAndPadsAtWholeCharacters) {
  struct Case {
    const char* title;  // UTF-8
    int32_t pos;
    const char* expected;  // UTF-8
  };
  // The kana cases tell bytes from columns: "aｱ" takes two columns in both encodings, but two
  // bytes in Shift_JIS and four in UTF-8. At position 4 three columns are free, 見 would need the
  // third and a fourth, and one space fills the gap.
  const Case cases[] = {
      {"見積書の件", 4, "見 ひろし"},     // 積 would end at column 4
      {"見積書の件", 5, "見積ひろし"},    // exactly two characters
      {"見積書の件", 2, " ひろし"},       // not even 見 fits
      {"見積書の件", 12, "見積書の件 ひろし"},
      {"aｱ見b", 3, "aｱひろし"},          // a half-width kana is one column
      {"aｱ見b", 4, "aｱ ひろし"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " at " + std::to_string(c.pos));
    // Shift_JIS: bytes are columns.
    EXPECT_EQ(AppendHandle(Sjis(c.title), Handle(Sjis("ひろし"), c.pos)), Sjis(c.expected));
    // UTF-8: a wide character is two columns, as in Shift_JIS.
    EXPECT_EQ(AppendHandle(c.title, Handle("ひろし", c.pos), true), c.expected);
  }
}

TEST(AppendHandleTest, DamagedUtf8CountsOneColumnPerByte) {
  // E8 A6 lacks its third byte, so E8 and A6 count one column each. Two columns are free, which
  // keeps "a" and E8. The literal is split because "b" would otherwise be read as part of the hex
  // escape.
  EXPECT_EQ(AppendHandle("a\xE8\xA6" "b", Handle("x", 3), true), "a\xE8x");
  EXPECT_EQ(AppendHandle("\xE8\xA6\x8B", Handle("x", 2), true), " x");  // 見 needs 2 columns
}

// A line of spaces would count as text, and empty lines after the first text line stay. The vector
// is changed in place.
TEST(SkipLeadingEmptyLinesTest, StopsAtTheFirstLineWithAnyByte) {
  Lines lines = {"", "", "  body", "", "end"};
  SkipLeadingEmptyLines(lines);
  EXPECT_EQ(lines, (Lines{"  body", "", "end"}));
  Lines untouched = {"x", ""};
  SkipLeadingEmptyLines(untouched);
  EXPECT_EQ(untouched, (Lines{"x", ""}));
}

// An empty body and one of empty lines only are treated alike. TFMain::ProcessMailFile makes this
// call before it touches the view or the clipboard, so the exception leaves both as they were.
TEST(SkipLeadingEmptyLinesTest, NoBodyLineIsARangeError) {
  // Each list is copied, since the elements of a braced list are const and the function changes
  // its argument.
  for (Lines lines : {Lines{}, Lines{""}, Lines{"", "", ""}}) {
    EXPECT_THROW(SkipLeadingEmptyLines(lines), MailRangeError);
  }
}

// One mail for ReadMailText: `file` is the content, not a path, and the last three fields are the
// expected parts.
struct ReadCase {
  std::string name;
  std::string file;
  ReadingOptions options;
  std::string address, title;
  Lines body;
};

TEST(ReadMailTextTest, HeaderForms) {
  ReadingOptions fixed2;
  fixed2.FixAdress = true;
  fixed2.AdressLine = 2;
  ReadingOptions fixed1;
  fixed1.FixAdress = true;
  ReadingOptions fixed_odd = fixed1;
  // Neither 1 nor 2, which has to act as 1; TFMain::FormCreate applies the same rule to the stored
  // setting.
  fixed_odd.AdressLine = 7;
  const std::vector<ReadCase> cases = {
      {"one-line form",
       "mailto:x@y.z?subject=Hello\r\n  second  \r\nbody\r\n",
       NoHandle(),
       "x@y.z",
       "Hello",
       {"second", "body"}},
      {"one-line form, upper case mark",
       "x@y.z?SUBJECT=Hi there\r\n\r\n",
       NoHandle(),
       "x@y.z",
       "Hi there",
       {""}},
      {"one-line form wins over fixed",
       "Topic?subject=A\r\nx@y.z\r\n",
       fixed2,
       "Topic",
       "A",
       {"x@y.z"}},
      {"one-line form, empty subject",
       "mailto:x@y.z?subject=\r\nb\r\n",
       NoHandle(),
       "x@y.z",
       "",
       {"b"}},
      {"one-line form takes the first mark",
       "a@b.c?subject=x?subject=y\r\nb\r\n",
       NoHandle(),
       "a@b.c",
       "x?subject=y",
       {"b"}},
      {"one-line form without plausibility",
       "nothing?subject=S\r\nb",
       NoHandle(),
       "nothing",
       "S",
       {"b"}},
      {"prefix with space before colon",
       "MAILTO :  x@y.z\r\nMeeting\r\nbody\r\n",
       NoHandle(),
       "x@y.z",
       "Meeting",
       {"body"}},
      {"address on line 2",
       "Meeting\r\nto:inet#x@y.z\r\nbody",
       NoHandle(),
       "x@y.z",
       "Meeting",
       {"body"}},
      {"both plausible: line 1", "x@y.z\r\ny@z.x\r\n", NoHandle(), "x@y.z", "y@z.x", {}},
      {"fixed line 2, no test",
       "Hello\r\nsome words\r\nbody\r\n",
       fixed2,
       "some words",
       "Hello",
       {"body"}},
      {"fixed line 1, no test", "just text\r\nTitle\r\n", fixed1, "just text", "Title", {}},
      {"fixed, odd line counts as 1", "A\r\nB\r\n", fixed_odd, "A", "B", {}},
      {"header lines trimmed, body kept",
       " \tx@y.z \r\n\tSubject: Hi \r\n  body  \r\n",
       NoHandle(),
       "x@y.z",
       "Subject: Hi",
       {"  body  "}},
      {"handle into the title",
       "x@y.z\r\nHi\r\nbody",
       Handle("abc", 10),
       "x@y.z",
       "Hi       abc",
       {"body"}},
      {"handle behind a one-line subject",
       "x@y.z?subject=Hi\r\nbody",
       Handle("abc", 0),
       "x@y.z",
       "Hiabc",
       {"body"}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<MailParts> parts = ReadMailText(c.file, c.options);
    // ASSERT leaves the test here, because the lines below dereference the optional.
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->Address, c.address);
    EXPECT_EQ(parts->Title, c.title);
    EXPECT_EQ(parts->Body, c.body);
  }
}

TEST(ReadMailTextTest, NoPlausibleAddressIsAFailureWithoutResult) {
  for (const std::string file :
       {"Meeting\r\nHello\r\nbody\r\n", "x@y\r\n.x@y.z\r\n", "x y@z.w\r\nTitle\r\n"}) {
    EXPECT_FALSE(ReadMailText(file, NoHandle()).has_value()) << file;
  }
}

// Even the one-line form, whose first line already holds address and subject, needs a second line.
// A closing CR LF does not supply one.
TEST(ReadMailTextTest, FewerThanTwoLinesIsARangeError) {
  for (const std::string file :
       {"", "mailto:x@y.z?subject=Hi", "mailto:x@y.z?subject=Hi\r\n", "x@y.z\r\n"}) {
    EXPECT_THROW(ReadMailText(file, NoHandle()), MailRangeError) << file;
  }
}

// ReadMailText leaves the empty lines in the body; dropping them is a second step for the caller.
// The indentation of the first text line survives both.
TEST(ReadMailTextTest, BodyWithLeadingEmptyLinesThenSkipped) {
  std::optional<MailParts> parts =
      ReadMailText("x@y.z\r\nTitle\r\n\r\n\r\n  body\r\nnext\r\n", NoHandle());
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->Body, (Lines{"", "", "  body", "next"}));
  SkipLeadingEmptyLines(parts->Body);
  EXPECT_EQ(parts->Body, (Lines{"  body", "next"}));
}

// 表 and 予 end in 0x5C, the ASCII backslash, so any handling of escapes or separators by byte would
// change the body.
TEST(ReadMailTextTest, JapaneseTitleAndBodyPassAsBytes) {
  const std::string title = Sjis("会議のお知らせ");
  const std::string body = Sjis("表示と予定");  // trail bytes 0x5C and friends
  const std::optional<MailParts> parts =
      ReadMailText("to:inet#x@y.z\r\n" + title + "\r\n" + body + "\r\n", NoHandle());
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->Title, title);
  EXPECT_EQ(parts->Body, (Lines{body}));
}

// Twelve directory names of 55 or 56 UTF-8 bytes and a file name of 82 make a path of more than
// 750 bytes, while each single name stays below the usual limit of 255.
TEST(ReadMailFileTest, ReadsARealFileInADeepJapaneseDirectory) {
  ScratchDir dir;
  fs::path deep = dir.path();
  for (int i = 0; i < 12; ++i) deep /= "日本語のとても長いディレクトリ名その" + std::to_string(i);
  fs::create_directories(deep);
  const fs::path file = deep / (std::string(60, 'x') + "返信の下書き.txt");
  WriteBytes(file, "mailto:x@y.z?subject=Hi\r\n\r\nbody\r\n");
  const std::optional<MailParts> parts = ReadMailFile(file, NoHandle());
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->Address, "x@y.z");
  EXPECT_EQ(parts->Body, (Lines{"", "body"}));
}

TEST(ReadMailFileTest, FilesThatCannotBeReadAreFileErrorsNamingThem) {
  ScratchDir dir;
  const fs::path missing = dir.path() / "missing.txt";
  const fs::path dangling = dir.path() / "dangling.txt";
  fs::create_symlink(missing, dangling);
  const fs::path fifo = dir.path() / "fifo.txt";
  // A plain blocking open of a FIFO waits for a writer, and none comes here, so a reader doing
  // that would hang instead of failing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path directory = dir.path() / "dir.txt";
  fs::create_directory(directory);
  for (const fs::path& p : {missing, dangling, fifo, directory}) {
    // EXPECT_THROW cannot look at the message, which has to contain the path.
    try {
      ReadMailFile(p, NoHandle());
      ADD_FAILURE() << "read " << p;
    } catch (const MailFileError& e) {
      EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << e.what();
    }
  }
}

TEST(ReadMailFileTest, UnreadableFileIsAFileError) {
  quillox::testing::TempDir dir;  // open to the ordinary user
  const fs::path file = dir.path() / "secret.txt";
  WriteBytes(file, "x@y.z\r\nT\r\nb\r\n");
  // No read bit is left for anyone. Root is not held by mode bits, so the read below runs as an
  // ordinary user or the test is skipped.
  fs::permissions(file, fs::perms::owner_write);
  quillox::testing::AsOrdinaryUser user;
  if (!user.ok()) GTEST_SKIP() << "cannot act as an ordinary user here";
  EXPECT_THROW(ReadMailFile(file, NoHandle()), MailFileError);
}

// The file itself reads well, so the error is the one for missing lines and not MailFileError.
TEST(ReadMailFileTest, OneLineFileIsARangeError) {
  ScratchDir dir;
  const fs::path file = dir.path() / "one.txt";
  WriteBytes(file, "mailto:x@y.z?subject=Hi\r\n");
  EXPECT_THROW(ReadMailFile(file, NoHandle()), MailRangeError);
}

}  // namespace
}  // namespace crvl

namespace crvl {
namespace {

TEST(ReadMailFileTest, AMailAtTheSizeLimitIsReadAndOneByteMoreIsRefused) {
  ScratchDir dir;
  const std::string head = "x@y.z\r\nTitle\r\n";
  const std::filesystem::path at_limit = dir.path() / "limit.txt";
  // The limit counts the whole file: 14 bytes of header and the rest as one body line without a
  // line end.
  testing::WriteBytes(at_limit, head + std::string(kMaxMailFileBytes - head.size(), 'a'));
  const std::optional<MailParts> parts = ReadMailFile(at_limit, ReadingOptions());
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->Body.size(), 1u);
  EXPECT_EQ(parts->Body[0].size(), kMaxMailFileBytes - head.size());
  const std::filesystem::path over = dir.path() / "over.txt";
  testing::WriteBytes(over, head + std::string(kMaxMailFileBytes - head.size() + 1, 'a'));
  try {
    ReadMailFile(over, ReadingOptions());
    ADD_FAILURE() << "read";
  } catch (const MailFileError& e) {
    // The message has to give the limit in readable form as well as the path.
    EXPECT_NE(std::string(e.what()).find("32 MiB"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(over.string()), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace crvl
