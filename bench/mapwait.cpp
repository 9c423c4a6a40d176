// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a command and reports how long it took until it mapped its first
// top-level window on the X display, and, with --rss-at MS, its private
// memory (RssAnon) MS after the start. Then it ends the command (SIGTERM).
//
//   mapwait [--rss-at MS] [--timeout S] -- COMMAND [ARGS...]
//
// Prints one line: "map_ms=12.345 rss_anon_kib=6789" (rss_anon_kib=-1
// without --rss-at). The clock starts right before fork(); the map is the
// first MapNotify of a window that is not override-redirect, seen through
// SubstructureNotify on the root window, selected before the command starts.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

long rssAnonKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return std::strtol(line.c_str() + 8, nullptr, 10);
    return -1;
}

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv) {
    int rssAtMs = -1;
    double timeoutS = 20;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rss-at" && i + 1 < argc)
            rssAtMs = std::atoi(argv[++i]);
        else if (a == "--timeout" && i + 1 < argc)
            timeoutS = std::atof(argv[++i]);
        else if (a == "--") {
            ++i;
            break;
        } else {
            std::fprintf(stderr, "usage: mapwait [--rss-at MS] [--timeout S] -- COMMAND...\n");
            return 2;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "mapwait: no command\n");
        return 2;
    }

    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "mapwait: cannot open the display\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int s = 0; s < screenNumber; ++s)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so that the selection is in force before the command starts.
    if (xcb_generic_error_t* e = xcb_request_check(
            c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask))) {
        std::fprintf(stderr, "mapwait: cannot select on the root window (%d)\n", e->error_code);
        return 1;
    }

    const auto t0 = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[i], argv + i);
        std::perror("mapwait: exec");
        _exit(127);
    }

    double mapMs = -1;
    const int fd = xcb_get_file_descriptor(c);
    while (mapMs < 0 && msSince(t0) < timeoutS * 1000) {
        pollfd pf{fd, POLLIN, 0};
        ::poll(&pf, 1, 50);
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
            if ((ev->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(ev);
                if (!map->override_redirect && mapMs < 0)
                    mapMs = msSince(t0);
            }
            std::free(ev);
        }
        if (xcb_connection_has_error(c))
            break;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "mapwait: the command ended before it mapped a window\n");
            return 1;
        }
    }
    long rss = -1;
    if (mapMs >= 0 && rssAtMs >= 0) {
        const double left = rssAtMs - msSince(t0);
        if (left > 0)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(left));
        rss = rssAnonKiB(child);
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    xcb_disconnect(c);
    if (mapMs < 0) {
        std::fprintf(stderr, "mapwait: no window mapped within %.0f s\n", timeoutS);
        return 1;
    }
    std::printf("map_ms=%.3f rss_anon_kib=%ld\n", mapMs, rss);
    return 0;
}
