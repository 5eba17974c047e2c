// Where the user's settings store lives and how it is read and changed on
// disk. The store is $XDG_CONFIG_HOME/kestro/registry.txt (else
// $HOME/.config/...; a relative XDG_CONFIG_HOME is ignored), mode 0600 in a
// directory of mode 0700.
//
// A change is a read-modify-write under an exclusive flock of registry.lock
// beside the store (the lock file is never replaced, so the lock survives the
// rename), written to a fresh registry.txt.tmp, flushed, renamed over the
// store, and the directory flushed: a crash leaves the old store or the new
// one, and two copies of the program lose none of each other's values. A read
// takes the file as it is, since it is only ever replaced whole.
//
// Odd files, as a user's folder may hold them (each said on standard error):
// - the folder or the store belongs to another user, or others may write it:
//   reads and changes are refused with ERROR_ACCESS_DENIED;
// - registry.txt is no regular file (a pipe, a device, a directory, a loop of
//   links): it reads as holding no keys, and changes are refused with
//   ERROR_ACCESS_DENIED; a link to nothing is no store yet, and the first
//   change replaces the link;
// - registry.txt is larger than kMaxStoreBytes: reads and changes fail with
//   ERROR_NOT_ENOUGH_MEMORY, and no change makes a store larger than that;
// - registry.lock is no regular file, or registry.txt.tmp a directory:
//   changes are refused with ERROR_ACCESS_DENIED; any other leftover .tmp is
//   removed, never written through;
// - another copy holds the lock for longer than kLockWait: the change fails
//   with ERROR_TIMEOUT, naming the holder's process when it is known;
// - the store or its folder may not be written (its mode, a read-only file
//   system), or the store may not be read: the change, or the read, is
//   refused with ERROR_ACCESS_DENIED.
// Nothing is opened in a way that can block.
//
// A foreign store (see registry_file.h) reads as holding no keys. The first
// change keeps it beside as registry.txt.bad-<UTC time> and starts afresh;
// if it cannot be kept, or the new store cannot be written, the change is
// refused and nothing is left beside.
#pragma once

#include "platform/winapi/internal/registry_file.h"
#include "platform/winapi/types.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

class KRegistryDisk {
public:
    // Far above any real store: a few values, the longest a text of 32 KiB
    // (128 KiB when every byte is escaped).
    static constexpr std::size_t kMaxStoreBytes = std::size_t{1} << 20;
    // A change takes milliseconds; a holder that keeps the lock this long is
    // stopped or stuck.
    static constexpr std::chrono::milliseconds kLockWait{3000};

    // The current user's store, from the environment as it is now.
    static KRegistryDisk ForCurrentUser();
    explicit KRegistryDisk(std::string directory) : m_directory(std::move(directory)) {}

    std::string FilePath() const { return m_directory + "/registry.txt"; }

    // ERROR_SUCCESS with the store's contents (empty when there is no store
    // yet, or something else stands in its place), or an error code when the
    // store exists and cannot, or may not, be read.
    LONG Read(KRegistryFile& file) const;

    // ERROR_SUCCESS when a change could be written now, else why not
    // (ERROR_ACCESS_DENIED for a store or a directory that cannot be written).
    LONG CheckWritable() const;

    // Applies `change` to the current contents under the lock. The store is
    // rewritten only when `change` returns ERROR_SUCCESS and the text differs.
    LONG Update(const std::function<LONG(KRegistryFile&)>& change) const;

    // What the store last said on standard error on this thread (said or,
    // being said before, only meant), since ForgetReason: the reason for a
    // refusal, in the words a person reads. Empty when it said nothing.
    static void ForgetReason();
    static std::string LastReason();

    // The "read-only store" fault switch: while it is on, the store behaves as
    // one the user may read but not write (root passes every permission
    // check, so tests cannot make a store read-only otherwise).
    static void SetReadOnlyFault(bool on);

private:
    LONG SetAside(std::string& keptAs) const;
    LONG Replace(const std::string& bytes, bool setAside) const;

    std::string m_directory; // empty when no home directory could be found
};
