// kestro-launch-recorder OUT [--stay] [WORD...]: a program for tests to have
// started, that writes down what it was started with. It writes OUT (through
// OUT.tmp and a rename, so a reader never sees half of it), one fact a line:
//   arg N TEXT         each of its words, argv[0] too
//   cwd PATH
//   pid N / ppid N / sid N / pgid N
//   fd N TARGET        each open descriptor, where it leads
//   env TEXT           each variable, NAME=value
//   blocked N          each signal in its mask
//   ignored N          each signal it found ignored
//   handled N          each signal it found with a handler
// Texts escape a backslash as \\ and every byte outside printable ASCII as
// \xNN. With --stay it then waits until a signal ends it.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\\') {
            out += "\\\\";
        } else if (b < 0x20 || b >= 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<int> OpenDescriptors() {
    std::vector<int> fds;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) {
        return fds;
    }
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const int fd = std::atoi(entry->d_name);
        if (fd != own) {
            fds.push_back(fd);
        }
    }
    ::closedir(dir);
    return fds;
}

std::string LinkTarget(int fd) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path, target, sizeof target - 1);
    return n < 0 ? std::string("?") : std::string(target, static_cast<std::size_t>(n));
}

std::string Record(int argc, char** argv) {
    std::string out;
    const auto line = [&out](const std::string& what, const std::string& value) {
        out += what + " " + value + "\n";
    };
    for (int i = 0; i < argc; ++i) {
        line("arg " + std::to_string(i), Escaped(argv[i]));
    }
    char cwd[PATH_MAX];
    line("cwd", ::getcwd(cwd, sizeof cwd) ? Escaped(cwd) : std::string("?"));
    line("pid", std::to_string(::getpid()));
    line("ppid", std::to_string(::getppid()));
    line("sid", std::to_string(::getsid(0)));
    line("pgid", std::to_string(::getpgrp()));
    for (const int fd : OpenDescriptors()) {
        line("fd " + std::to_string(fd), Escaped(LinkTarget(fd)));
    }
    for (char** variable = environ; *variable; ++variable) {
        line("env", Escaped(*variable));
    }
    sigset_t mask;
    sigemptyset(&mask);
    ::sigprocmask(SIG_BLOCK, nullptr, &mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sigismember(&mask, sig) == 1) {
            line("blocked", std::to_string(sig));
        }
        struct sigaction action = {};
        if (::sigaction(sig, nullptr, &action) != 0) {
            continue;
        }
        if (action.sa_handler == SIG_IGN) {
            line("ignored", std::to_string(sig));
        } else if (action.sa_handler != SIG_DFL) {
            line("handled", std::to_string(sig));
        }
    }
    return out;
}

bool WriteFile(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp";
    FILE* file = std::fopen(temp.c_str(), "w");
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written && std::rename(temp.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: kestro-launch-recorder OUT [--stay] [WORD...]\n", stderr);
        return 2;
    }
    // Taken before anything here opens a descriptor of its own.
    const std::string record = Record(argc, argv);
    if (!WriteFile(argv[1], record)) {
        std::perror(argv[1]);
        return 1;
    }
    if (argc > 2 && std::strcmp(argv[2], "--stay") == 0) {
        for (;;) {
            ::pause();
        }
    }
    return 0;
}
