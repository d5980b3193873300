#include "cli/terminal_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace quillox {
namespace {

// What the host wrote to its stream, for a terminal of `charset`.
class TerminalHostTest : public ::testing::Test {
 protected:
  std::string Written(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string out;
    for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
    return out;
  }
};

TEST_F(TerminalHostTest, ConvertsEveryKindOfTextToTheTerminalsEncoding) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  TerminalHost host(f, "EUC-JP", "quillox-cli");
  host.AppendReport("A.MPP     1 : \x82\xa0");  // あ in Shift_JIS
  host.Warn(
      "\x82\xa2"
      "x.mpp");  // い, then a name: held back for its reason
  host.FlushWarning("why");
  host.SetJob("/tmp/x");
  host.ErrorNative(host.Own("\xe3\x81\x86"));  // う in UTF-8
  EXPECT_EQ(Written(f),
            "quillox-cli: A.MPP     1 : \xa4\xa2\n"
            "quillox-cli: \xa4\xa4x.mpp (why)\n"
            "quillox-cli: /tmp/x: \xa4\xa6\n");
  std::fclose(f);
}

TEST_F(TerminalHostTest, ShowsDamagedTextInsteadOfDroppingIt) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  TerminalHost host(f, "UTF-8", "quillox-cli");
  host.AppendReport("BAD\x82 NAME");  // a lead byte without its second byte
  host.Flush();
  EXPECT_EQ(Written(f), "quillox-cli: BAD? NAME\n");
  EXPECT_FALSE(host.reported());
  host.ShowReport();
  EXPECT_TRUE(host.reported());
  std::fclose(f);
}

// Report lines are held back and written many at a time, but never after
// a text written later, never into the next job, and never lost.
TEST_F(TerminalHostTest, HeldReportLinesKeepTheirOrderWithEverythingElse) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    TerminalHost host(f, "UTF-8", "quillox-cli");
    host.SetJob("a.mpp");
    host.AppendReport("A.MPP     1 : one");
    host.AppendReport("A.MPP     2 : two");
    EXPECT_EQ(Written(f), "") << "a report line was written alone";
    host.ErrorNative("own text");
    host.AppendReport("A.MPP     3 : three");
    host.SetJob("b.mpp");
    host.AppendReport("B.MPP     1 : four");
    EXPECT_EQ(Written(f),
              "quillox-cli: a.mpp: A.MPP     1 : one\n"
              "quillox-cli: a.mpp: A.MPP     2 : two\n"
              "quillox-cli: a.mpp: own text\n"
              "quillox-cli: a.mpp: A.MPP     3 : three\n");
  }  // the host's end writes what it holds
  EXPECT_EQ(Written(f).substr(Written(f).rfind("quillox-cli: b.mpp")),
            "quillox-cli: b.mpp: B.MPP     1 : four\n");
  std::fclose(f);
}

// Many lines go out in batches as the job goes on, not only at its end.
TEST_F(TerminalHostTest, ManyReportLinesGoOutWhileTheJobRuns) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  TerminalHost host(f, "UTF-8", "quillox-cli");
  std::string all;
  for (int i = 0; i < 2000; ++i) {
    const std::string line = "A.MPP " + std::to_string(i) + " : (warning) line too long";
    host.AppendReport(line);
    all += "quillox-cli: " + line + "\n";
  }
  const std::string before_flush = Written(f);
  EXPECT_GT(before_flush.size(), all.size() / 2);
  EXPECT_EQ(all.compare(0, before_flush.size(), before_flush), 0);
  host.Flush();
  EXPECT_EQ(Written(f), all);
  std::fclose(f);
}

}  // namespace
}  // namespace quillox
