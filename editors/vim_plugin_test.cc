// The Vim plugin, driven through the real editor (vim -es): the whole
// buffer and gq, both encodings, refusals, the quickfix list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/editor_fixture.h"
#include "testing/sjis.h"

namespace quillox::testing {
namespace {

namespace fs = std::filesystem;

// A Vim string literal in single quotes.
std::string VimString(std::string_view text) {
  std::string s = "'";
  for (char c : text) s += c == '\'' ? std::string("''") : std::string(1, c);
  return s + "'";
}

class VimPluginTest : public EditorTest {
 protected:
  void SetUp() override {
    if (!HaveProgram("vim")) GTEST_SKIP() << "vim is not installed";
    EditorTest::SetUp();
  }

  // Edits `draft` (in dir_) with the plugin loaded by the README's line and
  // runs `commands`; then the quickfix list goes to qf.txt as
  // "file:line:text" lines, the buffer's lines to lines.txt, and whether it
  // was changed to modified.txt. `commands` ends the session (wq, q!).
  int Edit(const std::string& draft, const std::vector<std::string>& commands,
           const std::string& options = "") {
    std::string vimrc =
        "set nocompatible\n"
        "set fileencodings=ucs-bom,utf-8,cp932\n"
        "set runtimepath^=" + std::string(QUILLOX_EDITORS_DIR) + "/vim\n"
        "filetype plugin on\n"
        "let g:quillox_program = " + VimString(QUILLOX_CLI_PATH) + "\n"
        "let g:quillox_options = ['--ini', " + VimString(ini_) + "]" + options + "\n";
    WriteBytes(root_ / "vimrc", vimrc);
    std::string script;
    for (size_t i = 0; i + 1 < commands.size(); ++i) script += commands[i] + "\n";
    script +=
        "call writefile(map(getqflist(), {_, e -> fnamemodify(bufname(e.bufnr), ':t') . ':' . "
        "e.lnum . ':' . e.text}), " + VimString((root_ / "qf.txt").string()) + ")\n"
        "call writefile(getline(1, '$'), " + VimString((root_ / "lines.txt").string()) + ")\n"
        "call writefile([&modified . ' ' . &filetype], " +
        VimString((root_ / "modified.txt").string()) + ")\n" +
        commands.back() + "\n";
    WriteBytes(root_ / "script.vim", script);
    return Shell("vim -u " + ShellQuote((root_ / "vimrc").string()) + " -i NONE -es -S " +
                 ShellQuote((root_ / "script.vim").string()) + " " + ShellQuote(draft));
  }
  std::string Log() const { return ReadBytes(root_ / "editor.log"); }
  std::string Quickfix() const { return ReadBytes(root_ / "qf.txt"); }
};

// A name with a blank and Japanese in a directory with both; each buffer
// keeps its encoding and its line ends.
TEST_F(VimPluginTest, FormatsTheWholeBufferInItsOwnEncoding) {
  const std::string draft = "メモ 下書き.mpp";
  const std::string text = "@~1\nあいうえおかきくけこさしすせそ\n";
  const std::string formatted = ">あいうえ\n>おかきく\n>けこさし\n>すせそ\n";
  const struct {
    const char* what;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"UTF-8 with LF", text, formatted},
      {"Shift_JIS with CR LF", Sjis("@~1\r\nあいうえおかきくけこさしすせそ\r\n"),
       Sjis(">あいうえ\r\n>おかきく\r\n>けこさし\r\n>すせそ\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir_ / draft, c.bytes);
    ASSERT_EQ(Edit(draft, {"QuilloxFormat", "wq"}), 0) << Log();
    EXPECT_EQ(ReadBytes(dir_ / draft), c.expected);
    EXPECT_EQ(ReadBytes(root_ / "lines.txt"), formatted) << "the buffer in Vim's encoding";
    EXPECT_EQ(Quickfix(), "");
    EXPECT_EQ(ReadBytes(root_ / "modified.txt"), "1 quillox\n");
  }
}

TEST_F(VimPluginTest, ARefusalLeavesTheBufferAsItWas) {
  const std::string draft = "返信 draft.mpp";
  const std::string text = "one line\nanother line\n";
  const struct {
    const char* what;
    std::vector<std::string> commands;
    std::string options;
    const char* modified;
    std::string quickfix_part;  // empty: the list stays empty
  } cases[] = {
      {"refused settings", {"QuilloxFormat", "wq"}, " + ['--set', 'Refer=']", "0", "(Refer)"},
      {"an unknown setting", {"QuilloxFormat", "wq"}, " + ['--set', 'Nonsense=1']", "0",
       "Nonsense"},
      // Changing the option alone marks the buffer modified.
      {"an encoding quillox-cli does not read",
       {"set fileencoding=latin1", "QuilloxFormat", "q!"}, "", "1", ""},
      {"no program", {"let g:quillox_program = '/nonexistent/quillox-cli'", "QuilloxFormat", "wq"},
       "", "0", "/nonexistent/quillox-cli"},
      // A character typed into a Shift_JIS buffer that code page 932 cannot
      // hold: nothing is sent, nothing is garbled.
      {"a character Shift_JIS cannot hold",
       {"set fileencoding=cp932", "call setline(1, 'café one line')", "QuilloxFormat", "q!"}, "",
       "1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir_ / draft, text);
    Edit(draft, c.commands, c.options);
    const bool typed = c.commands.size() == 4;
    EXPECT_EQ(ReadBytes(root_ / "lines.txt"), typed ? "café " + text : text) << Log();
    EXPECT_EQ(ReadBytes(dir_ / draft), text);
    EXPECT_EQ(ReadBytes(root_ / "modified.txt"), std::string(c.modified) + " quillox\n");
    if (c.quickfix_part.empty()) {
      EXPECT_EQ(Quickfix(), "");
    } else {
      EXPECT_NE(Quickfix().find(c.quickfix_part), std::string::npos) << Quickfix();
    }
  }
}

// Messages land on the buffer's lines as they are after formatting: the
// output line a message names, or its input line for one without.
TEST_F(VimPluginTest, QuickfixEntriesPointAtTheRightLines) {
  const std::string draft = "見積 〜 it's $HOME;.mpp";
  const std::string overlong(20, 'y');
  const struct {
    const char* what;
    std::string text;
    std::string range;
    std::string quickfix;
  } cases[] = {
      {"the whole buffer", "short\n" + overlong + "\n@nop\nraw line\n", "",
       draft + ":2:行長が許容範囲を超えました output = 2\n" + draft +
           ":3:@nop のままファイルが終了しています\n"},
      {"a range lower down", "keep\nkeep\nshort\n" + overlong + "\n", "3,$",
       draft + ":4:行長が許容範囲を超えました output = 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir_ / draft, c.text);
    ASSERT_EQ(Edit(draft, {c.range + "QuilloxFormat", "wq"}), 0) << Log();
    EXPECT_EQ(Quickfix(), c.quickfix);
  }
}

// gq joins the lines of each paragraph first (Japanese without a blank,
// Latin words with one), so an already wrapped paragraph is wrapped again
// at the new 'textwidth'.
TEST_F(VimPluginTest, GqRejoinsWrappedParagraphsAtANewWidth) {
  const std::string draft = "段落 draft.mpp";
  const std::string text =
      "The quick brown\nfox jumps over\nthe lazy dog.\n\nあいうえおかき\nくけこさしすせ\nそたちつてと\n";
  const struct {
    const char* what;
    std::vector<std::string> commands;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"every paragraph", {"set textwidth=30", "normal! gggqG", "wq"}, text,
       // The blank before a wrapped word starts the next line.
       "The quick brown fox jumps over\n the lazy dog.\n\nあいうえおかきくけこさしすせそ\nたちつてと\n"},
      {"the paragraph under the cursor", {"set textwidth=30", "normal! 5Ggqip", "wq"}, text,
       "The quick brown\nfox jumps over\nthe lazy dog.\n\nあいうえおかきくけこさしすせそ\nたちつてと\n"},
      {"a Shift_JIS buffer at 20 columns", {"set textwidth=20", "normal! gggqG", "wq"},
       Sjis("あいうえおかき\r\nくけこさしすせ\r\nそたちつてと\r\n"),
       Sjis("あいうえおかきくけこ\r\nさしすせそたちつてと\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir_ / draft, c.bytes);
    ASSERT_EQ(Edit(draft, c.commands), 0) << Log();
    EXPECT_EQ(ReadBytes(dir_ / draft), c.expected);
  }
}

}  // namespace
}  // namespace quillox::testing
