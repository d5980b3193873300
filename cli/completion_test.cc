// The bash completion of quillox-cli, run by a real bash.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/quillox_ini.h"
#include "testing/disk_files.h"

namespace quillox {
namespace {

namespace fs = std::filesystem;

// Single-quoted for the shell.
std::string Quoted(const std::string& word) {
  // A quote inside the word closes the string, adds an escaped quote and opens it again, so it's
  // becomes 'it'\''s'. Other bytes, spaces and UTF-8 among them, pass unchanged.
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The completions bash offers for the command line `words` (the last word
// being completed), in `dir`.
std::set<std::string> Complete(const std::vector<std::string>& words, const fs::path& dir) {
  // `words` must not be empty, since COMP_CWORD is its size less one: {"quillox-cli", "--enc"}
  // gives 1, the index of "--enc".
  std::string array;
  for (const std::string& w : words) array += " " + Quoted(w);
  // The cd comes first so that file names are completed from `dir`; a relative script path would
  // then no longer resolve. The && chain makes a failing step show up in the exit status checked
  // below.
  const std::string script = "cd " + Quoted(dir.string()) + " && source " +
                             Quoted(QUILLOX_COMPLETION_SCRIPT) + " && COMP_WORDS=(" + array +
                             ") && COMP_CWORD=" + std::to_string(words.size() - 1) +
                             " && _quillox_cli 2>/dev/null && printf '%s\\n' \"${COMPREPLY[@]}\"";
  // The script is quoted a second time because popen hands the command to sh, which must pass it
  // to bash as one argument.
  const std::string command = "bash --norc --noprofile -c " + Quoted(script);
  std::set<std::string> offered;
  FILE* out = ::popen(command.c_str(), "r");
  if (out == nullptr) return offered;
  std::string line;
  // `c` is an int so that EOF stays distinct from every byte value. With an empty COMPREPLY printf
  // still prints one blank line, which is skipped here, so no completions yields an empty set.
  for (int c; (c = std::fgetc(out)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
    } else if (!line.empty()) {
      offered.insert(line);
      line.clear();
    }
  }
  EXPECT_EQ(::pclose(out), 0) << command;
  return offered;
}

TEST(CompletionTest, OffersOptionsValuesAndFiles) {
  testing::TempDir dir;
  // The names cover non-ASCII text, a space and an upper-case extension.
  for (const char* name : {"返事.mpp", "a b.MPP", "received.txt", "my.ini"}) {
    testing::WriteBytes(dir.path() / name, "");
  }
  fs::create_directory(dir.path() / "下書き");
  struct Case {
    std::vector<std::string> words;
    std::set<std::string> expected;
  };
  // After --post only "-" is offered, although files exist. In the last case "Return1=60" has
  // already used up --set, so the empty word completes to files and the directory again.
  const std::vector<Case> cases = {
      {{"quillox-cli", "--enc"}, {"--encoding"}},
      {{"quillox-cli", "--p"}, {"--pri", "--post"}},
      {{"quillox-cli", "--encoding", ""}, {"shift_jis", "utf-8"}},
      {{"quillox-cli", "--encoding", "u"}, {"utf-8"}},
      {{"quillox-cli", "--ambiguous-width", ""}, {"1", "2"}},
      {{"quillox-cli", "--line-end", ""}, {"crlf", "lf", "input"}},
      {{"quillox-cli", "--post", ""}, {"-"}},
      {{"quillox-cli", "--set", "Ret"}, {"Return1=", "Return2=", "ReturnRimA=", "ReturnRimM="}},
      {{"quillox-cli", "--name", ""}, {}},
      {{"quillox-cli", "--ini", "m"}, {"my.ini"}},
      {{"quillox-cli", "返"}, {"返事.mpp"}},
      {{"quillox-cli", "--set", "Return1=60", ""},
       {"返事.mpp", "a b.MPP", "received.txt", "my.ini", "下書き"}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& w : c.words) shown += w + " ";
    EXPECT_EQ(Complete(c.words, dir.path()), c.expected) << shown;
  }
}

// Every option that --help lists, and no other.
TEST(CompletionTest, OffersEveryOptionOfTheProgram) {
  testing::TempDir dir;
  const std::string command = std::string("'") + QUILLOX_CLI_PATH + "' --help";
  FILE* out = ::popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string help;
  for (int c; (c = std::fgetc(out)) != EOF;) help += static_cast<char>(c);
  ASSERT_EQ(::pclose(out), 0);
  std::set<std::string> options;
  // A match stops at the first character that is neither a lower-case letter nor a hyphen, so
  // "--encoding=utf-8" would yield "--encoding".
  const std::regex option("--[a-z][a-z-]*");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator();
       ++it) {
    options.insert(it->str());
  }
  // The help lists each option; its examples name options only.
  ASSERT_GT(options.count("--ini"), 0u) << help;
  // Comparing whole sets fails both for a missing option and for one the help doesn't mention.
  EXPECT_EQ(Complete({"quillox-cli", "--"}, dir.path()), options) << help;
}

TEST(CompletionTest, SetOffersEveryKeyOfTheSettingsFile) {
  testing::TempDir dir;
  std::set<std::string> keys;
  // Keys are offered with the "=" attached, ready for the value.
  for (const IniKey& key : QuilloxIniKeys()) keys.insert(std::string(key.name) + "=");
  EXPECT_EQ(Complete({"quillox-cli", "--set", ""}, dir.path()), keys);
}

}  // namespace
}  // namespace quillox
