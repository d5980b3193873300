// The temporary files being written beside their outputs, known to the
// handler of the termination signals (SIGTERM, SIGINT, SIGHUP), so that a
// program ended by one of them leaves no partial output behind: the
// temporary files go, the old outputs stay as they were.
//
// Everything the handler touches is a fixed table of path buffers: no
// allocation, no lock, nothing a signal could find half-done but a name
// being copied, which is published only once complete.
#ifndef QUILLOX_PLATFORM_PENDING_FILES_H_
#define QUILLOX_PLATFORM_PENDING_FILES_H_

#include <csignal>

namespace quillox {

// What a termination signal does once the temporary files are removed.
enum class OnTermination {
  // Exit with the failure status: the whole process is one run (a tool).
  kAlwaysFail,
  // Exit with the failure status while a temporary file is being written
  // (a run is in progress); otherwise the signal's own default action.
  kFailWhileWriting,
};

// Installs the handler for SIGTERM, SIGINT and SIGHUP. `program` prefixes
// the one line written to standard error ("program: Terminated").
// Signals the process was started with ignored (nohup) stay ignored.
void RemovePendingFilesOnTermination(const char* program, int failure_status, OnTermination rule);

// A slot of the table; -1 when the table is full (the file is then not
// removed by a signal, but still by the program's own error handling).
int RememberPendingFile(const char* path);
void ForgetPendingFile(int slot);

// Within its scope the termination signals wait, so that creating a
// temporary file and remembering it (or renaming it and forgetting it) is
// one step for the handler.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld();
  ~TerminationSignalsHeld();
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace quillox

#endif  // QUILLOX_PLATFORM_PENDING_FILES_H_
