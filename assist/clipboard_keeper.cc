#include "assist/clipboard_keeper.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "assist/command_line.h"

namespace crvl {

namespace {

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

xcb_connection_t* X11Connection() {
  auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

// Writes all of `bytes` to `fd`; false when the reader went away.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Starts `program` in its holding mode as a process of its own session
// (so that neither a closed terminal nor crvl's end takes it along), not a
// child of crvl; returns the write end of a pipe to its standard input, or
// -1.
int StartHolder(const std::filesystem::path& program) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  // Everything the new processes use is made before fork: only calls that
  // are safe in a child of a threaded process follow it.
  const std::string path = program.string();
  std::string arg0 = "crvl";
  std::string arg1 = kHoldClipboardOption;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return -1;
  }
  if (child == 0) {
    ::setsid();
    if (::fork() != 0) ::_exit(0);  // the holder is left to init
    ::dup2(pipe_fds[0], 0);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execv(path.c_str(), argv);
    ::_exit(127);
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return pipe_fds[1];
}

}  // namespace

bool ClipboardManagerRuns() {
  xcb_connection_t* c = X11Connection();
  if (c == nullptr) return false;
  static constexpr char kName[] = "CLIPBOARD_MANAGER";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof(kName) - 1, kName), nullptr);
  if (atom == nullptr) return false;
  const xcb_atom_t name = atom->atom;
  free(atom);
  if (name == XCB_ATOM_NONE) return false;  // never interned: nobody owns it
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, name), nullptr);
  if (owner == nullptr) return false;
  const bool runs = owner->owner != XCB_NONE;
  free(owner);
  return runs;
}

bool HandClipboardOn(const std::filesystem::path& program) {
  if (!OnX11()) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->ownsClipboard()) return false;
  // Qt hands the text to a manager itself, as the application ends.
  if (ClipboardManagerRuns()) return false;
  const std::string text = clipboard->text().toStdString();
  if (text.empty()) return false;

  const int fd = StartHolder(program);
  if (fd < 0) return false;
  // A holder that failed to start closes the pipe: no SIGPIPE for that.
  const auto old_pipe = std::signal(SIGPIPE, SIG_IGN);
  const bool sent = WriteAll(fd, text);
  ::close(fd);
  std::signal(SIGPIPE, old_pipe);
  if (!sent) return false;

  // The holder takes the clipboard once it has the text; until then this
  // process keeps serving it.
  QDeadlineTimer deadline(5000);
  while (clipboard->ownsClipboard() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return !clipboard->ownsClipboard();
}

int HoldClipboard() {
  std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  if (text.empty() || !OnX11()) return 1;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QString::fromStdString(text));
  if (!clipboard->ownsClipboard()) return 1;
  // Another program's copy ends the holding.
  QObject::connect(clipboard, &QClipboard::changed, qGuiApp, [clipboard](QClipboard::Mode mode) {
    if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard()) QCoreApplication::quit();
  });
  return QGuiApplication::exec();
}

}  // namespace crvl
