// The formatter program from its start to the end of its event loop.
#ifndef QUILLOX_FORMATTER_APP_H_
#define QUILLOX_FORMATTER_APP_H_

namespace quillox {

// Creates the application and its windows, runs the command-line job if
// there is one, and the event loop unless that job ended the program.
// Returns the process's exit code (0).
int RunFormatter(int argc, char** argv);

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_APP_H_
