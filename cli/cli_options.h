// The command line of quillox-cli, parsed.
#ifndef QUILLOX_CLI_CLI_OPTIONS_H_
#define QUILLOX_CLI_CLI_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

namespace quillox {

constexpr char kProgram[] = "quillox-cli";

struct Options {
  std::string ini;
  std::vector<std::string> sets;
  std::string pri;
  std::string post;
  std::string name = "-";
  std::string encoding;     // "shift_jis" or "utf-8"; empty: the INI's
  int ambiguous_width = 0;  // 1 or 2; 0: the INI's
  std::string line_end;     // "crlf", "lf" or "input"; empty: the INI's (a filter: the input's)
  // The mail-aware layout options; each given one turns its INI key on.
  bool keep_urls = false;
  bool clean_breaks = false;
  bool reflow = false;
  int mail_safety = -1;  // 0, 1 or 2; -1: the INI's
  std::vector<std::string> files;
};

// Fills `options` from the command line. Returns the exit status when the
// program ends here (--help, --version, a wrong command line, no file),
// having said what it had to; nullopt when the jobs are to run.
std::optional<int> ParseOptions(int argc, char** argv, Options* options);

}  // namespace quillox

#endif  // QUILLOX_CLI_CLI_OPTIONS_H_
