// Whether a menu file may start programs and open documents: a file that
// another user can change would let them run programs as its reader.
//
// A file is trusted when the file and every folder above it up to / belong
// to the effective user or to root, and none of them can be written by its
// group or by others. A folder with the sticky bit (like /tmp) may be
// writable by all: there, only an entry's owner (or the folder's, or root)
// can rename or remove it, and the entry beneath it on the path has to belong
// to the user or to root anyway. A symbolic link has no mode of its own, so
// only its owner counts.
//
// The path is judged twice: as written (made absolute against the current
// folder, lexically), since a link on the way can be re-pointed by whoever
// can write the folder it stands in; and where it leads once every link is
// followed, since that is the file that is read. What cannot be examined (a
// missing entry, a folder that cannot be searched) is not trusted.
//
// The verdict holds for the moment it is taken: a caller judges right before
// acting on the file.
#pragma once

#include <string>
#include <sys/types.h>

class CMenuFileTrust {
public:
    enum class Fault {
        None,       // trusted
        Unexamined, // the entry could not be looked at; GetErrno() says why
        Unsafe,     // the entry belongs to someone else, or others can write it
    };
    enum class EntryKind { File, Folder, Link };

    // Judges pszPath now, for the effective user.
    static CMenuFileTrust Judge(const char* pszPath);

    bool IsTrusted() const { return m_fault == Fault::None; }
    Fault GetFault() const { return m_fault; }
    // The file, folder or link at fault, as an absolute path; empty when
    // trusted.
    const std::string& GetPath() const { return m_strPath; }
    EntryKind GetKind() const { return m_kind; }
    int GetErrno() const { return m_nErrno; }
    // For an Unsafe entry: its owner, when that is neither the user nor root,
    // and which of the group and others can write it (S_IWGRP, S_IWOTH).
    bool HasForeignOwner() const { return m_bForeignOwner; }
    const std::string& GetOwnerName() const { return m_strOwner; }
    mode_t GetWriters() const { return m_nWriters; }
    // Permission bits and the set-id and sticky bits, as ls -l shows them.
    mode_t GetMode() const { return m_nMode; }

    // The verdict as one clause naming the entry, its owner and its mode,
    // the mode written as four octal digits, e.g.
    //   the file /home/u/menu.dat belongs to bob and can be written by its
    //   group and others (mode 0666)
    //   the folder /srv/menus can be written by its group (mode 0775)
    //   /home/u/menu.dat cannot be examined: no such file or directory
    // Empty when trusted.
    std::string Describe() const;

private:
    // Each entry of the absolute path from / down, without following a link
    // at its end.
    static CMenuFileTrust JudgeEntries(const std::string& strAbsolute, uid_t nPerson);
    static CMenuFileTrust Unexamined(const std::string& strPath, int nErrno);

    Fault m_fault = Fault::None;
    std::string m_strPath;
    EntryKind m_kind = EntryKind::File;
    int m_nErrno = 0;
    bool m_bForeignOwner = false;
    std::string m_strOwner;
    mode_t m_nWriters = 0;
    mode_t m_nMode = 0;
};
