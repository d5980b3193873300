// A private X server (Xvfb) for one test binary or one test: it picks a
// free display itself (-displayfd), so tests running at the same time
// never meet.
#ifndef QUILLOX_TESTING_X_SERVER_H_
#define QUILLOX_TESTING_X_SERVER_H_

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace quillox::testing {

class XServer {
 public:
  // Starts Xvfb; display() is empty when it could not be started. Two
  // servers starting at the same moment can race for one display number,
  // and the loser gives up without a number: it is started again.
  XServer() {
    for (int attempt = 0; attempt < 5 && display_.empty(); ++attempt) Start();
  }
  ~XServer() { Stop(); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& display() const { return display_; }

  // Ends the server (all its clients lose their connection).
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
  }

 private:
  void Start() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char ch;
    while (::read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    ::close(fds[0]);
    bool digits = !number.empty();
    for (const char c : number) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    if (digits) {
      display_ = ":" + number;
    } else {
      Stop();
    }
  }

  pid_t pid_ = 0;
  std::string display_;
};

}  // namespace crvl::testing

#endif  // QUILLOX_TESTING_X_SERVER_H_
