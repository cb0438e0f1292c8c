#pragma once
// A display of the test's own for the window front end: an Xvfb server on
// a free display number (it picks one itself, -displayfd), the real program
// started on it, its window found by the program's process id, its pixels
// read back (XGetImage), keys and clicks sent as a keyboard and a mouse
// would (XTest).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zt {

struct XImageCopy {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // 0xRRGGBB, row by row
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

class XTestDisplay {
 public:
  // Starts Xvfb; ok() is false (and why() says why) when it cannot run.
  explicit XTestDisplay(const std::string& screen = "1024x768x24") {
    int fds[2];
    if (pipe(fds) != 0) {
      fail("no pipe");
      return;
    }
    m_server = fork();
    if (m_server == 0) {
      close(fds[0]);
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until && poll(&p, 1, 200) >= 0) {
      if (!(p.revents & (POLLIN | POLLHUP))) continue;
      char c;
      ssize_t n = read(fds[0], &c, 1);
      if (n <= 0 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) {
      fail("Xvfb did not start");
      return;
    }
    m_name = ":" + number;
    // A window that went away between two calls is no reason to end.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    m_dpy = XOpenDisplay(m_name.c_str());
    if (!m_dpy) {
      fail("cannot connect to Xvfb on " + m_name);
      return;
    }
    int ev, err, major, minor;
    if (!XTestQueryExtension(m_dpy, &ev, &err, &major, &minor)) fail("Xvfb has no XTest");
  }
  ~XTestDisplay() {
    if (m_dpy) XCloseDisplay(m_dpy);
    if (m_server > 0) {
      kill(m_server, SIGTERM);
      waitpid(m_server, nullptr, 0);
    }
  }
  XTestDisplay(const XTestDisplay&) = delete;
  XTestDisplay& operator=(const XTestDisplay&) = delete;

  bool ok() const { return m_dpy != nullptr; }
  const std::string& why() const { return m_why; }
  const std::string& name() const { return m_name; }
  Display* dpy() const { return m_dpy; }

  // Returns the mapped top-level window whose _NET_WM_PID is pid (0 when
  // none shows within the time).
  Window wait_window(pid_t pid, int timeout_ms = 15000) {
    Atom pid_atom = XInternAtom(m_dpy, "_NET_WM_PID", False);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < until) {
      Window root_ret, parent, *children = nullptr;
      unsigned n = 0;
      Window found = 0;
      if (XQueryTree(m_dpy, DefaultRootWindow(m_dpy), &root_ret, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) {
          Atom type;
          int format;
          unsigned long items, after;
          unsigned char* data = nullptr;
          if (XGetWindowProperty(m_dpy, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                 &after, &data) == Success && data && items == 1 &&
              static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
            XWindowAttributes a;
            if (XGetWindowAttributes(m_dpy, children[i], &a) && a.map_state == IsViewable) found = children[i];
          }
          if (data) XFree(data);
        }
        if (children) XFree(children);
      }
      if (found) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }

  XImageCopy capture(Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(m_dpy, w, &a)) return XImageCopy{};
    return capture(w, 0, 0, a.width, a.height);
  }
  // A rectangle of the window.
  XImageCopy capture(Window w, int x, int y, int width, int height) {
    XImageCopy out;
    XImage* img = XGetImage(m_dpy, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                            ZPixmap);
    if (!img) return out;
    out.w = width;
    out.h = height;
    out.px.resize(static_cast<size_t>(out.w) * out.h);
    for (int y = 0; y < out.h; ++y)
      for (int x = 0; x < out.w; ++x) out.px[static_cast<size_t>(y) * out.w + x] = XGetPixel(img, x, y) & 0xFFFFFF;
    XDestroyImage(img);
    return out;
  }

  // Gives the window the keyboard (there is no window manager to do it).
  void focus(Window w) {
    XSetInputFocus(m_dpy, w, RevertToPointerRoot, CurrentTime);
    XSync(m_dpy, False);
  }
  void key(KeySym sym, bool down) {
    XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, sym), down ? True : False, CurrentTime);
    XSync(m_dpy, False);
  }
  // Presses and lets go of a key with modifiers held around it.
  void tap(KeySym sym, std::vector<KeySym> mods = {}) {
    for (KeySym m : mods) key(m, true);
    key(sym, true);
    key(sym, false);
    for (auto it = mods.rbegin(); it != mods.rend(); ++it) key(*it, false);
  }
  // A click of a mouse button at a point of the window (the pointer moved
  // there first).
  void click(Window w, int x, int y, unsigned button = 1) {
    Window child;
    int rx = 0, ry = 0;
    XTranslateCoordinates(m_dpy, w, DefaultRootWindow(m_dpy), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(m_dpy, -1, rx, ry, CurrentTime);
    XTestFakeButtonEvent(m_dpy, button, True, CurrentTime);
    XTestFakeButtonEvent(m_dpy, button, False, CurrentTime);
    XSync(m_dpy, False);
  }
  // The window's size (0 x 0 when it is gone).
  std::pair<int, int> size(Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(m_dpy, w, &a)) return {0, 0};
    return {a.width, a.height};
  }
  void resize(Window w, int width, int height) {
    XResizeWindow(m_dpy, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(m_dpy, False);
  }

  // Waits until the check holds on a capture (true) or the time is up.
  bool wait_for(Window w, const std::function<bool(const XImageCopy&)>& check, int timeout_ms = 10000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
      if (check(capture(w))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }

 private:
  void fail(const std::string& why) {
    m_why = why;
    if (m_dpy) XCloseDisplay(m_dpy);
    m_dpy = nullptr;
  }
  pid_t m_server = -1;
  Display* m_dpy = nullptr;
  std::string m_name;
  std::string m_why;
};

// The real program with --window on a display: started in a start
// directory with the standard input from /dev/null (no terminal), its
// standard error kept.
class WindowProgram {
 public:
  WindowProgram(const std::string& display, const std::string& dir, const std::vector<std::string>& options) {
    m_stderr = dir + "/stderr.txt";
    m_pid = fork();
    if (m_pid == 0) {
      setenv("DISPLAY", display.c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      int devnull = open("/dev/null", O_RDWR);
      int err = open(m_stderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(err, 2);
      std::vector<std::string> args = {ZEPHTRON_BINARY, "--config", "/dev/null", "--dir", dir, "--window"};
      args.insert(args.end(), options.begin(), options.end());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~WindowProgram() {
    if (m_pid > 0 && !m_ended) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  pid_t pid() const { return m_pid; }
  const std::string& stderr_path() const { return m_stderr; }
  // Waits for the program to end; returns its exit status (-1 on a time-out).
  int wait_exit(int timeout_ms = 10000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

 private:
  pid_t m_pid = -1;
  bool m_ended = false;
  std::string m_stderr;
};

}  // namespace zt
