// The formatter's command line, read before anything of Qt exists, so that
// --help, --version and a wrong option need no display and open no window.
#ifndef QUILLOX_FORMATTER_COMMAND_LINE_H_
#define QUILLOX_FORMATTER_COMMAND_LINE_H_

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace quillox {

struct FormatterCommandLine {
  // The files named (the formatter takes one; more get its message).
  std::vector<std::string> files;
  // Qt's own options that were given ("-platform offscreen" and the like),
  // in order, for QApplication.
  std::vector<std::string> qt_options;
};

// Exit statuses of the command line itself.
constexpr int kCommandLineDone = 0;   // --help or --version answered
constexpr int kCommandLineWrong = 2;  // an unknown option

// Reads argv[1...]. Returns the exit status when the program is to end at
// once (usage or version written to `out`, a one-line message to `err`);
// nullopt when it is to start, with `line` filled. "--" ends the options:
// everything after it is a file name, even when it begins with "-".
std::optional<int> ParseFormatterCommandLine(int argc, const char* const* argv,
                                             FormatterCommandLine* line, std::FILE* out,
                                             std::FILE* err);

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_COMMAND_LINE_H_
