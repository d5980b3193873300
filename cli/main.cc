#include <clocale>
#include <csignal>

#include "cli/cli_app.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  // Past a file-size limit a write fails with EFBIG, which the run reports
  // like a full disk, instead of the signal ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  return quillox::RunCli(argc, argv);
}
