// Starts a program under the X server in $DISPLAY and reports, in one line,
// how long it took from the start of the process to the moment its window
// titled TITLE was mapped, and how much memory it held at its peak.
//
//   startup_probe [--settle MS] TITLE PROGRAM [ARGS...]
//
// The time is taken from just before the process is spawned to the arrival
// of the server's MapNotify, so nothing polls and the clock is the same for
// every program measured. Once mapped, the program is left SETTLE ms (1000)
// to finish whatever it does after showing, then asked to close its window
// as a window manager would (WM_DELETE_WINDOW), and the peak resident set is
// the kernel's own: VmHWM just before the close, and ru_maxrss from wait4
// once it has exited, which is what GNU time's %M reports.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

double NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

[[noreturn]] void Die(const std::string& why)
{
    std::fprintf(stderr, "startup_probe: %s\n", why.c_str());
    std::exit(2);
}

std::string WindowTitle(Display* dpy, Window w, Atom netWmName, Atom utf8)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data) {
        std::string title(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (!title.empty())
            return title;
    }
    char* name = nullptr;
    std::string title;
    if (XFetchName(dpy, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

long StatusKb(pid_t pid, const char* field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::strtol(line.c_str() + n + 1, nullptr, 10);
    return -1;
}

// Waits for the next X event or the deadline; false at the deadline.
bool NextEvent(Display* dpy, XEvent& ev, double deadlineMs)
{
    while (!XPending(dpy)) {
        const double left = deadlineMs - NowMs();
        if (left <= 0)
            return false;
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, int(left) + 1);
    }
    XNextEvent(dpy, &ev);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int arg = 1;
    int settleMs = 1000;
    if (arg + 1 < argc && std::strcmp(argv[arg], "--settle") == 0) {
        settleMs = std::atoi(argv[arg + 1]);
        arg += 2;
    }
    if (argc - arg < 2)
        Die("usage: startup_probe [--settle MS] TITLE PROGRAM [ARGS...]");
    const std::string wanted = argv[arg];
    char** program = argv + arg + 1;

    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        Die("cannot open the X display");
    const Window root = DefaultRootWindow(dpy);
    // Without a window manager, top-level windows are the root's children
    // and their MapNotify reaches whoever watches the root's substructure.
    XSelectInput(dpy, root, SubstructureNotifyMask);
    const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom wmProtocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    const Atom wmDelete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSync(dpy, True);

    pid_t pid = 0;
    const double started = NowMs();
    if (const int err = posix_spawnp(&pid, program[0], nullptr, nullptr, program, environ))
        Die(std::string("cannot start ") + program[0] + ": " + std::strerror(err));

    Window window = None;
    double mapped = 0;
    const double deadline = started + 60000;
    while (window == None) {
        XEvent ev;
        if (!NextEvent(dpy, ev, deadline)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            Die("no window titled \"" + wanted + "\" was mapped within 60 s");
        }
        if (ev.type != MapNotify)
            continue;
        const double at = NowMs();
        if (WindowTitle(dpy, ev.xmap.window, netWmName, utf8) == wanted) {
            window = ev.xmap.window;
            mapped = at;
        }
    }

    // What the program does right after showing counts towards its peak.
    const double settleEnd = NowMs() + settleMs;
    for (XEvent ev; NextEvent(dpy, ev, settleEnd);) {}
    const long hwmKb = StatusKb(pid, "VmHWM");

    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = wmProtocols;
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(wmDelete);
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, window, False, NoEventMask, &close);
    XFlush(dpy);

    int status = 0;
    rusage usage{};
    bool closedItself = true;
    const double exitDeadline = NowMs() + 10000;
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (NowMs() > exitDeadline) {
            closedItself = false;
            kill(pid, SIGTERM);
            wait4(pid, &status, 0, &usage);
            break;
        }
        usleep(2000);
    }
    XCloseDisplay(dpy);

    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("startup_ms=%.3f vmhwm_kb=%ld maxrss_kb=%ld exit=%d closed=%s\n", mapped - started, hwmKb,
                usage.ru_maxrss, code, closedItself ? "yes" : "no");
    return code == 0 && closedItself ? 0 : 1;
}
