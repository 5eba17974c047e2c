// Change notification over inotify: one instance for the process, a watch on
// each folder that holds a registered item (a rename or a new file shows only
// to the folder), and a registration's changes coalesced before its window is
// told. The desktop's loop watches the instance (desktop_input.h).
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_input.h"
#include "platform/no_destructor.h"
#include "platform/winapi/error.h"
#include "platform/winapi/internal/kuser.h"
#include "platform/winapi/internal/message_queue_state.h"
#include "platform/winapi/internal/platform_faults.h"
#include "platform/winapi/shell.h"
#include "platform/winapi/user.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kqueue;

namespace {

// A burst of writes is told once: the window hears of it when the folder has
// been quiet this long, and never later than kLatestMs after the first change.
constexpr KTime kQuietMs = 200;
constexpr KTime kLatestMs = 750;

constexpr uint32_t kFolderMask = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                 IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                 IN_ONLYDIR;

// One folder looked at for a registration.
struct KWatch {
    std::string folder; // absolute
    std::string name;   // the item in it; empty: every item of the folder
    int wd = -1;        // -1 once the folder went
};

struct KRegistration {
    ULONG id = 0;
    HWND hwnd;
    UINT message = 0;
    LONG events = 0;
    // The item where it is named, and, for a symbolic link, where the link
    // leads: an edit of that file changes nothing in the link's folder.
    std::vector<KWatch> watches;
    bool pending = false;
    KTime first = 0;
    KTime due = 0;
    LONG last = 0;
};

struct KChangeState {
    int fd = -1;
    bool tried = false;
    ULONG lastId = 0;
    std::vector<KRegistration> registrations;
};

KChangeState& State() {
    static KNoDestructor<KChangeState> state;
    return *state;
}

// The instance lives as long as the process, so that a loop can watch one
// descriptor from its start; made at the first need.
int Instance() {
    KChangeState& s = State();
    if (!s.tried) {
        s.tried = true;
        s.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    return s.fd;
}

std::string Absolute(const char* path) {
    if (path[0] == '/') {
        return path;
    }
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) {
        return {};
    }
    std::string out = cwd;
    std::free(cwd);
    if (out.back() != '/') {
        out += '/';
    }
    return out + path;
}

// The folder and the name of an absolute path; "/" for an item at the root.
void Split(const std::string& path, std::string& folder, std::string& name) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const std::size_t slash = trimmed.rfind('/');
    folder = slash == 0 ? "/" : trimmed.substr(0, slash);
    name = trimmed.substr(slash + 1);
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

DWORD ErrorOf(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_NO_SYSTEM_RESOURCES; // ENOSPC: the watch limit; EMFILE: the instance limit
    }
}

void Note(KRegistration& r, LONG event, KTime now) {
    if (!(r.events & event)) {
        return;
    }
    if (!r.pending) {
        r.pending = true;
        r.first = now;
    }
    r.due = std::min(now + kQuietMs, r.first + kLatestMs);
    r.last = event;
    KCurrentLoop().Wake();
}

LONG EventOf(uint32_t mask) {
    const bool folder = (mask & IN_ISDIR) != 0;
    if (mask & IN_CREATE) {
        return folder ? SHCNE_MKDIR : SHCNE_CREATE;
    }
    if (mask & IN_DELETE) {
        return folder ? SHCNE_RMDIR : SHCNE_DELETE;
    }
    if (mask & (IN_MOVED_FROM | IN_MOVED_TO)) {
        return folder ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM;
    }
    if (mask & IN_ATTRIB) {
        return SHCNE_ATTRIBUTES;
    }
    return folder ? SHCNE_UPDATEDIR : SHCNE_UPDATEITEM;
}

// The folder itself went (deleted, moved away, unmounted): its watch is gone,
// and with it every item that was registered in it.
void FolderGone(int wd, KTime now) {
    for (KRegistration& r : State().registrations) {
        for (KWatch& w : r.watches) {
            if (w.wd == wd) {
                w.wd = -1;
                Note(r, w.name.empty() ? SHCNE_RMDIR : SHCNE_DELETE, now);
            }
        }
    }
}

void Apply(const inotify_event& e, KTime now) {
    auto& regs = State().registrations;
    if (e.mask & IN_Q_OVERFLOW) {
        // Changes were lost: each item may have changed.
        for (KRegistration& r : regs) {
            Note(r, r.watches.front().name.empty() ? SHCNE_UPDATEDIR : SHCNE_UPDATEITEM, now);
        }
        return;
    }
    if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
        // A folder moved away keeps its watch, which would now tell of
        // another place than the one registered.
        if (e.mask & IN_MOVE_SELF) {
            ::inotify_rm_watch(State().fd, e.wd);
        }
        FolderGone(e.wd, now);
        return;
    }
    const char* name = e.len ? e.name : "";
    for (KRegistration& r : regs) {
        for (const KWatch& w : r.watches) {
            if (w.wd == e.wd && (w.name.empty() || w.name == name)) {
                Note(r, EventOf(e.mask), now);
            }
        }
    }
}

bool InUse(int wd, ULONG except) {
    for (const KRegistration& r : State().registrations) {
        for (const KWatch& w : r.watches) {
            if (r.id != except && w.wd == wd) {
                return true;
            }
        }
    }
    return false;
}

// The folders of a registration that goes; a folder another one still looks
// at (inotify gives one watch per folder) stays watched.
void Unwatch(const KRegistration& gone) {
    for (const KWatch& w : gone.watches) {
        if (w.wd >= 0 && !InUse(w.wd, gone.id)) {
            ::inotify_rm_watch(State().fd, w.wd);
        }
    }
}

KWatch WatchFor(const std::string& path) {
    KWatch w;
    if (IsFolder(path)) {
        w.folder = path;
    } else {
        Split(path, w.folder, w.name);
    }
    w.wd = ::inotify_add_watch(State().fd, w.folder.c_str(), kFolderMask);
    return w;
}

// Where a symbolic link at `path` leads in the end; empty when it is none.
std::string LinkTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return {};
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        return {}; // a dangling link: its folder tells when the file appears
    }
    std::string out = resolved;
    std::free(resolved);
    return out;
}

} // namespace

PIDLIST_ABSOLUTE ILCreateFromPathA(LPCSTR pszPath) {
    if (!pszPath || !*pszPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string path = Absolute(pszPath);
    std::string folder, name;
    Split(path, folder, name);
    if (path.empty() || !(IsFolder(path) || IsFolder(folder))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    // One id of the path and its NUL, then the empty id that ends the list.
    const std::size_t idSize = sizeof(USHORT) + path.size() + 1;
    if (idSize > 0xFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* bytes = static_cast<BYTE*>(std::calloc(1, idSize + sizeof(USHORT)));
    if (!bytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const USHORT cb = static_cast<USHORT>(idSize);
    std::memcpy(bytes, &cb, sizeof cb);
    std::memcpy(bytes + sizeof cb, path.c_str(), path.size() + 1);
    return reinterpret_cast<PIDLIST_ABSOLUTE>(bytes);
}

void ILFree(LPITEMIDLIST pidl) {
    std::free(pidl);
}

ULONG SHChangeNotifyRegister(HWND hwnd, int /*fSources*/, LONG fEvents, UINT wMsg, int cEntries,
                             const SHChangeNotifyEntry* pshcne) {
    // One item per registration is all this platform watches.
    if (cEntries != 1 || !pshcne || !pshcne->pidl || pshcne->pidl->mkid.cb <= sizeof(USHORT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (KFaults().watchesFail || Instance() < 0) {
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
        return 0;
    }
    const auto* id = reinterpret_cast<const char*>(pshcne->pidl->mkid.abID);
    const std::string path(id, strnlen(id, pshcne->pidl->mkid.cb - sizeof(USHORT)));
    KRegistration r;
    r.hwnd = hwnd;
    r.message = wMsg;
    r.events = fEvents;
    r.watches.push_back(WatchFor(path));
    if (r.watches.front().wd < 0) {
        SetLastError(ErrorOf(errno));
        return 0;
    }
    // A link that is followed is watched where it leads, too, where that can be.
    if (const std::string target = LinkTarget(path); !target.empty()) {
        KWatch w = WatchFor(target);
        if (w.wd >= 0) {
            r.watches.push_back(std::move(w));
        }
    }
    KChangeState& s = State();
    r.id = ++s.lastId;
    if (r.id == 0) {
        r.id = ++s.lastId;
    }
    s.registrations.push_back(std::move(r));
    return s.registrations.back().id;
}

BOOL SHChangeNotifyDeregister(ULONG ulID) {
    auto& regs = State().registrations;
    auto at = std::find_if(regs.begin(), regs.end(),
                           [ulID](const KRegistration& r) { return r.id == ulID; });
    if (at == regs.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Unwatch(*at);
    regs.erase(at);
    return TRUE;
}

namespace kqueue {

void PostDueChanges() {
    const KTime now = KCurrentLoop().Now();
    for (KRegistration& r : State().registrations) {
        if (r.pending && r.due <= now) {
            r.pending = false;
            Post(r.hwnd, r.message, 0, r.last);
        }
    }
}

KTime ChangeDeadline() {
    KTime until = kForever;
    for (const KRegistration& r : State().registrations) {
        if (r.pending) {
            until = std::min(until, r.due);
        }
    }
    return until;
}

} // namespace kqueue

// A registration does not outlive its window: nobody would hear it.
void KForgetWindowChanges(HWND hwnd) {
    auto& regs = State().registrations;
    for (auto it = regs.begin(); it != regs.end();) {
        if (it->hwnd == hwnd) {
            Unwatch(*it);
            it = regs.erase(it);
        } else {
            ++it;
        }
    }
}

void KResetChanges() {
    KChangeState& s = State();
    while (!s.registrations.empty()) {
        SHChangeNotifyDeregister(s.registrations.back().id);
    }
    // What the old watches still said belongs to no one now.
    KInputFileChanges();
}

int KFileChangeFd() {
    return Instance();
}

bool KInputFileChanges() {
    const int fd = State().fd;
    if (fd < 0) {
        return false;
    }
    const KTime now = KCurrentLoop().Now();
    bool seen = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return seen;
        }
        seen = true;
        for (ssize_t at = 0; at < n;) {
            // Each record is padded so that the next one is aligned as the first.
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            Apply(*event, now);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

void KInputFileChanged(const std::string& path, LONG event) {
    const std::string absolute = Absolute(path.c_str());
    std::string folder, name;
    Split(absolute, folder, name);
    const KTime now = KCurrentLoop().Now();
    for (KRegistration& r : State().registrations) {
        for (const KWatch& w : r.watches) {
            const bool item = w.folder == folder && (w.name.empty() || w.name == name);
            const bool self = w.name.empty() && w.folder == absolute;
            if (item || self) {
                Note(r, event, now);
                break;
            }
        }
    }
}

void KInputFileUpdated(const std::string& path) {
    KInputFileChanged(path, SHCNE_UPDATEITEM);
}
