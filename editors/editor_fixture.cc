/*
 * Gives each editor test its own directory tree under /tmp and runs commands in it through the
 * system's shell. SetUp creates the tree and sets the paths that Shell relies on; TearDown deletes
 * everything.
 */
#include "editors/editor_fixture.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

namespace quillox::testing {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds \' and opens
  // it again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string StringLiteral(std::string_view text) {
  std::string literal = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') literal += '\\';
    literal += c;
  }
  return literal + "\"";
}

bool HaveProgram(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

void EditorTest::SetUp() {
  // A writable array, because mkdtemp replaces the six X in place.
  char tmpl[] = "/tmp/quillox-editors-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  root_ = tmpl;
  dir_ = root_ / "草稿 dir";
  fs::create_directory(dir_);
  fs::create_directory(root_ / "home");
  ini_ = (dir_ / "test.ini").string();
  WriteBytes(ini_, "[Position]\r\nReturn1=10\r\nReturnRimA=4\r\nReturnRimM=10\r\n");
}

void EditorTest::TearDown() { fs::remove_all(root_); }

int EditorTest::Shell(const std::string& command) {
  // `command` goes in unquoted, as shell text; the assignments before it hold for its first
  // program only. Each run overwrites editor.log.
  const std::string line = "cd " + ShellQuote(dir_.string()) + " && HOME=" +
                           ShellQuote((root_ / "home").string()) + " LC_ALL=C.UTF-8 " + command +
                           " </dev/null >" + ShellQuote((root_ / "editor.log").string()) + " 2>&1";
  const int rc = std::system(line.c_str());
  // A shell ended by a signal gives -1, which no exit status can equal.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace quillox::testing
