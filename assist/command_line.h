// The command line of crvl, read before any window or display exists, so
// that --help and --version answer in a terminal and no argument is ever
// taken by Qt for one of its own options.
#ifndef QUILLOX_ASSIST_COMMAND_LINE_H_
#define QUILLOX_ASSIST_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace crvl {

struct CommandLine {
  enum class Action {
    kRun,           // open the window, with the files (if any)
    kHelp,          // print the usage, exit 0
    kVersion,       // print the version, exit 0
    kBadOption,     // print `error` on one line, exit 2
    kHoldClipboard  // keep a text on the clipboard (started by crvl itself)
  };
  Action action = Action::kRun;
  std::vector<std::string> files;  // as given, in the file system's encoding
  std::string error;               // kBadOption: the one-line message
};

// Reads `args` (without the program name). Options: --help (-h),
// --version (-V), and "--", after which every argument is a file, also one
// that begins with "-". Any other argument that begins with "-" (before
// "--") is an unknown option; "-" alone is a file name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The texts printed for --help and --version (UTF-8, ending in a newline).
std::string UsageText();
std::string VersionText();

// The exit status of an unknown option.
inline constexpr int kBadOptionStatus = 2;

// The option with which crvl starts its own clipboard holder; not shown in
// the usage.
inline constexpr char kHoldClipboardOption[] = "--hold-clipboard";

}  // namespace crvl

#endif  // QUILLOX_ASSIST_COMMAND_LINE_H_
