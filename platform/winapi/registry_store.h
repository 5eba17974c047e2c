// Where the user's settings store lives and how it is read and changed on
// disk. The store is $XDG_CONFIG_HOME/kestro/registry.txt (else
// $HOME/.config/...; a relative XDG_CONFIG_HOME is ignored), mode 0600 in a
// directory of mode 0700.
//
// A change is a read-modify-write under an exclusive flock of registry.lock
// beside the store (the lock file is never replaced, so the lock survives the
// rename), written to registry.txt.tmp, flushed, renamed over the store, and
// the directory flushed: a crash leaves the old store or the new one, and two
// copies of the program lose none of each other's values. A read takes the
// file as it is, since it is only ever replaced whole.
//
// A foreign store (see registry_file.h) reads as holding no keys. The first
// change keeps it beside as registry.txt.bad-<UTC time> and starts afresh;
// if it cannot be kept, the change is refused.
#pragma once

#include "platform/winapi/registry_file.h"
#include "platform/winapi/types.h"

#include <functional>
#include <string>

class KRegistryStore {
public:
    // The current user's store, from the environment as it is now.
    static KRegistryStore ForCurrentUser();
    explicit KRegistryStore(std::string directory) : m_directory(std::move(directory)) {}

    std::string FilePath() const { return m_directory + "/registry.txt"; }

    // ERROR_SUCCESS with the store's contents (empty when there is no file
    // yet), or an error code when the file exists and cannot be read.
    LONG Read(KRegistryFile& file) const;

    // ERROR_SUCCESS when a change could be written now, else why not
    // (ERROR_ACCESS_DENIED for a store or a directory that cannot be written).
    LONG CheckWritable() const;

    // Applies `change` to the current contents under the lock. The store is
    // rewritten only when `change` returns ERROR_SUCCESS and the text differs.
    LONG Update(const std::function<LONG(KRegistryFile&)>& change) const;

    // The "read-only store" fault switch: while it is on, the store behaves as
    // one the user may read but not write (root passes every permission
    // check, so tests cannot make a store read-only otherwise).
    static void SetReadOnlyFault(bool on);

private:
    LONG SetAside(const std::string& bytes) const;
    LONG Replace(const std::string& bytes) const;

    std::string m_directory; // empty when no home directory could be found
};
