// The registry calls over the user's settings store. An open key is a path
// and the rights it was opened with; every call reads the store afresh, so
// two copies of the program see each other's changes.
#include "platform/winapi/registry.h"

#include "platform/no_destructor.h"
#include "platform/winapi/internal/handle_table.h"
#include "platform/winapi/internal/registry_disk.h"
#include "platform/winapi/internal/registry_file.h"
#include "platform/winapi/internal/system_messages.h"

#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

namespace {

constexpr DWORD kDelete = 0x00010000;
constexpr DWORD kWriteDac = 0x00040000;
constexpr DWORD kWriteOwner = 0x00080000;
// The rights that change the store; any of them needs a store that can be written.
constexpr REGSAM kChangingRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | kDelete | kWriteDac | kWriteOwner;

struct KOpenKey {
    KRegistryPath path;
    REGSAM access = 0;
};

// What an HKEY stands for: the user's store at a path, or a root that holds nothing.
struct KKeyRef {
    KRegistryPath path;
    REGSAM access = 0;
    bool emptyRoot = false;
};

std::mutex g_mutex;
// Built on first use and never destroyed, so a key may be opened or closed
// from any static constructor or destructor.
KHandleTable<HKEY, KOpenKey>& Keys() {
    static KNoDestructor<KHandleTable<HKEY, KOpenKey>> keys(0xA);
    return *keys;
}

bool IsPredefined(HKEY h) {
    return h == HKEY_CURRENT_USER || h == HKEY_CLASSES_ROOT || h == HKEY_LOCAL_MACHINE;
}

LONG Resolve(HKEY h, KKeyRef& out) {
    if (h == HKEY_CURRENT_USER) {
        out = KKeyRef{{}, KEY_ALL_ACCESS, false};
        return ERROR_SUCCESS;
    }
    if (h == HKEY_CLASSES_ROOT || h == HKEY_LOCAL_MACHINE) {
        out = KKeyRef{{}, KEY_ALL_ACCESS, true};
        return ERROR_SUCCESS;
    }
    const KOpenKey* key = Keys().Get(h);
    if (!key) {
        return ERROR_INVALID_HANDLE;
    }
    out = KKeyRef{key->path, key->access, false};
    return ERROR_SUCCESS;
}

// Appends the parts of a subkey name to `path`.
LONG AppendSubKey(LPCSTR subKey, KRegistryPath& path) {
    if (!subKey || !*subKey) {
        return ERROR_SUCCESS;
    }
    std::string part;
    for (const char* p = subKey;; ++p) {
        if (*p == '\\' || *p == '\0') {
            if (part.empty() || part.size() > KRegistryFile::kMaxKeyPart) {
                return ERROR_INVALID_PARAMETER;
            }
            path.push_back(std::move(part));
            part.clear();
            if (*p == '\0') {
                return ERROR_SUCCESS;
            }
        } else {
            part += *p;
        }
    }
}

// The key that hKey and a subkey name stand for: its parent and its path.
LONG ResolveSubKey(HKEY hKey, LPCSTR subKey, KKeyRef& parent, KRegistryPath& path) {
    if (const LONG r = Resolve(hKey, parent); r != ERROR_SUCCESS) {
        return r;
    }
    path = parent.path;
    return AppendSubKey(subKey, path);
}

// A right that changes the store is given only while the store can be written.
LONG CheckRights(const KRegistryDisk& store, REGSAM access) {
    return (access & kChangingRights) ? store.CheckWritable() : ERROR_SUCCESS;
}

// A root opened again with no subkey is the root itself; anything else gets a
// handle of its own.
LONG HandleFor(HKEY hKey, KRegistryPath path, REGSAM access, PHKEY phkResult) {
    if (IsPredefined(hKey) && path.empty()) {
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    const HKEY h = Keys().Add(std::make_unique<KOpenKey>(KOpenKey{std::move(path), access}));
    if (!h) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    *phkResult = h;
    return ERROR_SUCCESS;
}

// In a catch block: the error code for the exception being handled. No
// exception may leave a registry call, since its callers are C callers.
LONG CurrentExceptionCode() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (const std::length_error&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        // Besides memory, only the locking of a mutex can fail here.
        return ERROR_NO_SYSTEM_RESOURCES;
    }
}

// One registry call that reaches the store. When it fails, the reason the
// store gave (what it says on standard error) is kept as the account of that
// error, so that a program that shows the error's text shows the reason.
template <class Call> LONG Accounted(Call call) {
    KRegistryDisk::ForgetReason();
    const LONG result = call();
    try {
        KSetErrorDetail(static_cast<DWORD>(result),
                        result == ERROR_SUCCESS ? std::string() : KRegistryDisk::LastReason());
    } catch (...) {
        // Only the fuller text is lost; the call's result stands.
        KSetErrorDetail(ERROR_SUCCESS, std::string());
    }
    return result;
}

} // namespace

static LONG OpenKeyCall(HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired,
                        PHKEY phkResult) try {
    if (!phkResult) {
        return ERROR_INVALID_PARAMETER;
    }
    *phkResult = HKEY();
    std::lock_guard lock(g_mutex);
    KKeyRef parent;
    KRegistryPath path;
    if (const LONG r = ResolveSubKey(hKey, lpSubKey, parent, path); r != ERROR_SUCCESS) {
        return r;
    }
    if (parent.emptyRoot) {
        return ERROR_FILE_NOT_FOUND;
    }
    const KRegistryDisk store = KRegistryDisk::ForCurrentUser();
    KRegistryFile file;
    if (const LONG r = store.Read(file); r != ERROR_SUCCESS) {
        return r;
    }
    if (!file.KeyExists(path)) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (const LONG r = CheckRights(store, samDesired); r != ERROR_SUCCESS) {
        return r;
    }
    return HandleFor(hKey, std::move(path), samDesired, phkResult);
} catch (...) {
    return CurrentExceptionCode();
}

static LONG CreateKeyCall(HKEY hKey, LPCSTR lpSubKey, DWORD /*Reserved*/, LPSTR /*lpClass*/,
                          DWORD dwOptions, REGSAM samDesired,
                          LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, PHKEY phkResult,
                          LPDWORD lpdwDisposition) try {
    if (!phkResult) {
        return ERROR_INVALID_PARAMETER;
    }
    *phkResult = HKEY();
    // A volatile key is kept like any other: the store has no memory-only part.
    if (!lpSubKey || (dwOptions & ~static_cast<DWORD>(REG_OPTION_VOLATILE)) != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard lock(g_mutex);
    KKeyRef parent;
    KRegistryPath path;
    if (const LONG r = ResolveSubKey(hKey, lpSubKey, parent, path); r != ERROR_SUCCESS) {
        return r;
    }
    if (parent.emptyRoot) {
        return ERROR_ACCESS_DENIED;
    }
    const KRegistryDisk store = KRegistryDisk::ForCurrentUser();
    KRegistryFile file;
    if (const LONG r = store.Read(file); r != ERROR_SUCCESS) {
        return r;
    }
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    if (file.KeyExists(path)) {
        if (const LONG r = CheckRights(store, samDesired); r != ERROR_SUCCESS) {
            return r;
        }
    } else {
        if (!(parent.access & KEY_CREATE_SUB_KEY)) {
            return ERROR_ACCESS_DENIED;
        }
        const LONG r = store.Update([&](KRegistryFile& current) {
            // Another copy may have made it since the read above.
            if (!current.KeyExists(path)) {
                current.CreateKey(path);
                disposition = REG_CREATED_NEW_KEY;
            }
            return ERROR_SUCCESS;
        });
        if (r != ERROR_SUCCESS) {
            return r;
        }
    }
    if (lpdwDisposition) {
        *lpdwDisposition = disposition;
    }
    return HandleFor(hKey, std::move(path), samDesired, phkResult);
} catch (...) {
    return CurrentExceptionCode();
}

LONG RegCloseKey(HKEY hKey) try {
    if (IsPredefined(hKey)) {
        return ERROR_SUCCESS;
    }
    std::lock_guard lock(g_mutex);
    return Keys().Remove(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
} catch (...) {
    return CurrentExceptionCode();
}

static LONG SetValueCall(HKEY hKey, LPCSTR lpValueName, DWORD /*Reserved*/, DWORD dwType,
                         const BYTE* lpData, DWORD cbData) try {
    std::lock_guard lock(g_mutex);
    KKeyRef key;
    if (const LONG r = Resolve(hKey, key); r != ERROR_SUCCESS) {
        return r;
    }
    if (key.emptyRoot || !(key.access & KEY_SET_VALUE)) {
        return ERROR_ACCESS_DENIED;
    }
    if (!lpData && cbData != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    KRegistryValue value;
    value.name = lpValueName ? lpValueName : "";
    value.type = dwType;
    if (cbData) {
        value.data.assign(reinterpret_cast<const char*>(lpData), cbData);
    }
    return KRegistryDisk::ForCurrentUser().Update([&](KRegistryFile& file) {
        if (!file.KeyExists(key.path)) {
            return ERROR_KEY_DELETED;
        }
        file.SetValue(key.path, value);
        return ERROR_SUCCESS;
    });
} catch (...) {
    return CurrentExceptionCode();
}

static LONG QueryValueCall(HKEY hKey, LPCSTR lpValueName, LPDWORD /*lpReserved*/, LPDWORD lpType,
                           LPBYTE lpData, LPDWORD lpcbData) try {
    if (lpData && !lpcbData) {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard lock(g_mutex);
    KKeyRef key;
    if (const LONG r = Resolve(hKey, key); r != ERROR_SUCCESS) {
        return r;
    }
    if (key.emptyRoot) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (!(key.access & KEY_QUERY_VALUE)) {
        return ERROR_ACCESS_DENIED;
    }
    KRegistryFile file;
    if (const LONG r = KRegistryDisk::ForCurrentUser().Read(file); r != ERROR_SUCCESS) {
        return r;
    }
    if (!file.KeyExists(key.path)) {
        return ERROR_KEY_DELETED;
    }
    const KRegistryValue* value = file.FindValue(key.path, lpValueName ? lpValueName : "");
    if (!value) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (value->data.size() > std::numeric_limits<DWORD>::max()) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    const auto size = static_cast<DWORD>(value->data.size());
    if (lpType) {
        *lpType = value->type;
    }
    if (lpData) {
        if (*lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        if (size) {
            std::memcpy(lpData, value->data.data(), size);
        }
    }
    if (lpcbData) {
        *lpcbData = size;
    }
    return ERROR_SUCCESS;
} catch (...) {
    return CurrentExceptionCode();
}

static LONG DeleteValueCall(HKEY hKey, LPCSTR lpValueName) try {
    std::lock_guard lock(g_mutex);
    KKeyRef key;
    if (const LONG r = Resolve(hKey, key); r != ERROR_SUCCESS) {
        return r;
    }
    if (key.emptyRoot || !(key.access & KEY_SET_VALUE)) {
        return ERROR_ACCESS_DENIED;
    }
    const std::string name = lpValueName ? lpValueName : "";
    return KRegistryDisk::ForCurrentUser().Update([&](KRegistryFile& current) {
        if (!current.KeyExists(key.path)) {
            return ERROR_KEY_DELETED;
        }
        return current.DeleteValue(key.path, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
} catch (...) {
    return CurrentExceptionCode();
}

static LONG DeleteKeyCall(HKEY hKey, LPCSTR lpSubKey) try {
    if (!lpSubKey || !*lpSubKey) {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard lock(g_mutex);
    KKeyRef parent;
    KRegistryPath path;
    if (const LONG r = ResolveSubKey(hKey, lpSubKey, parent, path); r != ERROR_SUCCESS) {
        return r;
    }
    if (parent.emptyRoot) {
        return ERROR_FILE_NOT_FOUND;
    }
    return KRegistryDisk::ForCurrentUser().Update([&](KRegistryFile& file) {
        if (!file.KeyExists(path)) {
            return ERROR_FILE_NOT_FOUND;
        }
        if (file.HasSubKeys(path)) {
            return ERROR_ACCESS_DENIED;
        }
        file.DeleteKey(path);
        return ERROR_SUCCESS;
    });
} catch (...) {
    return CurrentExceptionCode();
}

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                   PHKEY phkResult) {
    return Accounted([&] { return OpenKeyCall(hKey, lpSubKey, ulOptions, samDesired, phkResult); });
}

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition) {
    return Accounted([&] {
        return CreateKeyCall(hKey, lpSubKey, Reserved, lpClass, dwOptions, samDesired,
                             lpSecurityAttributes, phkResult, lpdwDisposition);
    });
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData) {
    return Accounted(
        [&] { return SetValueCall(hKey, lpValueName, Reserved, dwType, lpData, cbData); });
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData) {
    return Accounted(
        [&] { return QueryValueCall(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData); });
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    return Accounted([&] { return DeleteValueCall(hKey, lpValueName); });
}

LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    return Accounted([&] { return DeleteKeyCall(hKey, lpSubKey); });
}
