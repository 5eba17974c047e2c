/*
 * Checks a start request step by step, then hands it to the current desktop, which makes the
 * process. CreateProcessA settles the words, then the folder, then the program, since a relative
 * program path depends on the folder; the first step that fails decides the last error. The
 * helpers above it signal failure with an empty string or a lookup status, and only CreateProcessA
 * turns these into error codes. No state is kept here between calls.
 */
#include "platform/winapi/process.h"

#include "platform/command_words.h"
#include "platform/desktop/desktop.h"
#include "platform/program_lookup.h"
#include "platform/winapi/error.h"
#include "platform/winapi/internal/start_environment.h"
#include "platform/winapi/shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

std::string HomeFolder() {
    char path[MAX_PATH];
    return SUCCEEDED(SHGetFolderPathA(HWND(), CSIDL_PROFILE, HANDLE(), SHGFP_TYPE_CURRENT, path))
               ? std::string(path)
               : std::string();
}

std::string CurrentFolder() {
    std::vector<char> buffer(256);
    // getcwd reports ERANGE while the buffer is too small, so it grows from 256 to 512, 1024 and
    // so on; any other error, such as a removed folder, ends in an empty string.
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) {
            return std::string();
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// The folder the program runs in, absolute; empty when it is none this user
// may enter (or the current folder is gone).
std::string FolderToStartIn(LPCSTR requested) {
    std::string folder;
    if (requested && requested[0] == '/') {
        folder = requested;
    } else {
        folder = CurrentFolder();
        // An empty current folder must stay empty: with "sub" appended it would become "/sub", an
        // unrelated folder under the root. From "/home", "sub" gives "/home/sub", while null or ""
        // leaves "/home".
        if (!folder.empty() && requested && requested[0] != '\0') {
            folder += "/";
            folder += requested;
        }
    }
    struct stat st = {};
    // On a folder, X_OK asks for the right to enter it, not to list it.
    const bool usable = !folder.empty() && ::stat(folder.c_str(), &st) == 0 &&
                        S_ISDIR(st.st_mode) && ::access(folder.c_str(), X_OK) == 0;
    return usable ? folder : std::string();
}

// NAME=value strings one after the other, each ending in NUL, the block
// ending in an empty one.
std::vector<std::string> BlockVariables(const char* block) {
    std::vector<std::string> variables;
    // For "A=1\0B=2\0\0" each step skips 3 characters and their NUL, then stops at the empty
    // string; a block that starts with NUL gives no variables.
    for (const char* variable = block; *variable; variable += std::strlen(variable) + 1) {
        variables.emplace_back(variable);
    }
    return variables;
}

// The PATH the process was started with; without one, the system's own
// default, as the C library's execvp takes then.
std::string SearchPath() {
    if (const char* path = KStartEnvironmentValue("PATH")) {
        return path;
    }
    // Called without a buffer, confstr returns the size needed with the NUL counted, or 0 when
    // there is no value; the NUL it writes into the string is dropped again below.
    std::string fallback(::confstr(_CS_PATH, nullptr, 0), '\0');
    if (!fallback.empty()) {
        ::confstr(_CS_PATH, fallback.data(), fallback.size());
        fallback.pop_back();
    }
    return fallback;
}

// A named application is a path, taken from the current folder when it is
// relative, and never looked up on PATH.
KProgramLookup FindNamed(LPCSTR name) {
    // A bare "tool" becomes "./tool", so that its slash marks it as a path.
    const std::string path = std::strchr(name, '/') ? std::string(name) : "./" + std::string(name);
    return KProgramLookup::Find(path, "", CurrentFolder());
}

DWORD ErrorOf(KStartOutcome outcome) {
    switch (outcome) {
    case KStartOutcome::kNotFound:
        return ERROR_FILE_NOT_FOUND;
    case KStartOutcome::kNotExecutable:
        return ERROR_ACCESS_DENIED;
    case KStartOutcome::kBadFormat:
        return ERROR_BAD_EXE_FORMAT;
    case KStartOutcome::kNoDesktop:
        return ERROR_NOT_SUPPORTED;
    case KStartOutcome::kStarted:
    case KStartOutcome::kNoResources:
        break;
    }
    return ERROR_NO_SYSTEM_RESOURCES;
}

} // namespace

BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID lpEnvironment,
                    LPCSTR lpCurrentDirectory, LPSTARTUPINFOA,
                    LPPROCESS_INFORMATION lpProcessInformation) {
    // Cleared before any check, so a failed call leaves no stale process id behind.
    if (lpProcessInformation) {
        *lpProcessInformation = PROCESS_INFORMATION{};
    }
    if (lpApplicationName && lpApplicationName[0] == '\0') {
        lpApplicationName = nullptr;
    }
    std::vector<std::string> words;
    if (lpCommandLine) {
        const KCommandWords split = KCommandWords::Split(lpCommandLine, HomeFolder());
        if (split.GetStatus() == KCommandWords::Status::kOpenQuote) {
            return Fail(ERROR_INVALID_COMMAND_LINE);
        }
        words = split.Words();
    }
    // Blanks alone split into no words, so they count as a missing command line; this also
    // guarantees that words.front() exists below.
    if (words.empty()) {
        if (!lpApplicationName) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        words.emplace_back(lpApplicationName);
    }
    const std::string directory = FolderToStartIn(lpCurrentDirectory);
    if (directory.empty()) {
        return Fail(ERROR_DIRECTORY);
    }
    // With an application name, the first word is only what the program sees as its own name and
    // plays no part in the lookup.
    const KProgramLookup program =
        lpApplicationName ? FindNamed(lpApplicationName)
                          : KProgramLookup::Find(words.front(), SearchPath(), directory);
    if (program.GetStatus() == KProgramLookup::Status::kNotFound) {
        return Fail(ERROR_FILE_NOT_FOUND);
    }
    if (program.GetStatus() == KProgramLookup::Status::kNotExecutable) {
        return Fail(ERROR_ACCESS_DENIED);
    }

    KProcessRequest request;
    request.program = program.Path();
    // The words are moved out only now, as the lookup above still reads the first one.
    request.args = std::move(words);
    // A given block replaces the start environment entirely, and a PATH inside it has no effect on
    // the lookup already done.
    request.environment = lpEnvironment ? BlockVariables(static_cast<const char*>(lpEnvironment))
                                        : KStartEnvironment();
    request.directory = directory;
    const KStartResult result = KCurrentDesktop().StartProcess(request);
    if (result.outcome != KStartOutcome::kStarted) {
        // The folder may have gone since it was looked at; the program is
        // then not to blame.
        return Fail(FolderToStartIn(lpCurrentDirectory).empty() ? ERROR_DIRECTORY
                                                                : ErrorOf(result.outcome));
    }
    if (lpProcessInformation) {
        lpProcessInformation->dwProcessId = static_cast<DWORD>(result.processId);
    }
    return TRUE;
}
