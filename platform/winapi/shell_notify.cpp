// Change notification over inotify: one instance for the process, a watch on
// each folder where the system looks up a name on the way to a registered
// item (a rename, a new file or a re-pointed link shows only to its folder),
// and a registration's changes coalesced before its window is told. The
// desktop's loop watches the instance (desktop_input.h).
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_input.h"
#include "platform/no_destructor.h"
#include "platform/winapi/error.h"
#include "platform/winapi/internal/kuser.h"
#include "platform/winapi/internal/message_queue_state.h"
#include "platform/winapi/internal/path_walk.h"
#include "platform/winapi/internal/platform_faults.h"
#include "platform/winapi/shell.h"
#include "platform/winapi/user.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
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

// One look-up on the way to a registered item, and the watch on its folder.
struct KWatch {
    std::string folder; // absolute, with no link in it
    std::string name;   // the name looked up in it; empty: every item of the folder
    int wd = -1;        // -1 while the folder cannot be watched
};

struct KRegistration {
    ULONG id = 0;
    HWND hwnd;
    UINT message = 0;
    LONG events = 0;
    std::string path; // absolute, as registered
    // Every look-up the system makes to reach the item (KWalkPath), walked
    // anew whenever one of them changes: each link of a chain, then the item.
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

// The instance is made at the first need and then lives as long as the
// process. Where the system has none to give (its limit of instances, or of
// open files, reached), each registration tries again; so does nothing else,
// and a loop that found none looks again at its waits (desktop_input.h).
int Instance() {
    KChangeState& s = State();
    if (s.fd < 0) {
        s.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    s.tried = true;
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

// Watches that are let go of; a folder another registration still looks at
// (inotify gives one watch per folder) stays watched.
void Release(const std::vector<KWatch>& watches, ULONG except) {
    for (const KWatch& w : watches) {
        if (w.wd >= 0 && !InUse(w.wd, except)) {
            ::inotify_rm_watch(State().fd, w.wd);
        }
    }
}

bool WantOfResources(int err) {
    return err == ENOSPC || err == ENOMEM;
}

// A watch on the folder of each look-up on the way to `path`. `err` is the
// first want of resources met, else the error of the first look-up's
// folder, else 0: the folder of a later one that cannot be watched (not to
// be looked into, gone meanwhile) is left out until the next walk.
std::vector<KWatch> WatchWay(const std::string& path, int& err) {
    err = 0;
    std::vector<KWatch> out;
    for (KPathStep& step : KWalkPath(path)) {
        KWatch w;
        w.folder = std::move(step.folder);
        w.name = std::move(step.name);
        w.wd = ::inotify_add_watch(State().fd, w.folder.c_str(), kFolderMask);
        if (w.wd < 0 && (out.empty() || (WantOfResources(errno) && !WantOfResources(err)))) {
            err = errno;
        }
        out.push_back(std::move(w));
    }
    return out;
}

// Something on the way changed: what the path leads through is looked up
// again, and what is no longer on the way is no longer watched.
void Rewalk(KRegistration& r) {
    int err = 0;
    std::vector<KWatch> old = std::exchange(r.watches, WatchWay(r.path, err));
    Release(old, 0);
}

// The folder itself went (deleted, moved away, unmounted): its watch is gone,
// and every registration that looked up a name in it walks its way again.
void FolderGone(int wd, KTime now) {
    for (KRegistration& r : State().registrations) {
        bool gone = false;
        for (KWatch& w : r.watches) {
            if (w.wd == wd) {
                w.wd = -1;
                gone = true;
                Note(r, w.name.empty() ? SHCNE_RMDIR : SHCNE_DELETE, now);
            }
        }
        if (gone) {
            Rewalk(r);
        }
    }
}

bool EndsInFolder(const KRegistration& r) {
    return r.watches.back().name.empty();
}

void Apply(const inotify_event& e, KTime now) {
    auto& regs = State().registrations;
    if (e.mask & IN_Q_OVERFLOW) {
        // Changes were lost: each item may have changed, and so may its way.
        for (KRegistration& r : regs) {
            Note(r, EndsInFolder(r) ? SHCNE_UPDATEDIR : SHCNE_UPDATEITEM, now);
            Rewalk(r);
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
    // A name that comes or goes on the way may lead elsewhere now: a link
    // re-pointed, a folder where a file was, a missing folder made.
    const bool renamed = (e.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) != 0;
    const char* name = e.len ? e.name : "";
    for (KRegistration& r : regs) {
        bool told = false;
        bool way = false;
        for (const KWatch& w : r.watches) {
            if (w.wd == e.wd && (w.name.empty() || w.name == name)) {
                told = true;
                way = way || (renamed && !w.name.empty());
            }
        }
        if (told) {
            Note(r, EventOf(e.mask), now);
        }
        if (way) {
            Rewalk(r);
        }
    }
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
    std::string folder, name;
    Split(path, folder, name);
    if (!IsFolder(path) && !IsFolder(folder)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    KRegistration r;
    r.hwnd = hwnd;
    r.message = wMsg;
    r.events = fEvents;
    r.path = path;
    int err = 0;
    r.watches = WatchWay(path, err);
    if (err != 0) {
        // Half a watch would leave changes unseen while the caller counts on
        // it; without one it reads on its own timer and registers again.
        Release(r.watches, 0);
        SetLastError(ErrorOf(err));
        return 0;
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
    Release(at->watches, at->id);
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
            Release(it->watches, it->id);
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

void KForgetChangeInstance() {
    KResetChanges();
    KChangeState& s = State();
    if (s.fd >= 0) {
        ::close(s.fd);
    }
    // Ids go on from where they were: one a window still holds stays stale.
    s.fd = -1;
    s.tried = false;
}

int KFileChangeFd() {
    return State().tried ? State().fd : Instance();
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
        bool told = r.path == absolute;
        for (const KWatch& w : r.watches) {
            const bool item = w.folder == folder && (w.name.empty() || w.name == name);
            const bool self = w.name.empty() && w.folder == absolute;
            told = told || item || self;
        }
        if (told) {
            Note(r, event, now);
        }
    }
}

void KInputFileUpdated(const std::string& path) {
    KInputFileChanged(path, SHCNE_UPDATEITEM);
}
