// Starting a program apart from this process, for a desktop to call once it
// has added what it has to the request (StartProcess, and its opener). The
// program gets a session of its own, standard input from /dev/null, this
// process's standard output and error and no other descriptor of it, every
// signal at its default (one ignored here too) and an empty signal mask, the
// request's environment and working folder. Safe to call with other threads
// running: between the fork and the exec only async-signal-safe calls are made.
//
// The result says whether the exec succeeded: the program runs once the call
// returns kStarted. The file is run as it is, never through a shell: one the
// system knows no way to run (no #! line, no known format) is kBadFormat. A
// working folder that is not there counts as kNotFound, one this user may
// not enter as kNotExecutable.
#pragma once

#include "platform/desktop/desktop.h"

// Nobody waits for a detached program: it is the child of a child that ends
// at once, so it never becomes this process's zombie (unless this process
// has made itself a subreaper).
KStartResult KStartDetached(const KProcessRequest& request);

// A watched program is this process's own child, for a caller that needs
// its exit status (an opener tells its verdict by it). pidFd is readable once
// it has ended; the caller then reaps it with KReapWatched, which closes
// pidFd. Where the system gives no pidFd, none (-1): the caller reaps with
// KReapWatched when it likes (it does not block).
struct KWatchedProcess {
    KStartResult result;
    int pidFd = -1;
};
KWatchedProcess KStartWatched(const KProcessRequest& request);
// The exit status (0 to 255) once the child has ended, -2 when a signal
// ended it, -1 while it runs (then nothing is closed). Once it has told an
// ending, pidFd is closed and -1 and processId 0: a later call, like one for
// a program that never started, answers -2.
int KReapWatched(KWatchedProcess& process);
