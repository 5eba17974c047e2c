// Who can change a menu file: a table of small trees of files, folders and
// links with their modes and owners, and the verdict on one path in each.
// The verdicts are taken in a child process that runs as the person: as an
// unprivileged user when the test runs as root (so that root can make the
// entries of someone else, and of root), else as the user running the test,
// who can make only their own.
#include "menu/menu_file_trust.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

enum class Owner { Person, Other, Root };
enum class Kind { File, Folder, Link };

struct Entry {
    const char* path; // under the row's folder
    Kind kind;
    unsigned mode = 0; // not for a link
    Owner owner = Owner::Person;
    const char* target = nullptr; // a link's
};

struct TrustCase {
    const char* name;
    std::vector<Entry> entries;
    const char* judged;      // under the row's folder, or under cwd when that is given
    const char* cwd;         // the folder the person judges from, under the row's folder
    const char* description; // "" for trusted; '@' stands for the row's folder, '%' for the
                             // other user's name
};

// Root makes the entries; the person and the other user are two users of no
// privilege, the other one with a name in the user database.
constexpr uid_t kRootPerson = 65533;
constexpr uid_t kOther = 65534;

const std::vector<TrustCase> kOwnEntries = {
    {"a file of one's own, 0644 in a 0755 folder",
     {{"d", Kind::Folder, 0755}, {"d/menu.dat", Kind::File, 0644}},
     "d/menu.dat",
     nullptr,
     ""},
    {"a file its group can write",
     {{"d", Kind::Folder, 0755}, {"d/menu.dat", Kind::File, 0664}},
     "d/menu.dat",
     nullptr,
     "the file @/d/menu.dat can be written by its group (mode 0664)"},
    {"a file others can write",
     {{"d", Kind::Folder, 0755}, {"d/menu.dat", Kind::File, 0646}},
     "d/menu.dat",
     nullptr,
     "the file @/d/menu.dat can be written by others (mode 0646)"},
    {"a file all can write",
     {{"d", Kind::Folder, 0755}, {"d/menu.dat", Kind::File, 0666}},
     "d/menu.dat",
     nullptr,
     "the file @/d/menu.dat can be written by its group and others (mode 0666)"},
    {"a folder its group can write",
     {{"d", Kind::Folder, 0775}, {"d/menu.dat", Kind::File, 0644}},
     "d/menu.dat",
     nullptr,
     "the folder @/d can be written by its group (mode 0775)"},
    {"a folder all can write, without the sticky bit",
     {{"d", Kind::Folder, 0777}, {"d/menu.dat", Kind::File, 0644}},
     "d/menu.dat",
     nullptr,
     "the folder @/d can be written by its group and others (mode 0777)"},
    {"one's own file right in a sticky folder all can write",
     {{"d", Kind::Folder, 01777}, {"d/menu.dat", Kind::File, 0644}},
     "d/menu.dat",
     nullptr,
     ""},
    {"the highest entry at fault is named",
     {{"a", Kind::Folder, 0775}, {"a/b", Kind::Folder, 0777}, {"a/b/menu.dat", Kind::File, 0666}},
     "a/b/menu.dat",
     nullptr,
     "the folder @/a can be written by its group (mode 0775)"},
    {"a relative path is judged from the current folder up",
     {{"d", Kind::Folder, 0775}, {"d/menu.dat", Kind::File, 0644}},
     "menu.dat",
     "d",
     "the folder @/d can be written by its group (mode 0775)"},
    {"a link to a folder, standing in a folder all can write",
     {{"d", Kind::Folder, 0777},
      {"t", Kind::Folder, 0755},
      {"t/menu.dat", Kind::File, 0644},
      {"d/to", Kind::Link, 0, Owner::Person, "../t"}},
     "d/to/menu.dat",
     nullptr,
     "the folder @/d can be written by its group and others (mode 0777)"},
    {"a path up and down again is judged where it is",
     {{"d", Kind::Folder, 0777}, {"t", Kind::Folder, 0755}, {"t/menu.dat", Kind::File, 0644}},
     "../t/menu.dat",
     "d",
     ""},
    {"a link in a folder all can write, to a trusted file",
     {{"l", Kind::Folder, 0777},
      {"t", Kind::Folder, 0755},
      {"t/menu.dat", Kind::File, 0644},
      {"l/menu.dat", Kind::Link, 0, Owner::Person, "../t/menu.dat"}},
     "l/menu.dat",
     nullptr,
     "the folder @/l can be written by its group and others (mode 0777)"},
    {"a trusted link to a file in a folder all can write",
     {{"l", Kind::Folder, 0755},
      {"u", Kind::Folder, 0777},
      {"u/menu.dat", Kind::File, 0644},
      {"l/menu.dat", Kind::Link, 0, Owner::Person, "../u/menu.dat"}},
     "l/menu.dat",
     nullptr,
     "the folder @/u can be written by its group and others (mode 0777)"},
    {"a trusted link to a trusted file",
     {{"l", Kind::Folder, 0755},
      {"t", Kind::Folder, 0755},
      {"t/menu.dat", Kind::File, 0600},
      {"l/menu.dat", Kind::Link, 0, Owner::Person, "../t/menu.dat"}},
     "l/menu.dat",
     nullptr,
     ""},
    {"a missing file",
     {{"d", Kind::Folder, 0755}},
     "d/menu.dat",
     nullptr,
     "@/d/menu.dat cannot be examined: no such file or folder"},
    {"a link that leads nowhere",
     {{"d", Kind::Folder, 0755}, {"d/menu.dat", Kind::Link, 0, Owner::Person, "gone.dat"}},
     "d/menu.dat",
     nullptr,
     "@/d/menu.dat cannot be examined: no such file or folder"},
    {"a folder that cannot be searched",
     {{"d", Kind::Folder, 0600}, {"d/menu.dat", Kind::File, 0644}},
     "d/menu.dat",
     nullptr,
     "@/d/menu.dat cannot be examined: permission denied"},
    {"a file under a file",
     {{"d", Kind::Folder, 0755}, {"d/menu.dat", Kind::File, 0644}},
     "d/menu.dat/x",
     nullptr,
     "@/d/menu.dat/x cannot be examined: a part of the path is no folder"},
};

const std::vector<TrustCase> kOthersEntries = {
    {"a file of someone else's",
     {{"d", Kind::Folder, 0755}, {"d/menu.dat", Kind::File, 0644, Owner::Other}},
     "d/menu.dat",
     nullptr,
     "the file @/d/menu.dat belongs to % (mode 0644)"},
    {"a file of someone else's that all can write",
     {{"d", Kind::Folder, 0755}, {"d/menu.dat", Kind::File, 0666, Owner::Other}},
     "d/menu.dat",
     nullptr,
     "the file @/d/menu.dat belongs to % and can be written by its group and others (mode "
     "0666)"},
    {"someone else's file right in a sticky folder all can write",
     {{"d", Kind::Folder, 01777, Owner::Root}, {"d/menu.dat", Kind::File, 0644, Owner::Other}},
     "d/menu.dat",
     nullptr,
     "the file @/d/menu.dat belongs to % (mode 0644)"},
    {"a sticky folder of someone else's",
     {{"d", Kind::Folder, 01777, Owner::Other}, {"d/menu.dat", Kind::File, 0644}},
     "d/menu.dat",
     nullptr,
     "the folder @/d belongs to % (mode 1777)"},
    {"a folder of someone else's",
     {{"d", Kind::Folder, 0755, Owner::Other}, {"d/menu.dat", Kind::File, 0644}},
     "d/menu.dat",
     nullptr,
     "the folder @/d belongs to % (mode 0755)"},
    {"someone else's link to one's own file",
     {{"d", Kind::Folder, 0755},
      {"d/real.dat", Kind::File, 0644},
      {"d/menu.dat", Kind::Link, 0, Owner::Other, "real.dat"}},
     "d/menu.dat",
     nullptr,
     "the link @/d/menu.dat belongs to %"},
    {"root's file in one's own folder",
     {{"d", Kind::Folder, 0755}, {"d/menu.dat", Kind::File, 0644, Owner::Root}},
     "d/menu.dat",
     nullptr,
     ""},
    {"root's file in a sticky folder of root's",
     {{"d", Kind::Folder, 01777, Owner::Root}, {"d/menu.dat", Kind::File, 0644, Owner::Root}},
     "d/menu.dat",
     nullptr,
     ""},
    {"a folder of root's that the person cannot search",
     {{"d", Kind::Folder, 0700, Owner::Root}, {"d/menu.dat", Kind::File, 0644}},
     "d/menu.dat",
     nullptr,
     "@/d/menu.dat cannot be examined: permission denied"},
};

std::string Replaced(std::string text, char mark, const std::string& by) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, 1, by);
    return text;
}

std::string OtherName() {
    const passwd* pEntry = getpwuid(kOther);
    return pEntry ? pEntry->pw_name : "user " + std::to_string(kOther);
}

class MenuFileTrustTest : public ::testing::Test {
protected:
    struct Ask {
        std::string cwd; // empty: stay
        std::string path;
    };

    void SetUp() override {
        m_bRoot = geteuid() == 0;
        m_nPerson = m_bRoot ? kRootPerson : geteuid();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kestro-trust-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Links in the temporary folder's own path would make the verdicts
        // on where a path leads name other folders than the rows do.
        m_base = std::filesystem::canonical(pattern).string();
        m_folders.push_back(m_base);
        ASSERT_EQ(chmod(m_base.c_str(), 0755), 0);
        SetOwner(m_base, Owner::Person);
        const std::string strUnfit = UnfitFolderAbove(m_base);
        if (!strUnfit.empty()) {
            GTEST_SKIP() << "the temporary folder lies under " << strUnfit
                         << ", which others can change: set TMPDIR to a folder under /tmp";
        }
    }

    // The first folder above path that belongs to neither root nor the
    // person, or that others can write without its sticky bit: a tree there
    // cannot be trusted whatever its rows hold. Looked at here without the
    // judge, so that a fault of the judge fails the rows instead of skipping
    // them.
    std::string UnfitFolderAbove(const std::string& path) const {
        for (std::filesystem::path folder = std::filesystem::path(path).parent_path();;
             folder = folder.parent_path()) {
            struct stat st {};
            if (stat(folder.c_str(), &st) != 0 || (st.st_uid != 0 && st.st_uid != m_nPerson) ||
                ((st.st_mode & 022) != 0 && (st.st_mode & S_ISVTX) == 0))
                return folder.string();
            if (folder == folder.root_path())
                return {};
        }
    }

    void TearDown() override {
        // The person's own test leaves folders it cannot enter.
        for (const std::string& folder : m_folders)
            chmod(folder.c_str(), 0700);
        std::error_code error;
        std::filesystem::remove_all(m_base, error);
    }

    uid_t Uid(Owner owner) const {
        switch (owner) {
        case Owner::Person:
            return m_nPerson;
        case Owner::Other:
            return kOther;
        case Owner::Root:
            break;
        }
        return 0;
    }

    void SetOwner(const std::string& path, Owner owner) {
        if (!m_bRoot)
            return;
        const uid_t nUid = Uid(owner);
        ASSERT_EQ(lchown(path.c_str(), nUid, static_cast<gid_t>(nUid)), 0) << path;
    }

    // Makes every entry first, then gives each its owner and mode, the
    // deepest first, so that a folder closed to the person still gets its
    // contents.
    void Build(const std::string& row, const std::vector<Entry>& entries) {
        ASSERT_EQ(mkdir(row.c_str(), 0755), 0);
        m_folders.push_back(row);
        SetOwner(row, Owner::Person);
        for (const Entry& entry : entries) {
            const std::string path = row + "/" + entry.path;
            switch (entry.kind) {
            case Kind::Folder:
                ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
                m_folders.push_back(path);
                break;
            case Kind::File:
                ASSERT_TRUE(std::ofstream(path) << "ITEM a\r\nFUNCTION NONE\r\n") << path;
                break;
            case Kind::Link:
                ASSERT_EQ(symlink(entry.target, path.c_str()), 0) << path;
                break;
            }
        }
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            const std::string path = row + "/" + it->path;
            SetOwner(path, it->owner);
            if (it->kind != Kind::Link) {
                ASSERT_EQ(chmod(path.c_str(), it->mode), 0) << path;
            }
        }
    }

    // Each verdict's Describe(), taken in a child that runs as the person.
    std::vector<std::string> JudgeAsPerson(const std::vector<Ask>& asks) {
        int fds[2];
        if (pipe(fds) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return {};
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            if (m_bRoot &&
                (setgroups(0, nullptr) != 0 || setresgid(m_nPerson, m_nPerson, m_nPerson) != 0 ||
                 setresuid(m_nPerson, m_nPerson, m_nPerson) != 0))
                _exit(3);
            for (const Ask& ask : asks) {
                std::string text = ask.cwd.empty() || chdir(ask.cwd.c_str()) == 0
                                       ? CMenuFileTrust::Judge(ask.path.c_str()).Describe()
                                       : "cannot change to " + ask.cwd;
                text += '\0';
                if (write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size()))
                    _exit(4);
            }
            _exit(0);
        }
        close(fds[1]);
        std::string out;
        char buffer[4096];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<size_t>(n));
        close(fds[0]);
        int nStatus = 0;
        EXPECT_EQ(waitpid(pid, &nStatus, 0), pid);
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << nStatus;
        std::vector<std::string> verdicts;
        for (size_t begin = 0, end; (end = out.find('\0', begin)) != std::string::npos;
             begin = end + 1)
            verdicts.push_back(out.substr(begin, end - begin));
        return verdicts;
    }

    void ExpectVerdicts(const std::vector<TrustCase>& cases) {
        std::vector<Ask> asks;
        std::vector<std::string> rows;
        for (size_t i = 0; i < cases.size(); ++i) {
            const TrustCase& c = cases[i];
            const std::string row = m_base + "/row" + std::to_string(i);
            Build(row, c.entries);
            rows.push_back(row);
            asks.push_back({c.cwd ? row + "/" + c.cwd : std::string(),
                            c.cwd ? c.judged : row + "/" + c.judged});
        }
        const std::vector<std::string> verdicts = JudgeAsPerson(asks);
        ASSERT_EQ(verdicts.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            EXPECT_EQ(verdicts[i],
                      Replaced(Replaced(cases[i].description, '@', rows[i]), '%', OtherName()));
        }
    }

    bool m_bRoot = false;
    uid_t m_nPerson = 0;
    std::string m_base;
    std::vector<std::string> m_folders;
};

TEST_F(MenuFileTrustTest, ModesOfOnesOwnEntries) {
    ExpectVerdicts(kOwnEntries);
}

TEST_F(MenuFileTrustTest, EntriesOfOthersAndOfRoot) {
    if (!m_bRoot) {
        GTEST_SKIP() << "making an entry another user's or root's takes root";
    }
    ExpectVerdicts(kOthersEntries);
}

// What a caller builds its message from, beside the one line; judged as the
// user running the test.
TEST(MenuFileTrust, TheVerdictNamesTheEntryItsOwnerAndItsMode) {
    std::string path = (std::filesystem::temp_directory_path() / "kestro-trust-XXXXXX").string();
    const int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(chmod(path.c_str(), 0664), 0);
    const CMenuFileTrust verdict = CMenuFileTrust::Judge(path.c_str());
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const CMenuFileTrust trusted = CMenuFileTrust::Judge(path.c_str());
    std::remove(path.c_str());

    EXPECT_EQ(verdict.GetFault(), CMenuFileTrust::Fault::Unsafe);
    EXPECT_EQ(verdict.GetPath(), std::filesystem::path(path).lexically_normal().string());
    EXPECT_EQ(verdict.GetKind(), CMenuFileTrust::EntryKind::File);
    EXPECT_FALSE(verdict.HasForeignOwner());
    EXPECT_EQ(verdict.GetWriters(), mode_t{S_IWGRP});
    EXPECT_EQ(verdict.GetMode(), mode_t{0664});

    if (!trusted.IsTrusted()) {
        GTEST_SKIP() << "the temporary folder is not trusted: " << trusted.Describe();
    }
    EXPECT_EQ(trusted.Describe(), "");
    EXPECT_EQ(trusted.GetPath(), "");
    EXPECT_EQ(CMenuFileTrust::Judge("").GetFault(), CMenuFileTrust::Fault::Unexamined);
}

} // namespace
