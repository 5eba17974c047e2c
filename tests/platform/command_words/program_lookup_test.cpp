// Finding a program: on a PATH of folders in a temporary tree, and at a path
// of its own, for a runnable file, a file that may not be run, a folder of
// the program's name and nothing at all.
#include "platform/program_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test has a fresh tree in which first/ precedes second/ on the search path, so an answer
// from second/ shows that the lookup went on past a name it could not run.
class ProgramLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kestro-lookup-XXXXXX").string();
        // mkdtemp writes the folder's real name over the X's, so it needs a writable string;
        // m_root takes the name only once the folder exists.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        // first/ has the names as nothing that runs; second/ has them runnable.
        File("first/prog", 0644);
        File("first/noexec", 0644);
        fs::create_directories(m_root + "/first/dir");
        fs::create_directories(m_root + "/second/dir");
        File("second/prog", 0755);
        File("second/run", 0700);
        fs::create_symlink(m_root + "/second/run", m_root + "/second/link");
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Makes missing parent folders itself. The mode is set by chmod after the file is written, so
    // the umask has no say in it.
    void File(const std::string& relative, mode_t mode) const {
        const std::string path = m_root + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "#!/bin/sh\n";
        ::chmod(path.c_str(), mode);
    }

    // "found PATH", "not executable PATH" or "not found", paths relative to the tree.
    std::string Find(const std::string& word, const std::string& path,
                     const std::string& base = "") const {
        // With the root cut off, "<root>/second/prog" is told as "second/prog"; a path outside the
        // tree stays whole.
        const KProgramLookup found = KProgramLookup::Find(word, path, base);
        std::string where = found.Path();
        // rfind from position 0 matches at the very start only, which makes it a prefix test.
        if (where.rfind(m_root + "/", 0) == 0) {
            where = where.substr(m_root.size() + 1);
        }
        switch (found.GetStatus()) {
        case KProgramLookup::Status::kFound:
            return "found " + where;
        case KProgramLookup::Status::kNotExecutable:
            return "not executable " + where;
        case KProgramLookup::Status::kNotFound:
            return "not found";
        }
        return "?";
    }

    std::string Both() const { return m_root + "/first:" + m_root + "/second"; }

    std::string m_root;
};

TEST_F(ProgramLookupTest, OnPathTheFirstRunnableFileWins) {
    EXPECT_EQ(Find("prog", Both()), "found second/prog");
    EXPECT_EQ(Find("run", Both()), "found second/run");
    // A symbolic link is followed to see whether it runs, but is answered under its own name.
    EXPECT_EQ(Find("link", Both()), "found second/link");
    // An entry's trailing slash is not doubled: the answer is second/prog, not second//prog.
    EXPECT_EQ(Find("prog", m_root + "/second/:" + m_root + "/first"), "found second/prog");
}

TEST_F(ProgramLookupTest, OnPathOnlyNamesThatDoNotRunAreNotExecutable) {
    EXPECT_EQ(Find("noexec", Both()), "not executable first/noexec");
    EXPECT_EQ(Find("dir", Both()), "not executable first/dir");
    // Without second/ behind it, the same name that was passed over above becomes the answer.
    EXPECT_EQ(Find("prog", m_root + "/first"), "not executable first/prog");
    EXPECT_EQ(Find("missing", Both()), "not found");
    EXPECT_EQ(Find("prog", ""), "not found");
    EXPECT_EQ(Find("", Both()), "not found");
}

TEST_F(ProgramLookupTest, EmptyAndRelativeEntriesOfPathArePassedOver) {
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(::chdir((m_root + "/second").c_str()), 0);
    // The process stands in second/, where prog is runnable, so an empty entry or "." read as the
    // current folder would find it.
    const std::string inHere = Find("prog", ":.:second::");
    const std::string besideThem = Find("prog", "::" + m_root + "/second:");
    ASSERT_EQ(::chdir(before), 0);
    EXPECT_EQ(inHere, "not found");
    EXPECT_EQ(besideThem, "found second/prog");
}

TEST_F(ProgramLookupTest, AWordWithASlashIsThatPathAndNoPathIsSearched) {
    EXPECT_EQ(Find(m_root + "/second/prog", ""), "found second/prog");
    EXPECT_EQ(Find(m_root + "/first/prog", Both()), "not executable first/prog");
    EXPECT_EQ(Find(m_root + "/second/dir", Both()), "not executable second/dir");
    EXPECT_EQ(Find(m_root + "/second/dir/", Both()), "not executable second/dir/");
    EXPECT_EQ(Find(m_root + "/second/nothing", Both()), "not found");
    // prog is a file, so nothing can lie beneath it, and that counts as not found.
    EXPECT_EQ(Find(m_root + "/second/prog/x", Both()), "not found");
    EXPECT_EQ(Find("second/prog", "", m_root), "found second/prog");
    // The base has no prog of its own; the runnable one on the path must not be taken instead.
    EXPECT_EQ(Find("./prog", Both(), m_root), "not found");
    // The word is joined to the base as written, so "./" stays in the answer.
    EXPECT_EQ(Find("./prog", "", m_root + "/second"), "found second/./prog");
}

} // namespace
