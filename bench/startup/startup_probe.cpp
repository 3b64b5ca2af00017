// Measures how long a GTK program takes from being started until its window is mapped, and how
// much memory it holds once started. The program is forked from here after the root window's
// map notifications are subscribed, so no map can be missed; with no window manager on the
// (private) X server a map is immediate, so the time ends when the program shows its window.
//
// After the map it watches the window's pixels: the content has settled when they stay the same
// for --settle-ms (a progress spinner keeps them changing while the program is still loading);
// the time of the last change is when the final content appeared. The memory is read then.
//
// Usage: startup_probe [--settle-ms N] [--timeout-ms N] [--cwd DIR] TITLE -- PROGRAM [ARGS...]
// Prints: "first_frame_ms=<ms> settled_ms=<ms> rss_kb=<kB>"; exit status 1 on timeout.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string windowName(Display* display, Window window) {
  Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    if (!name.empty()) return name;
  }
  char* legacy = nullptr;
  if (XFetchName(display, window, &legacy) && legacy) {
    name = legacy;
    XFree(legacy);
  }
  return name;
}

long residentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// FNV-1a over the window's pixels; 0 when the window cannot be read.
unsigned long long windowHash(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return 0;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return 0;
  unsigned long long hash = 1469598103934665603ull;
  const auto* bytes = reinterpret_cast<const unsigned char*>(image->data);
  const std::size_t size = static_cast<std::size_t>(image->bytes_per_line) * image->height;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  XDestroyImage(image);
  return hash;
}  // a window may vanish before we read it

}  // namespace

int main(int argc, char** argv) {
  int settleMs = 2000, timeoutMs = 60000;
  std::string cwd;
  int i = 1;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0 && std::strcmp(argv[i], "--") != 0; i += 2) {
    if (i + 1 >= argc) break;
    if (!std::strcmp(argv[i], "--settle-ms")) settleMs = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--timeout-ms")) timeoutMs = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--cwd")) cwd = argv[i + 1];
  }
  if (i + 2 >= argc || std::strcmp(argv[i + 1], "--") != 0) {
    std::fprintf(stderr, "usage: %s [--settle-ms N] [--timeout-ms N] [--cwd DIR] TITLE -- PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const std::string title = argv[i];
  char** program = argv + i + 2;

  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "startup_probe: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(ignoreErrors);
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    execv(program[0], program);
    _exit(127);
  }

  bool mapped = false;
  double firstFrameMs = 0;
  Window shown = 0;
  const auto deadline = start + std::chrono::milliseconds(timeoutMs);
  while (!mapped && Clock::now() < deadline) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && windowName(display, event.xmap.window) == title) {
        firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        shown = event.xmap.window;
        mapped = true;
        break;
      }
    }
    if (mapped) break;
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      std::fprintf(stderr, "startup_probe: %s exited before showing a window\n", program[0]);
      return 1;
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 20);
  }
  long rss = -1;
  double settledMs = 0;
  if (mapped) {
    unsigned long long last = windowHash(display, shown);
    auto lastChange = Clock::now();
    while (Clock::now() < deadline &&
           Clock::now() - lastChange < std::chrono::milliseconds(settleMs)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const unsigned long long now = windowHash(display, shown);
      if (now != last) {
        last = now;
        lastChange = Clock::now();
      }
    }
    settledMs = std::chrono::duration<double, std::milli>(lastChange - start).count();
    rss = residentKb(pid);
  }
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
  XCloseDisplay(display);
  if (!mapped) {
    std::fprintf(stderr, "startup_probe: no window titled \"%s\" within %d ms\n", title.c_str(), timeoutMs);
    return 1;
  }
  std::printf("first_frame_ms=%.1f settled_ms=%.1f rss_kb=%ld\n", firstFrameMs, settledMs, rss);
  return 0;
}
