// Opening a document: the platform settles what lpFile names (a path made
// absolute and found there, or an address) and hands it to the desktop's
// opener, waiting for its verdict in a nested loop as for any modal thing.
#include "platform/winapi/error.h"
#include "platform/winapi/internal/modal_loop.h"
#include "platform/winapi/internal/start_environment.h"
#include "platform/winapi/shell.h"

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// A scheme as addresses have it: a letter, then letters, digits, '+', '-'
// or '.', up to the first ':'. A one-letter scheme is a scheme too: there
// are no drive letters here.
bool IsAddress(std::string_view file) {
    if (file.empty() || !IsAsciiLetter(file[0])) {
        return false;
    }
    for (std::size_t i = 1; i < file.size(); ++i) {
        const char c = file[i];
        if (c == ':') {
            return true;
        }
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return false;
}

bool IsOpenVerb(LPCSTR verb) {
    if (!verb || !*verb) {
        return true;
    }
    const std::string_view open = "open";
    std::string_view given = verb;
    if (given.size() != open.size()) {
        return false;
    }
    for (std::size_t i = 0; i < open.size(); ++i) {
        const char c =
            given[i] >= 'A' && given[i] <= 'Z' ? static_cast<char>(given[i] + 32) : given[i];
        if (c != open[i]) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> CurrentFolder() {
    std::string buffer(256, '\0');
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) {
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

std::string Joined(const std::string& folder, std::string_view name) {
    if (name.empty()) {
        return folder;
    }
    if (!folder.empty() && folder.back() == '/') {
        return folder + std::string(name);
    }
    return folder + "/" + std::string(name);
}

// `path` made absolute: a leading ~ or ~/ is the home folder, anything else
// relative is taken from `folder` (absolute). nullopt when the home folder
// is not to be had.
std::optional<std::string> Absolute(const std::string& path, const std::string& folder) {
    if (path == "~" || path.starts_with("~/")) {
        CHAR home[MAX_PATH] = {};
        if (FAILED(SHGetFolderPathA(HWND(), CSIDL_PROFILE, HANDLE(), SHGFP_TYPE_CURRENT, home))) {
            return std::nullopt;
        }
        return Joined(home, std::string_view(path).substr(path == "~" ? 1 : 2));
    }
    if (path.starts_with('/')) {
        return path;
    }
    return Joined(folder, path);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// ERROR_SUCCESS when `path` is there (a symbolic link counts where it
// leads); else whether the item itself or a folder on its way is missing.
DWORD Presence(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        return ERROR_SUCCESS;
    }
    switch (errno) {
    case EACCES:
        return ERROR_ACCESS_DENIED;
    case ENOENT:
        break;
    default:
        // ENOTDIR, ELOOP, ENAMETOOLONG: the way to it is not a way.
        return ERROR_PATH_NOT_FOUND;
    }
    struct stat folder {};
    if (::stat(FolderOf(path).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode)) {
        return ERROR_FILE_NOT_FOUND;
    }
    return ERROR_PATH_NOT_FOUND;
}

DWORD ErrorOf(int outcome) {
    switch (static_cast<KOpenOutcome>(outcome)) {
    case KOpenOutcome::kOpened:
        return ERROR_SUCCESS;
    case KOpenOutcome::kNotFound:
        return ERROR_FILE_NOT_FOUND;
    case KOpenOutcome::kNoApplication:
        return ERROR_NO_ASSOCIATION;
    case KOpenOutcome::kNoOpener:
        return ERROR_NOT_SUPPORTED;
    case KOpenOutcome::kFailed:
        break;
    }
    return ERROR_DDE_FAIL;
}

BOOL Failed(DWORD error) {
    SetLastError(error);
    return FALSE;
}

} // namespace

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* pExecInfo) {
    if (!pExecInfo || !pExecInfo->lpFile || !*pExecInfo->lpFile ||
        (pExecInfo->lpParameters && *pExecInfo->lpParameters) || !IsOpenVerb(pExecInfo->lpVerb)) {
        return Failed(ERROR_INVALID_PARAMETER);
    }
    const std::optional<std::string> current = CurrentFolder();
    if (!current) {
        return Failed(ERROR_PATH_NOT_FOUND);
    }
    KOpenRequest request;
    request.owner = pExecInfo->hwnd;
    request.environment = KStartEnvironment();
    request.directory = *current;
    if (pExecInfo->lpDirectory && *pExecInfo->lpDirectory) {
        const std::string directory = pExecInfo->lpDirectory;
        request.directory = directory.starts_with('/') ? directory : Joined(*current, directory);
        struct stat st {};
        if (::stat(request.directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return Failed(ERROR_DIRECTORY);
        }
    }
    const std::string file = pExecInfo->lpFile;
    if (IsAddress(file)) {
        request.target = file;
    } else {
        const std::optional<std::string> path = Absolute(file, request.directory);
        if (!path) {
            return Failed(ERROR_PATH_NOT_FOUND);
        }
        if (const DWORD missing = Presence(*path); missing != ERROR_SUCCESS) {
            return Failed(missing);
        }
        request.target = *path;
        request.isPath = true;
    }
    const std::optional<KModalAnswer> answer = KAskDesktop(request);
    if (!answer) {
        return Failed(ERROR_CANCELLED);
    }
    if (const DWORD error = ErrorOf(answer->code); error != ERROR_SUCCESS) {
        return Failed(error);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
