/*
 * Finds the user's home folder and copies it into the caller's buffer: an absolute HOME wins, else
 * the user database is asked.
 */
#include "platform/winapi/shell.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The account's own folder, as the user database has it; empty when it has none.
std::string AccountHome() {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    for (;;) {
        passwd entry = {};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        // From 1024 bytes the buffer doubles up to 1 MiB; ERANGE at that size ends the loop with
        // an empty string.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return error == 0 && found && found->pw_dir ? std::string(found->pw_dir) : std::string();
    }
}

} // namespace

HRESULT SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD, LPSTR pszPath) {
    if (csidl != CSIDL_PROFILE || !pszPath) {
        return E_INVALIDARG;
    }
    const char* home = std::getenv("HOME");
    const std::string path = home && home[0] == '/' ? std::string(home) : AccountHome();
    // A path of exactly MAX_PATH characters is refused too, since its NUL would not fit.
    if (path.empty() || path[0] != '/' || path.size() >= MAX_PATH) {
        pszPath[0] = '\0';
        return E_FAIL;
    }
    std::memcpy(pszPath, path.c_str(), path.size() + 1);
    return S_OK;
}
