// The README's editor recipes, read from the README itself and run in the
// real editors: the lines that load the plugin and the package, and the
// recipes without them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "editors/editor_fixture.h"
#include "testing/sjis.h"

namespace quillox::testing {
namespace {

std::vector<std::string> ReadmeLines() {
  std::istringstream in(ReadBytes(std::string(QUILLOX_SOURCE_DIR) + "/README.md"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The README's lines that contain `part`.
std::vector<std::string> LinesWith(const std::string& part) {
  std::vector<std::string> found;
  for (const std::string& line : ReadmeLines()) {
    if (line.find(part) != std::string::npos) found.push_back(line);
  }
  return found;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class ReadmeRecipeTest : public EditorTest {
 protected:
  // A recipe's command line as run here: the built program with the test's
  // settings, the messages in the test's directory. Both paths are ASCII:
  // a command line given with C-x RET c is encoded in that coding.
  std::string Local(std::string line) const {
    const std::string ini = (root_ / "test.ini").string();
    std::filesystem::copy_file(ini_, ini, std::filesystem::copy_options::skip_existing);
    line = Replace(line, "/tmp/quillox.err", (root_ / "quillox.err").string());
    line = Replace(line, "!quillox-cli ", "!" + std::string(QUILLOX_CLI_PATH) + " --ini " + ini + " ");
    return Replace(line, "| quillox-cli ",
                   "| " + std::string(QUILLOX_CLI_PATH) + " --ini " + ini + " ");
  }
  std::string Log() const { return ReadBytes(root_ / "editor.log"); }
};

TEST_F(ReadmeRecipeTest, TheLinesThatLoadThePluginAndThePackage) {
  const auto vim = LinesWith("set runtimepath^=~/src/quillox/editors/vim");
  const auto emacs = LinesWith("(add-to-list 'load-path \"~/src/quillox/editors/emacs\")");
  ASSERT_EQ(vim.size(), 1u);
  ASSERT_EQ(emacs.size(), 1u);
  const std::string source = QUILLOX_SOURCE_DIR;
  WriteBytes(dir_ / "a.mpp", "text\n");
  if (HaveProgram("vim")) {
    WriteBytes(root_ / "vimrc", "set nocompatible\n" + Replace(vim[0], "~/src/quillox", source) +
                                    "\nfiletype plugin on\n");
    EXPECT_EQ(Shell("vim -u " + ShellQuote((root_ / "vimrc").string()) +
                    " -i NONE -es -c 'call writefile([&filetype, exists(\":QuilloxFormat\")], "
                    "\"out.txt\")' -c 'q!' a.mpp"),
              0)
        << Log();
    EXPECT_EQ(ReadBytes(dir_ / "out.txt"), "quillox\n2\n");
  }
  if (HaveProgram("emacs")) {
    const std::string load = Replace(emacs[0], "~/src/quillox", source);
    EXPECT_EQ(Shell("emacs --batch -Q --eval " +
                    ShellQuote("(progn " + load +
                               " (require 'quillox) (find-file \"a.mpp\")"
                               " (princ (format \"%s %s\" major-mode"
                               " (key-binding (kbd \"C-c C-c\")))))")),
              0);
    EXPECT_EQ(Log(), "quillox-draft-mode quillox-format-buffer");
  }
}

// Vim's recipe without the plugin: a name with a blank and Japanese, a
// buffer of each encoding, and a refusal that gives the text back.
TEST_F(ReadmeRecipeTest, VimRecipe) {
  if (!HaveProgram("vim")) GTEST_SKIP() << "vim is not installed";
  std::vector<std::string> recipe;
  for (const std::string& line : ReadmeLines()) {
    if (line.rfind(":set errorformat=quillox-cli", 0) == 0 || line.rfind(":%!quillox-cli", 0) == 0 ||
        line.rfind(":cgetfile /tmp/quillox.err", 0) == 0) {
      recipe.push_back(Local(line.substr(1)));
    }
  }
  ASSERT_EQ(recipe.size(), 3u);
  ASSERT_EQ(LinesWith("line says `--encoding shift_jis`):").size(), 1u);
  const std::string draft = "メモ it's 下書き.mpp";
  const std::string overlong(20, 'y');
  const struct {
    const char* what;
    std::string bytes;
    std::string extra;  // more arguments for the filter
    std::string encoding;
    std::string expected;
    std::string quickfix;
  } cases[] = {
      {"UTF-8", "short\n" + overlong + "\n@~1\nあいうえおかきくけこ\n", "", "utf-8",
       "short\n" + overlong + "\n>あいうえ\n>おかきく\n>けこ\n",
       draft + ":2:行長が許容範囲を超えました\n"},
      {"Shift_JIS", Sjis("@~1\r\nあいうえおかきくけこ\r\n"), "", "shift_jis",
       Sjis(">あいうえ\r\n>おかきく\r\n>けこ\r\n"), ""},
      // The reason is a line of its own in the list.
      {"refused", "one\ntwo\n", "--set Refer= ", "utf-8", "one\ntwo\n",
       ":0:quillox-cli: 参照文字列に何も設定されていません。 (Refer)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir_ / draft, c.bytes);
    std::string script;
    for (const std::string& line : recipe) {
      script += Replace(Replace(line, "--post -", c.extra + "--post -"), "--encoding utf-8",
                        "--encoding " + c.encoding) +
                "\n";
    }
    script +=
        "call writefile(map(getqflist(), {_, e -> bufname(e.bufnr) . ':' . e.lnum . ':' . e.text}),"
        " 'qf.txt')\n"
        "wq\n";
    WriteBytes(root_ / "recipe.vim", script);
    ASSERT_EQ(Shell("vim -Nu NONE -i NONE -es --cmd 'set fileencodings=ucs-bom,utf-8,cp932' -S " +
                    ShellQuote((root_ / "recipe.vim").string()) + " " + ShellQuote(draft)),
              0)
        << Log();
    EXPECT_EQ(ReadBytes(dir_ / draft), c.expected);
    EXPECT_EQ(ReadBytes(dir_ / "qf.txt"), c.quickfix);
  }
}

// Emacs's recipes without the package, one line for each encoding, and a
// refusal that gives the region back.
TEST_F(ReadmeRecipeTest, EmacsRecipes) {
  if (!HaveProgram("emacs")) GTEST_SKIP() << "emacs is not installed";
  const auto recipes = LinesWith("C-u M-| quillox-cli");
  ASSERT_EQ(recipes.size(), 2u);
  const std::string prefix = "C-x RET c cp932 RET ";
  const std::string draft = "メモ 下書き.mpp";
  const struct {
    const char* what;
    std::string recipe;
    const char* coding;
    std::string bytes;
    std::string extra;
    std::string expected;
  } cases[] = {
      {"Shift_JIS", recipes[0], "cp932", Sjis("@~1\nあいうえおかきくけこ\n"), "",
       Sjis(">あいうえ\n>おかきく\n>けこ\n")},
      {"UTF-8", recipes[1], "utf-8", "@~1\nあいうえおかきくけこ\n", "",
       ">あいうえ\n>おかきく\n>けこ\n"},
      {"refused", recipes[0], "cp932", Sjis("一行目\n二行目\n"), "--set Refer= ",
       Sjis("一行目\n二行目\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // C-x RET c CODING RET binds the coding of the next command's process;
    // C-u M-| COMMAND RET replaces the region (here the buffer).
    std::string recipe = c.recipe;
    const bool coding = recipe.rfind(prefix, 0) == 0;
    if (coding) recipe = recipe.substr(prefix.size());
    ASSERT_EQ(recipe.rfind("C-u M-| ", 0), 0u) << recipe;
    std::string command = recipe.substr(std::string("C-u M-| ").size());
    ASSERT_GE(command.size(), 4u);
    ASSERT_EQ(command.substr(command.size() - 4), " RET");
    command = Replace(command.substr(0, command.size() - 4), "--post -", c.extra + "--post -");
    command = Local("| " + command).substr(2);
    const std::string bind =
        coding ? "(coding-system-for-read 'cp932) (coding-system-for-write 'cp932)" : "";
    WriteBytes(dir_ / draft, c.bytes);
    const std::string program =
        "(progn (let ((coding-system-for-read '" + std::string(c.coding) + ")) (find-file " +
        StringLiteral(draft) + "))"
        " (let (" + bind + ") (shell-command-on-region (point-min) (point-max) " +
        StringLiteral(command) + " nil t))"
        " (save-buffer))";
    ASSERT_EQ(Shell("emacs --batch -Q --eval " + ShellQuote(program)), 0) << Log();
    EXPECT_EQ(ReadBytes(dir_ / draft), c.expected);
  }
}

}  // namespace
}  // namespace quillox::testing
