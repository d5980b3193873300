// A draft directory for the editor tests, with a blank and Japanese in its
// name, a settings file, and the editors run in it.
#ifndef QUILLOX_EDITORS_EDITOR_FIXTURE_H_
#define QUILLOX_EDITORS_EDITOR_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace quillox::testing {

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
// `text` quoted for the shell.
std::string ShellQuote(std::string_view text);
// `text` as a Vim or Emacs Lisp string literal ("..." with \ and " escaped).
std::string StringLiteral(std::string_view text);
bool HaveProgram(const char* name);

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs a shell command in dir_ with a UTF-8 locale, HOME in the test
  // directory and no terminal; returns its exit status.
  int Shell(const std::string& command);

  std::filesystem::path root_;  // the temporary directory
  std::filesystem::path dir_;   // "草稿 dir" inside it: the drafts
  // test.ini in dir_: wrap at 10 columns, a tolerance of 4 above and 10
  // below, so that only an overlong line is reported.
  std::string ini_;
};

}  // namespace quillox::testing

#endif  // QUILLOX_EDITORS_EDITOR_FIXTURE_H_
