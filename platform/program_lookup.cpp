#include "platform/program_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

std::string Joined(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (out.empty() || out.back() != '/') {
        out += '/';
    }
    out += name;
    return out;
}

enum class Found { kNothing, kRunnable, kNotRunnable };

Found Look(const std::string& path) {
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0) {
        // A folder on the way that this user may not enter hides what is
        // there: that is a file they may not run, not a missing one.
        return errno == EACCES ? Found::kNotRunnable : Found::kNothing;
    }
    if (!S_ISREG(st.st_mode)) {
        return Found::kNotRunnable;
    }
    // The effective ids decide, as they do for the exec.
    return ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0 ? Found::kRunnable
                                                                      : Found::kNotRunnable;
}

} // namespace

KProgramLookup KProgramLookup::Find(std::string_view word, std::string_view path,
                                    std::string_view base) {
    KProgramLookup out;
    if (word.empty()) {
        return out;
    }
    if (word.find('/') != std::string_view::npos) {
        out.m_path = word.front() == '/' || base.empty() ? std::string(word) : Joined(base, word);
        const Found found = Look(out.m_path);
        out.m_status = found == Found::kRunnable  ? Status::kFound
                       : found == Found::kNothing ? Status::kNotFound
                                                  : Status::kNotExecutable;
        return out;
    }
    std::string firstNotRunnable;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view folder = path.substr(start, end - start);
        start = end + 1;
        // An empty entry means the current folder to a shell, and so would a
        // relative one: a program started from a menu is never taken from
        // wherever this process happens to be, so both are passed over.
        if (folder.empty() || folder.front() != '/') {
            continue;
        }
        std::string candidate = Joined(folder, word);
        const Found found = Look(candidate);
        if (found == Found::kRunnable) {
            out.m_status = Status::kFound;
            out.m_path = std::move(candidate);
            return out;
        }
        if (found == Found::kNotRunnable && firstNotRunnable.empty()) {
            firstNotRunnable = std::move(candidate);
        }
    }
    if (!firstNotRunnable.empty()) {
        out.m_status = Status::kNotExecutable;
        out.m_path = std::move(firstNotRunnable);
    }
    return out;
}
