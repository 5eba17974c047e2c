#include "menu/menu_file_trust.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The path made absolute against the current folder and normalised without
// asking the file system, so that it names the entries as written.
bool MakeAbsolute(const char* pszPath, std::string& strAbsolute) {
    std::string path = pszPath;
    if (path.empty() || path.front() != '/') {
        std::unique_ptr<char, decltype(&std::free)> pCwd(getcwd(nullptr, 0), &std::free);
        if (!pCwd)
            return false;
        path = std::string(pCwd.get()) + "/" + path;
    }
    strAbsolute = std::filesystem::path(path).lexically_normal().string();
    while (strAbsolute.size() > 1 && strAbsolute.back() == '/')
        strAbsolute.pop_back();
    return true;
}

// The user's name, or "user N" where the user database has none.
std::string OwnerName(uid_t nUid) {
    long nSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(nSize > 0 ? static_cast<size_t>(nSize) : 1024);
    for (;;) {
        passwd entry{};
        passwd* pFound = nullptr;
        int nError = getpwuid_r(nUid, &entry, buffer.data(), buffer.size(), &pFound);
        if (nError == ERANGE && buffer.size() < 1024 * 1024) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (nError == 0 && pFound && pFound->pw_name && *pFound->pw_name)
            return pFound->pw_name;
        return "user " + std::to_string(nUid);
    }
}

// Worded as the checker words a file it cannot open.
std::string ErrnoText(int nErrno) {
    switch (nErrno) {
    case ENOENT:
        return "no such file or folder";
    case EACCES:
        return "permission denied";
    case ENOTDIR:
        return "a part of the path is no folder";
    default:
        return std::strerror(nErrno);
    }
}

} // namespace

CMenuFileTrust CMenuFileTrust::Judge(const char* pszPath) {
    const uid_t nPerson = geteuid();
    std::string strAbsolute;
    if (!pszPath || !*pszPath)
        return Unexamined("", ENOENT);
    if (!MakeAbsolute(pszPath, strAbsolute))
        return Unexamined(pszPath, errno);
    CMenuFileTrust written = JudgeEntries(strAbsolute, nPerson);
    if (!written.IsTrusted())
        return written;
    std::unique_ptr<char, decltype(&std::free)> pReal(realpath(strAbsolute.c_str(), nullptr),
                                                      &std::free);
    if (!pReal)
        return Unexamined(strAbsolute, errno);
    if (strAbsolute == pReal.get())
        return written;
    return JudgeEntries(pReal.get(), nPerson);
}

CMenuFileTrust CMenuFileTrust::JudgeEntries(const std::string& strAbsolute, uid_t nPerson) {
    // From / down, so that the verdict names the highest entry at fault: a
    // file's own mode matters little while a folder above it is open to all.
    for (size_t nEnd = 1;; ++nEnd) {
        nEnd = strAbsolute.find('/', nEnd);
        const std::string entry =
            strAbsolute.substr(0, nEnd == std::string::npos ? strAbsolute.size() : nEnd);
        struct stat st {};
        if (lstat(entry.c_str(), &st) != 0)
            return Unexamined(entry, errno);
        const bool bForeign = st.st_uid != nPerson && st.st_uid != 0;
        mode_t nWriters = st.st_mode & (S_IWGRP | S_IWOTH);
        if (S_ISLNK(st.st_mode) || (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)))
            nWriters = 0;
        if (bForeign || nWriters != 0) {
            CMenuFileTrust verdict;
            verdict.m_fault = Fault::Unsafe;
            verdict.m_strPath = entry;
            verdict.m_kind = S_ISLNK(st.st_mode)   ? EntryKind::Link
                             : S_ISDIR(st.st_mode) ? EntryKind::Folder
                                                   : EntryKind::File;
            verdict.m_bForeignOwner = bForeign;
            if (bForeign)
                verdict.m_strOwner = OwnerName(st.st_uid);
            verdict.m_nWriters = nWriters;
            verdict.m_nMode = st.st_mode & 07777;
            return verdict;
        }
        if (nEnd == std::string::npos)
            return {};
    }
}

CMenuFileTrust CMenuFileTrust::Unexamined(const std::string& strPath, int nErrno) {
    CMenuFileTrust verdict;
    verdict.m_fault = Fault::Unexamined;
    verdict.m_strPath = strPath;
    verdict.m_nErrno = nErrno;
    return verdict;
}

std::string CMenuFileTrust::Describe() const {
    switch (m_fault) {
    case Fault::None:
        return {};
    case Fault::Unexamined:
        return m_strPath + " cannot be examined: " + ErrnoText(m_nErrno);
    case Fault::Unsafe:
        break;
    }
    std::string text = m_kind == EntryKind::Link     ? "the link "
                       : m_kind == EntryKind::Folder ? "the folder "
                                                     : "the file ";
    text += m_strPath;
    if (m_bForeignOwner)
        text += " belongs to " + m_strOwner;
    if (m_nWriters != 0) {
        text += m_bForeignOwner ? " and can be written by " : " can be written by ";
        text += m_nWriters == (S_IWGRP | S_IWOTH) ? "its group and others"
                : m_nWriters == S_IWGRP           ? "its group"
                                                  : "others";
    }
    // A link's mode is always the same and tells nothing.
    if (m_kind != EntryKind::Link) {
        char szMode[8];
        std::snprintf(szMode, sizeof szMode, "%04o", static_cast<unsigned>(m_nMode));
        text += std::string(" (mode ") + szMode + ")";
    }
    return text;
}
