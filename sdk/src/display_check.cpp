/*
 * Finds out whether a display named in the environment answers, by connecting to it and dropping
 * the connection at once. DisplayOpens goes by QT_QPA_PLATFORM to decide which kinds to try, X
 * through xcb and Wayland through a plain Unix socket, and one answer is enough. DisplaySet and
 * DisplaysNamed only read the variables.
 */
#include "display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace korvel::sdk {
namespace {

std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  // Unset and empty read alike. The view points into the environment, so it holds only until the
  // variable is changed.
  return value != nullptr ? value : "";
}

struct XcbDisconnect {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

bool XDisplayOpens(std::string_view name) {
  const std::string display(name);
  // xcb_connect returns an object even when it fails, so the error query decides, and the object
  // is disconnected in both cases.
  const std::unique_ptr<xcb_connection_t, XcbDisconnect> connection(
      xcb_connect(display.c_str(), nullptr));
  return xcb_connection_has_error(connection.get()) == 0;
}

class Socket {
 public:
  Socket() : fFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fFd >= 0) close(fFd);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int Fd() const { return fFd; }

 private:
  int fFd;
};

// The compositor's socket, where the Wayland client library looks for it:
// an absolute name as it is, else in XDG_RUNTIME_DIR.
std::string WaylandSocketPath(std::string_view name) {
  // The name must not be empty, as front() needs a character; DisplayOpens checks that first.
  if (name.front() == '/') return std::string(name);
  const std::string_view runtime = Variable("XDG_RUNTIME_DIR");
  if (runtime.empty()) return {};
  return std::string(runtime) + "/" + std::string(name);
}

bool WaylandDisplayOpens(std::string_view name) {
  const std::string path = WaylandSocketPath(name);
  sockaddr_un address{};
  // A path as long as sun_path would leave no room for the closing zero, which the zeroed address
  // supplies.
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  const Socket socket;
  return socket.Fd() >= 0 &&
         connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

// The platforms QT_QPA_PLATFORM names; unset, the toolkit takes either.
bool PlatformMayBe(std::string_view platform) {
  const std::string_view chosen = Variable("QT_QPA_PLATFORM");
  // A substring search, so a list such as "wayland;xcb" allows both.
  return chosen.empty() || chosen.find(platform) != std::string_view::npos;
}

}  // namespace

bool DisplaySet() { return !Variable("DISPLAY").empty() || !Variable("WAYLAND_DISPLAY").empty(); }

bool DisplayOpens() {
  const bool x = PlatformMayBe("xcb");
  const bool wayland = PlatformMayBe("wayland");
  // A platform of its own (offscreen, vnc...) needs no display of ours.
  if (!x && !wayland) return DisplaySet();
  const std::string_view xName = Variable("DISPLAY");
  const std::string_view waylandName = Variable("WAYLAND_DISPLAY");
  // Wayland is tried only when X is ruled out, unnamed or silent.
  return (x && !xName.empty() && XDisplayOpens(xName)) ||
         (wayland && !waylandName.empty() && WaylandDisplayOpens(waylandName));
}

std::string DisplaysNamed() {
  const std::string_view xName = Variable("DISPLAY");
  const std::string_view waylandName = Variable("WAYLAND_DISPLAY");
  std::string named;
  if (!xName.empty()) named = "the display '" + std::string(xName) + "'";
  if (!waylandName.empty()) {
    if (!named.empty()) named += " or ";
    named += "the Wayland display '" + std::string(waylandName) + "'";
  }
  return named;
}

}  // namespace korvel::sdk
