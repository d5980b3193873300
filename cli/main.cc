#include <clocale>
#include <csignal>

#include "cli/cli_app.h"
#include "platform/pending_files.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  // Past a file-size limit a write fails with EFBIG, which the run reports
  // like a full disk, instead of the signal ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // SIGTERM, SIGINT or SIGHUP end the run as a failure: its temporary
  // files removed, the old outputs untouched.
  quillox::RemovePendingFilesOnTermination("quillox-cli", quillox::kExitFailed,
                                           quillox::OnTermination::kAlwaysFail);
  return quillox::RunCli(argc, argv);
}
