/*
 * Turns an asynchronous signal into a Qt event through a pipe: the handler writes the signal
 * number as one byte, and a notifier on the read end drains the bytes and calls the callback.
 */
#include "assist/end_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace crvl {

namespace {

int signal_pipe[2] = {-1, -1};

// Only what is safe in a handler: one byte into the pipe.
void OnSignal(int number) {
  // write may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  (void)!::write(signal_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void WatchEndSignals(std::function<void(int)> on_signal) {
  // Non-blocking ends keep the handler from stalling on a full pipe and let the read loop stop
  // once it is empty.
  if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier =
      new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                   [on_signal = std::move(on_signal)] {
                     unsigned char byte = 0;
                     while (::read(signal_pipe[0], &byte, 1) == 1) on_signal(byte);
                   });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(number, &action, nullptr);
}

}  // namespace crvl
