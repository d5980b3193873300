#include "formatter/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace quillox {

namespace {

// Connects to a Unix socket at `path` (a leading '@' names an abstract one).
bool SocketAccepts(const std::string& path) {
  sockaddr_un address{};
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  socklen_t length = sizeof(address);
  if (path.front() == '@') {
    address.sun_path[0] = '\0';
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  ::close(fd);
  return ok;
}

bool X11Reachable(const std::string& display) {
  const char* name = display.empty() ? std::getenv("DISPLAY") : display.c_str();
  if (name == nullptr || *name == '\0') return false;
  // A local display (":N" or ":N.S"): its server's socket is enough to
  // know, without the protocol's greeting, which can take a while.
  const std::string_view text = name;
  if (text.front() == ':') {
    const std::string number(text.substr(1, text.find('.') == std::string_view::npos
                                               ? std::string_view::npos
                                               : text.find('.') - 1));
    const std::string socket = "/tmp/.X11-unix/X" + number;
    return SocketAccepts("@" + socket) || SocketAccepts(socket);
  }
  xcb_connection_t* connection = xcb_connect(name, nullptr);
  const bool ok = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return ok;
}

bool WaylandReachable() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  std::string path = name;
  if (path.front() != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    path = std::string(runtime) + "/" + path;
  }
  return SocketAccepts(path);
}

bool PlatformReachable(std::string_view platform, const std::string& display) {
  if (platform == "xcb") return X11Reachable(display);
  if (platform.substr(0, 7) == "wayland") return WaylandReachable();
  // offscreen, minimal, vnc, eglfs, linuxfb: no display server to reach.
  return !platform.empty();
}

}  // namespace

bool DisplayAvailable(const std::string& platform, const std::string& display) {
  if (platform.empty()) {
    // Qt's own choice: Wayland in a Wayland session, else X11 (with the
    // other as fallback when the first cannot start).
    return WaylandReachable() || X11Reachable(display);
  }
  // A list such as "wayland;xcb": Qt takes the first that starts.
  size_t start = 0;
  while (start <= platform.size()) {
    size_t end = platform.find(';', start);
    if (end == std::string::npos) end = platform.size();
    // A platform may carry options after ':' ("offscreen:enable_fonts").
    std::string_view one = std::string_view(platform).substr(start, end - start);
    one = one.substr(0, one.find(':'));
    if (PlatformReachable(one, display)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace quillox
