/*
 * Checks ParseCommandLine with a table of argument lists and the action and files expected for
 * each, then looks at the error message of an unknown option separately.
 */
#include "assist/command_line.h"

#include <gtest/gtest.h>

namespace crvl {
namespace {

using Action = CommandLine::Action;

TEST(ParseCommandLineTest, OptionsFilesAndTheEndOfOptions) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::vector<std::string> files;
  };
  // The rows with two options pin down precedence: the first of help and version wins, and a bad
  // option is not undone by a later --help.
  const Case cases[] = {
      {{}, Action::kRun, {}},
      {{"a.txt"}, Action::kRun, {"a.txt"}},
      {{"--help"}, Action::kHelp, {}},
      {{"-h"}, Action::kHelp, {}},
      {{"--version"}, Action::kVersion, {}},
      {{"-V"}, Action::kVersion, {}},
      {{"--version", "--help"}, Action::kVersion, {}},
      {{"a.txt", "--help"}, Action::kHelp, {"a.txt"}},
      // Qt's own options are file names or unknown options here, never Qt's.
      {{"-reverse"}, Action::kBadOption, {}},
      {{"--", "-reverse"}, Action::kRun, {"-reverse"}},
      {{"--", "--help", "--"}, Action::kRun, {"--help", "--"}},
      {{"./-reverse"}, Action::kRun, {"./-reverse"}},
      {{"-"}, Action::kRun, {"-"}},
      {{"--bogus", "--help"}, Action::kBadOption, {}},
      {{"-platform", "offscreen"}, Action::kBadOption, {"offscreen"}},
      {{"a.txt", "b.txt"}, Action::kRun, {"a.txt", "b.txt"}},
      {{"--hold-clipboard"}, Action::kHoldClipboard, {}},
      {{"--hold-clipboard", "a.txt"}, Action::kBadOption, {"a.txt"}},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The brackets keep argument borders visible in a failure, and an empty list shows as an empty
    // text.
    for (const std::string& a : c.args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action);
    // Files mean nothing beside a bad option, so the names listed in those rows are not compared.
    if (c.action != Action::kBadOption) {
      EXPECT_EQ(line.files, c.files);
    }
  }
}

TEST(ParseCommandLineTest, AnUnknownOptionIsNamedOnOneLine) {
  const CommandLine line = ParseCommandLine({"a.txt", "--frobnicate", "-x"});
  EXPECT_EQ(line.action, Action::kBadOption);
  // The first unknown option is the one named; the later "-x" must not replace it.
  EXPECT_NE(line.error.find("--frobnicate"), std::string::npos);
  EXPECT_EQ(line.error.find('\n'), std::string::npos);
  // rfind from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(line.error.rfind("crvl: ", 0), 0u);
}

}  // namespace
}  // namespace crvl
