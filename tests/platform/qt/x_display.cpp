/*
 * Forks a child that becomes Xvfb and learns the display number it picked through a pipe. The
 * process id in g_server links the two functions: stopping signals that child and reaps it.
 */
#include "x_display.h"

#include <QByteArray>

#include <cstdlib>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t g_server = 0;

} // namespace

bool StartXDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) {
        return false;
    }
    g_server = ::fork();
    if (g_server == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM); // a test that crashes leaves no server
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                 "640x480x24", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    // Ends at the newline after the number, or at end of file if the child exits without writing,
    // which leaves number empty.
    while (::read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        return false;
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

void StopXDisplay() {
    if (g_server > 0) {
        ::kill(g_server, SIGTERM);
        ::waitpid(g_server, nullptr, 0);
        g_server = 0;
    }
}
