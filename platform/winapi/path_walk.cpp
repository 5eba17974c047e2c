#include "platform/winapi/internal/path_walk.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string Parent(const std::string& folder) {
    const std::size_t slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

// The names of `path` still to look up, the next one last.
void PushNames(const std::string& path, std::vector<std::string>& pending) {
    std::size_t end = path.size();
    while (end > 0) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
        if (end > begin) {
            pending.push_back(path.substr(begin, end - begin));
        }
        if (slash == std::string::npos) {
            break;
        }
        end = slash;
    }
}

bool ReadLink(const std::string& path, std::string& target) {
    char buffer[4096];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof buffer) {
        return false; // gone meanwhile, or longer than any path the system takes
    }
    target.assign(buffer, static_cast<std::size_t>(n));
    return true;
}

void Add(std::vector<KPathStep>& steps, KPathStep step) {
    if (std::find(steps.begin(), steps.end(), step) == steps.end()) {
        steps.push_back(std::move(step));
    }
}

} // namespace

std::vector<KPathStep> KWalkPath(const std::string& path) {
    std::vector<KPathStep> steps;
    std::vector<std::string> pending;
    PushNames(path, pending);
    // Only real folders are ever held here, so ".." is their parent.
    std::string folder = "/";
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        if (name == ".") {
            continue;
        }
        if (name == "..") {
            folder = Parent(folder);
            continue;
        }
        const std::string at = Join(folder, name);
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            Add(steps, {folder, name});
            return steps;
        }
        if (S_ISLNK(st.st_mode)) {
            Add(steps, {folder, name});
            std::string target;
            if (++links > kMaxPathLinks || !ReadLink(at, target)) {
                return steps;
            }
            // What is left of the path now comes after where the link leads.
            PushNames(target, pending);
            if (target.front() == '/') {
                folder = "/";
            }
            continue;
        }
        if (pending.empty()) {
            Add(steps, {folder, name});
            if (S_ISDIR(st.st_mode)) {
                Add(steps, {at, ""});
            }
            return steps;
        }
        if (!S_ISDIR(st.st_mode)) {
            Add(steps, {folder, name});
            return steps;
        }
        folder = at;
    }
    // The path was "/", or ended in "..": a folder, and no name in it.
    Add(steps, {folder, ""});
    return steps;
}
