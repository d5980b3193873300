// SIGTERM, SIGINT and SIGHUP (the terminal closed) end crvl the way its
// 終了 does, from the event loop rather than inside the signal handler.
#ifndef QUILLOX_ASSIST_END_SIGNALS_H_
#define QUILLOX_ASSIST_END_SIGNALS_H_

#include <functional>

namespace crvl {

// Installs the handlers; `on_signal` runs on the GUI thread, once per
// signal that arrives, with the signal's number. Call once, after the
// application object exists.
void WatchEndSignals(std::function<void(int)> on_signal);

}  // namespace crvl

#endif  // QUILLOX_ASSIST_END_SIGNALS_H_
