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
  EXPECT_EQ(Written(f), "quillox-cli: BAD? NAME\n");
  EXPECT_FALSE(host.reported());
  host.ShowReport();
  EXPECT_TRUE(host.reported());
  std::fclose(f);
}

}  // namespace
}  // namespace quillox
