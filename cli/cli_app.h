// quillox-cli: the formatter's jobs from a terminal, for scripts and
// editors. One job per file, exactly as the formatter's command-line job
// runs it (same settings, same validation, same files left behind), or a
// filter from standard input to standard output.
#ifndef QUILLOX_CLI_CLI_APP_H_
#define QUILLOX_CLI_CLI_APP_H_

namespace quillox {

// Exit statuses: 0 when no job reported anything, 1 when a job reported
// messages, 2 when settings were refused, an extension was neither input
// extension, a file could not be opened or an I/O error ended a run, or the
// command line was wrong. With several files, the highest.
enum ExitStatus { kExitClean = 0, kExitReported = 1, kExitFailed = 2 };

int RunCli(int argc, char** argv);

}  // namespace quillox

#endif  // QUILLOX_CLI_CLI_APP_H_
