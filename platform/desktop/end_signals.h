// The signals that ask a process to end (SIGTERM when the session ends,
// SIGINT from Ctrl-C in a terminal, SIGHUP when the terminal goes), turned
// into something a desktop's loop can wait on: the handler only writes a byte
// to a pipe, and the loop, seeing the pipe readable, reports the end of the
// session through desktop_input.h. A second signal after the first ends the
// process at once, by that signal's default action: a program that does not
// end when asked is not waited for twice.
#pragma once

#include <signal.h>

class KEndSignals {
public:
    // Takes the three signals until destroyed; the dispositions and the pipe
    // found before are put back then (a disposition set by someone else
    // meanwhile is left alone). A signal that is ignored is left ignored. Lives on one thread; when
    // one is made while another lives, it takes over until it goes.
    KEndSignals();
    ~KEndSignals();
    KEndSignals(const KEndSignals&) = delete;
    KEndSignals& operator=(const KEndSignals&) = delete;

    // Readable once a signal came; -1 when no pipe could be made (the
    // signals then keep their dispositions).
    int Fd() const { return m_pipe[0]; }
    // True when a signal came since the last call; empties the pipe.
    bool Take();
    // True once a signal came to the one that has them now, whether or not
    // the pipe was emptied since: what waits before the loop's own news
    // reach anyone (the wait for a notification area at start) ends on it.
    static bool Came();

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

    int m_pipe[2] = {-1, -1};
    // What was there before, put back by the destructor.
    struct sigaction m_before[3] = {};
    bool m_taken[3] = {};
    int m_outerWriteEnd = -1;
    int m_outerSignalled = 0;
};
