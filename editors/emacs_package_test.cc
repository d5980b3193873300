// The Emacs package, driven through the real editor (emacs --batch): both
// encodings, a refusal, next-error on the messages.
#include <gtest/gtest.h>

#include <string>

#include "editors/editor_fixture.h"
#include "testing/sjis.h"

namespace quillox::testing {
namespace {

// Each test writes a draft, lets Edit run one Emacs on it, and then compares what the Lisp code
// printed and the bytes of the saved draft.
class EmacsPackageTest : public EditorTest {
 protected:
  // The check comes before EditorTest::SetUp, so a skipped test creates no directory.
  void SetUp() override {
    if (!HaveProgram("emacs")) GTEST_SKIP() << "emacs is not installed";
    EditorTest::SetUp();
  }

  // Visits `draft` (read as `coding`) with quillox.el loaded and evaluates
  // `body`; what it prints goes to result.txt.
  int Edit(const std::string& draft, const std::string& coding, const std::string& body,
           const std::string& options = "") {
    // The let around find-file limits the forced coding to reading the draft; the package's own
    // process and the save choose theirs. `body` runs in the draft's buffer, can use draft-file,
    // and prints into the temporary buffer that with-temp-file writes out at the end. `options` is
    // spliced into the Lisp list as it stands, so it must hold quoted strings with a blank in
    // front.
    const std::string program =
        "(progn"
        " (setq quillox-program " + StringLiteral(QUILLOX_CLI_PATH) +
        "       quillox-options (list \"--ini\" " + StringLiteral(ini_) + options + "))"
        " (let ((coding-system-for-read '" + coding + ")) (find-file " + StringLiteral(draft) + "))"
        " (with-temp-file " + StringLiteral((root_ / "result.txt").string()) +
        "  (let* ((standard-output (current-buffer))"
        "         (draft-file " + StringLiteral((dir_ / draft).string()) + ")"
        "         (draft (get-file-buffer draft-file)))"
        "   (with-current-buffer draft " + body + "))))";
    // Two layers of quoting: StringLiteral has protected each text within the Lisp program, and
    // ShellQuote now protects the whole program from the shell.
    return Shell("emacs --batch -Q -L " + ShellQuote(std::string(QUILLOX_EDITORS_DIR) + "/emacs") +
                 " -l quillox --eval " + ShellQuote(program));
  }
  std::string Result() const { return ReadBytes(root_ / "result.txt"); }
  std::string Log() const { return ReadBytes(root_ / "editor.log"); }
};

// The wrap is at 10 columns and a kana takes two. With ">" in front, four kana make 9 columns and
// a fifth would make 11, so fifteen kana become lines of 4, 4, 4 and 3. The region has no ">", so
// its ten kana split into 5 and 5.
TEST_F(EmacsPackageTest, FormatsTheBufferAndARegionInItsOwnEncoding) {
  const std::string draft = "メモ 下書き.mpp";
  const struct {
    const char* what;
    const char* coding;
    std::string bytes;
    const char* command;
    std::string expected;
  } cases[] = {
      {"UTF-8, the buffer", "utf-8", "@~1\nあいうえおかきくけこさしすせそ\n",
       "(quillox-format-buffer)", ">あいうえ\n>おかきく\n>けこさし\n>すせそ\n"},
      {"Shift_JIS, the buffer", "cp932-dos", Sjis("@~1\r\nあいうえおかきくけこさしすせそ\r\n"),
       "(quillox-format-buffer)", Sjis(">あいうえ\r\n>おかきく\r\n>けこさし\r\n>すせそ\r\n")},
      {"Shift_JIS, a region", "cp932", Sjis("まえがき\nあいうえおかきくけこ\nあとがき\n"),
       "(quillox-format-region (progn (goto-char (point-min)) (line-beginning-position 2))"
       " (line-beginning-position 3))",
       Sjis("まえがき\nあいうえお\nかきくけこ\nあとがき\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir_ / draft, c.bytes);
    ASSERT_EQ(Edit(draft, c.coding,
                   "(princ (format \"%s %s\" major-mode " + std::string(c.command) +
                       ")) (save-buffer)"),
              0)
        << Log();
    // The mode comes from visiting the .mpp file alone, as Edit sets none; the 0 is what the
    // format command returned.
    EXPECT_EQ(Result(), "quillox-draft-mode 0");
    EXPECT_EQ(ReadBytes(dir_ / draft), c.expected);
  }
}

TEST_F(EmacsPackageTest, ARefusalLeavesTheRegionAsItWas) {
  const std::string draft = "返信 draft.mpp";
  const std::string text = Sjis("一行目\nanother line\n");
  WriteBytes(dir_ / draft, text);
  // Setting Refer to nothing makes the settings check refuse the run. format evaluates its
  // arguments from left to right, so buffer-modified-p is asked after the attempt to format.
  ASSERT_EQ(Edit(draft, "cp932",
                 "(princ (format \"%s %s\\n\" (quillox-format-buffer) (buffer-modified-p)))"
                 " (save-buffer)"
                 " (princ (with-current-buffer \"*quillox*\" (buffer-string)))",
                 " \"--set\" \"Refer=\""),
            0)
      << Log();
  const std::string result = Result();
  // The command returned 2, and nil means that the buffer does not even count as modified.
  EXPECT_EQ(result.substr(0, result.find('\n')), "2 nil");
  EXPECT_NE(result.find("(Refer)"), std::string::npos) << result;
  EXPECT_EQ(ReadBytes(dir_ / draft), text);

  // A character typed into a Shift_JIS buffer that code page 932 cannot
  // hold: nothing is sent, nothing is garbled.
  ASSERT_EQ(Edit(draft, "cp932",
                 "(goto-char (point-max)) (insert \"café\\n\")"
                 " (princ (condition-case e (quillox-format-buffer) (user-error (cadr e))))"
                 " (princ (format \"\\n%S\" (buffer-substring-no-properties (point-min) (point-max))))"),
            0)
      << Log();
  EXPECT_EQ(Result(),
            "quillox: japanese-cp932-unix cannot hold the character é on line 3; the text is "
            "unchanged\n\"一行目\nanother line\ncafé\n\"");
}

// next-error goes from message to message, to the draft's lines as they are
// after formatting; a region's messages count from its first line.
TEST_F(EmacsPackageTest, NextErrorJumpsToTheLinesOfTheMessages) {
  // The blanks, the quote, the $ and the semicolon would each break or change an unquoted shell
  // command.
  const std::string draft = "見積 〜 it's $HOME;.mpp";
  // Twenty columns without a blank, beyond the wrap of 10 plus the tolerance of 4.
  const std::string overlong(20, 'y');
  const struct {
    const char* what;
    std::string text;
    std::string command;
    std::string lines;
  } cases[] = {
      {"the buffer", "short\n" + overlong + "\nfine\n" + overlong + "\n", "(quillox-format-buffer)",
       "2 4 "},
      {"a region", "keep\nkeep\nshort\n" + overlong + "\n",
       "(quillox-format-region (progn (goto-char (point-min)) (line-beginning-position 3))"
       " (point-max))",
       "4 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir_ / draft, c.text);
    // next-error signals a user-error when no message is left, which ends the endless loop. A jump
    // to another file prints that file's name instead of a line number, so it fails the
    // comparison.
    ASSERT_EQ(Edit(draft, "utf-8",
                   c.command +
                       " (condition-case nil"
                       "  (while t (next-error)"
                       "   (princ (format \"%s \" (if (equal (buffer-file-name) draft-file)"
                       "                             (line-number-at-pos) (buffer-file-name)))))"
                       "  (user-error nil))",
                   ""),
              0)
        << Log();
    EXPECT_EQ(Result(), c.lines);
  }
}

}  // namespace
}  // namespace quillox::testing
