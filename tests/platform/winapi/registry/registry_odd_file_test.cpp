// The store among odd files where it expects its own. Each case puts one in
// place, then reads and writes through the registry calls in a child process
// with a time limit, and checks the error codes, what standard error said,
// that nothing outside the store changed, and the store's files afterwards.
#include "platform/winapi/internal/registry_disk.h"
#include "platform/winapi/internal/registry_file.h"
#include "platform/winapi/registry.h"

#include "tests/support/registry_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kKey = "Software\\Dornhaven\\Kestro";
// The same key as kKey, in the parts that KRegistryFile takes; change both together.
const KRegistryPath kPath = {"Software", "Dornhaven", "Kestro"};
// The table's rows spell this number out in the messages they expect.
constexpr uid_t kOtherUser = 65534;
// The time for the read and the write together; the case with a stopped lock holder gets the
// lock's own wait on top.
constexpr std::chrono::seconds kTimeLimit{5};

// What a case puts in place of, or beside, a store that holds "v" = "1.00".
enum class Odd {
    // From here to Directory, the odd thing stands at registry.txt itself, either in place of the
    // file or as a store of unusual size.
    Fifo,
    ZeroDevice,
    RandomDevice,
    HugeFile,
    OverTheBound,
    AtTheBound,
    DanglingLink,
    LinkLoop,
    Directory,
    // The Temp cases occupy registry.txt.tmp, which a write needs and a read does not: every one
    // of them still reads "1.00".
    TempHardLink,
    TempWideMode,
    TempOtherOwner,
    TempLink,
    TempDirectory,
    LockDirectory,
    LockLink,
    FolderOtherOwner,
    FolderWorldWritable,
    FolderGroupWritable,
    StoreOtherOwner,
    StoreWideMode,
    StoppedLockHolder,
    // The last two hold text without the store's header, and then make the write fail, to show
    // that the foreign text is still there afterwards.
    ForeignStoreDiskFull,
    ForeignStoreTempDirectory,
};

struct OddCase {
    const char* name;
    Odd odd;
    LONG read;        // opening the key with KEY_READ and querying "v", which must be "1.00"
    LONG write;       // creating the key with KEY_ALL_ACCESS and setting "v" to "2.00"
    // Looked for as a part of what was said, so an empty text accepts anything.
    const char* said; // on standard error; "<holder>" stands for the holder's process id
};

// gtest finds this by the argument's type and prints the case's name in place of its raw bytes.
void PrintTo(const OddCase& c, std::ostream* os) {
    *os << c.name;
}

// Giving a file to another user takes root, so these cases are skipped for everybody else.
bool NeedsRoot(Odd odd) {
    return odd == Odd::TempOtherOwner || odd == Odd::FolderOtherOwner ||
           odd == Odd::StoreOtherOwner;
}

// Each entry below a folder, with its kind, mode, owner, size, time and (for
// small files) bytes: two descriptions differ when anything changed.
std::map<std::string, std::string> Describe(const std::string& dir) {
    std::map<std::string, std::string> out;
    std::error_code ignored;
    // With the error code passed in, a folder that cannot be opened gives an empty map, and a
    // failed step ends the walk; neither throws.
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        const std::string path = it->path().string();
        struct stat st;
        // lstat describes a link itself. Following it would describe /dev/zero or fail on a
        // dangling link.
        if (::lstat(path.c_str(), &st) != 0) {
            continue;
        }
        // The time is taken to the nanosecond so that a rewrite with the same bytes can show as a
        // change.
        std::string d = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
                        std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec);
        // Larger files, such as the sparse one of 4 GiB, are told apart by size and time alone and
        // are not read.
        if (S_ISREG(st.st_mode) && st.st_size < 65536) {
            d += " " + ReadFileBytes(path);
        } else if (S_ISLNK(st.st_mode)) {
            d += " -> " + std::filesystem::read_symlink(path, ignored).string();
        }
        // Cuts off the folder and the slash, so "dir" must come without a slash at its end: for
        // "/t/outside", 11 characters go and "victim" is left.
        out[path.substr(dir.size() + 1)] = d;
    }
    return out;
}

std::string StoreWith(const std::string& v, std::size_t size) {
    std::string text =
        "; kestro-registry 1\n[Software\\Dornhaven\\Kestro]\n\"v\"=sz:\"" + v + "\"\n";
    // Fills up to exactly "size" bytes with one comment line; the 2 stands for its semicolon and
    // LF. With "1.00" the text before it has 62 bytes, so a size of 1048577 takes 1048513 letters.
    // The size must be at least the text plus 2, or the unsigned subtraction wraps around.
    text += ";" + std::string(size - text.size() - 2, 'x') + "\n";
    return text;
}

struct Outcome {
    // Both codes stay -1 unless the child reported them, and -1 is in no row of the table.
    LONG read = -1;
    LONG write = -1;
    std::string said;
    // True only when the child ended by itself and handed over both codes, so a crash counts as
    // not coming back, too.
    bool inTime = false;
    std::chrono::steady_clock::duration took{};
};

// Gives the first error code met, or -2 when the calls succeed but the data is wrong.
LONG ReadThroughTheCalls() {
    HKEY key;
    LONG r = RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key);
    if (r != ERROR_SUCCESS) {
        return r;
    }
    char text[8] = {};
    DWORD size = sizeof text;
    r = RegQueryValueExA(key, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    // The size counts as well: the value was set with 4 bytes and no NUL, and must come back as
    // just those.
    if (r == ERROR_SUCCESS && std::string(text, size) != "1.00") {
        return -2;
    }
    return r;
}

LONG WriteThroughTheCalls(bool diskFull) {
    if (diskFull) {
        // No file may grow past a few bytes: the new store cannot be written.
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit holds for regular files only, so the codes and messages still pass through the
        // pipes. With SIGXFSZ ignored, a write past 16 bytes fails with an error; by default the
        // signal would end the process. Neither setting can be taken back by the caller's next
        // step, which is why this runs in the child and after the read.
        const rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    HKEY key;
    LONG r = RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr);
    if (r != ERROR_SUCCESS) {
        return r;
    }
    // Four bytes, without the NUL, as in the value it replaces.
    r = RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("2.00"), 4);
    RegCloseKey(key);
    return r;
}

std::string Drain(int fd) {
    std::string out;
    char buffer[4096];
    ssize_t n;
    // Ends only when every writing end of the pipe is closed, so the caller must close its own
    // copy first.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

// Runs the read and the write in a child, so that a call that never comes
// back is seen as such and cannot stop the test.
Outcome RunInChild(bool diskFull, std::chrono::steady_clock::duration limit) {
    int results[2];
    int errors[2];
    Outcome outcome;
    // Without pipes there is nothing to run; inTime stays false and the test fails on it.
    if (::pipe(results) != 0 || ::pipe(errors) != 0) {
        return outcome;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(errors[1], 2);
        ::close(errors[0]);
        ::close(results[0]);
        // Values in braces are worked out from left to right, so the read sees the store before
        // the write changes it, and before the file size limit is set.
        const LONG codes[2] = {ReadThroughTheCalls(), WriteThroughTheCalls(diskFull)};
        ::_exit(::write(results[1], codes, sizeof codes) == sizeof codes ? 0 : 1);
    }
    ::close(results[1]);
    ::close(errors[1]);
    int status = 0;
    // With WNOHANG the result is 0 as long as the child runs, which lets the loop watch the clock
    // between looks.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start > limit) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            // The status now tells of a signal and not of an exit, so the codes are not read below
            // and inTime stays false.
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    outcome.took = std::chrono::steady_clock::now() - start;
    LONG codes[2];
    // The child has ended and the parent's writing end is closed, so this returns at once, with
    // fewer bytes if no codes were written.
    if (WIFEXITED(status) && ::read(results[0], codes, sizeof codes) == sizeof codes) {
        outcome.read = codes[0];
        outcome.write = codes[1];
        outcome.inTime = true;
    }
    outcome.said = Drain(errors[0]);
    ::close(results[0]);
    ::close(errors[0]);
    return outcome;
}

class OddFileTest : public RegistryTest, public ::testing::WithParamInterface<OddCase> {
protected:
    void TearDown() override {
        // The test must be above 0: kill would take 0 as the whole process group, the test
        // included. SIGKILL also ends a stopped process, which other signals would leave waiting.
        // This comes before the base class tears down, while the holder still has the lock.
        if (m_holder > 0) {
            ::kill(m_holder, SIGKILL);
            ::waitpid(m_holder, nullptr, 0);
        }
        RegistryTest::TearDown();
    }

    std::string Outside() const { return m_root + "/outside"; }
    std::string InStore(const char* name) const { return StoreDir() + "/" + name; }

    // A store as a copy of Kestro leaves it, then the case's odd file.
    void MakeOdd(Odd odd) {
        std::filesystem::create_directories(Outside());
        // The temp cases link to this file; a write that goes through such a link changes it, and
        // the test's comparison of this folder shows that.
        std::ofstream(Outside() + "/victim") << "not the store's\n";
        HKEY key;
        // The registry calls themselves make the store, so its folder, lock and file have the
        // modes and owner that the code under test gives them.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("1.00"), 4),
                  ERROR_SUCCESS);
        RegCloseKey(key);

        const std::string store = StorePath();
        const std::string temp = InStore("registry.txt.tmp");
        const std::string lock = InStore("registry.lock");
        // Only removes the file; each case then puts its own thing at that path.
        auto replaceStore = [&] { std::filesystem::remove(store); };
        switch (odd) {
        case Odd::Fifo:
            replaceStore();
            // Opening a pipe for reading normally blocks until somebody opens it for writing, and
            // here nobody does.
            ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
            break;
        case Odd::ZeroDevice:
            replaceStore();
            // Reading this device never comes to an end.
            std::filesystem::create_symlink("/dev/zero", store);
            break;
        case Odd::RandomDevice:
            replaceStore();
            std::filesystem::create_symlink("/dev/urandom", store);
            break;
        case Odd::HugeFile:
            replaceStore();
            std::ofstream(Outside() + "/huge").close();
            // Sparse: it takes no room on the disk.
            std::filesystem::resize_file(Outside() + "/huge", std::uintmax_t{4} << 30);
            std::filesystem::create_symlink(Outside() + "/huge", store);
            break;
        case Odd::OverTheBound:
            // One byte above the largest store that is read, 1048577 bytes as the table's message
            // has it; the next case has exactly the bound and must work.
            WriteStore(StoreWith("1.00", KRegistryDisk::kMaxStoreBytes + 1));
            break;
        case Odd::AtTheBound:
            WriteStore(StoreWith("1.00", KRegistryDisk::kMaxStoreBytes));
            break;
        case Odd::DanglingLink:
            replaceStore();
            // The write replaces the link with a file of its own. If it went through the link,
            // "missing" would appear in the outside folder.
            std::filesystem::create_symlink(Outside() + "/missing", store);
            break;
        case Odd::LinkLoop:
            replaceStore();
            // The name is relative to the link's own folder, so the link points to itself.
            std::filesystem::create_symlink("registry.txt", store);
            break;
        case Odd::Directory:
            replaceStore();
            std::filesystem::create_directory(store);
            std::ofstream(store + "/inside") << "kept\n";
            break;
        case Odd::TempHardLink:
            // A second name for the victim's bytes: opening the temp file to overwrite it would
            // destroy the victim, while removing the name first leaves it whole.
            std::filesystem::create_hard_link(Outside() + "/victim", temp);
            break;
        case Odd::TempWideMode:
            std::ofstream(temp) << "leftover\n";
            // Set by hand because the mode a new file gets depends on the umask.
            ASSERT_EQ(::chmod(temp.c_str(), 0666), 0);
            break;
        case Odd::TempOtherOwner:
            std::ofstream(temp) << "leftover\n";
            ASSERT_EQ(::chown(temp.c_str(), kOtherUser, kOtherUser), 0);
            break;
        case Odd::TempLink:
            std::filesystem::create_symlink(Outside() + "/victim", temp);
            break;
        case Odd::TempDirectory:
            std::filesystem::create_directory(temp);
            break;
        case Odd::LockDirectory:
            std::filesystem::remove(lock);
            std::filesystem::create_directory(lock);
            break;
        case Odd::LockLink:
            std::filesystem::remove(lock);
            // The target does not exist. Creating the lock through the link would make it appear
            // outside the store.
            std::filesystem::create_symlink(Outside() + "/lock", lock);
            break;
        case Odd::FolderOtherOwner:
            ASSERT_EQ(::chown(StoreDir().c_str(), kOtherUser, kOtherUser), 0);
            break;
        case Odd::FolderWorldWritable:
            ASSERT_EQ(::chmod(StoreDir().c_str(), 0777), 0);
            break;
        case Odd::FolderGroupWritable:
            ASSERT_EQ(::chmod(StoreDir().c_str(), 0770), 0);
            break;
        case Odd::StoreOtherOwner:
            ASSERT_EQ(::chown(store.c_str(), kOtherUser, kOtherUser), 0);
            break;
        case Odd::StoreWideMode:
            ASSERT_EQ(::chmod(store.c_str(), 0666), 0);
            break;
        case Odd::StoppedLockHolder:
            // A copy stopped in the middle of a change, as by Ctrl-Z.
            m_holder = ::fork();
            ASSERT_GE(m_holder, 0);
            if (m_holder == 0) {
                // Update runs the function while it holds the lock, so the child stops with the
                // lock taken and the change unfinished.
                KRegistryDisk::ForCurrentUser().Update([](KRegistryFile&) {
                    ::raise(SIGSTOP);
                    return ERROR_SUCCESS;
                });
                ::_exit(0);
            }
            {
                int status = 0;
                // WUNTRACED makes the wait return when the child stops, not only when it ends.
                // Past this point the lock is surely held.
                ASSERT_EQ(::waitpid(m_holder, &status, WUNTRACED), m_holder);
                ASSERT_TRUE(WIFSTOPPED(status));
            }
            break;
        case Odd::ForeignStoreDiskFull:
            WriteStore("not a store of ours\n");
            break;
        case Odd::ForeignStoreTempDirectory:
            WriteStore("not a store of ours\n");
            std::filesystem::create_directory(temp);
            break;
        }
    }

    // The process that holds the lock, or 0 when the case has none. TearDown ends it, and the test
    // puts its id into the expected message.
    pid_t m_holder = 0;
};

TEST_P(OddFileTest, NeitherHangsNorWritesOutsideTheStore) {
    const OddCase& c = GetParam();
    if (NeedsRoot(c.odd) && ::geteuid() != 0) {
        GTEST_SKIP() << "making a file of another user takes root";
    }
    MakeOdd(c.odd);
    // A failed assertion leaves only MakeOdd, not the test, so the test has to stop here itself.
    if (HasFatalFailure()) {
        return;
    }
    // Both descriptions are taken after the odd file is in place and before the child runs, so
    // they hold only what the calls change.
    const auto outside = Describe(Outside());
    auto store = Describe(StoreDir());
    store.erase("registry.lock"); // the store's own, made by any write

    const bool waits = c.odd == Odd::StoppedLockHolder;
    // The other cases add zero seconds. The refused write is meant to use up the whole wait for
    // the lock, which must not count as hanging.
    const auto limit = kTimeLimit + (waits ? KRegistryDisk::kLockWait : decltype(kTimeLimit){});
    const Outcome outcome = RunInChild(c.odd == Odd::ForeignStoreDiskFull, limit);
    ASSERT_TRUE(outcome.inTime) << "the calls did not come back within "
                                << std::chrono::duration<double>(limit).count() << " s";
    if (waits) {
        EXPECT_GE(outcome.took, KRegistryDisk::kLockWait) << "the write did not wait for the lock";
    }
    EXPECT_EQ(outcome.read, c.read);
    EXPECT_EQ(outcome.write, c.write);
    std::string said = c.said;
    if (const auto at = said.find("<holder>"); at != std::string::npos) {
        // The 8 is the length of "<holder>".
        said.replace(at, 8, std::to_string(m_holder));
    }
    EXPECT_NE(outcome.said.find(said), std::string::npos) << outcome.said;
    EXPECT_EQ(Describe(Outside()), outside);

    // A refused write must leave the folder as it was, odd file included, and must not claim that
    // a new store was begun.
    if (c.write != ERROR_SUCCESS) {
        EXPECT_EQ(outcome.said.find("started a new one"), std::string::npos) << outcome.said;
        auto now = Describe(StoreDir());
        now.erase("registry.lock");
        EXPECT_EQ(now, store) << "a refused write changed the store's folder";
        return;
    }
    const KRegistryFile written = KRegistryFile::Parse(ReadStore());
    ASSERT_NE(written.FindValue(kPath, "v"), nullptr);
    EXPECT_EQ(written.FindValue(kPath, "v")->data, "2.00");
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(StoreDir())) {
        names.insert(entry.path().filename().string());
    }
    // The exact set also shows that no temp file is left, neither the case's own nor the write's.
    EXPECT_EQ(names, (std::set<std::string>{"registry.txt", "registry.lock"}));
    struct stat st;
    // lstat again, so that a link still standing at the store's path fails the next check.
    ASSERT_EQ(::lstat(StorePath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask keeps the set-id and sticky bits along with the permissions, so none of them may be
    // set.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    ASSERT_EQ(::stat(StoreDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

constexpr LONG kOk = ERROR_SUCCESS;
// Reads give this when the path holds nothing usable as a store, be it a pipe, a dangling link or
// foreign text: the key is simply not there.
constexpr LONG kNoKey = ERROR_FILE_NOT_FOUND;
// Each row with this code also expects a message that tells what stood in the way.
constexpr LONG kDenied = ERROR_ACCESS_DENIED;
// A store above the bound fails the read as well as the write; it is not taken for an empty one.
constexpr LONG kTooBig = ERROR_NOT_ENOUGH_MEMORY;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, OddFileTest, ::testing::Values(
    OddCase{"Fifo",                   Odd::Fifo,                 kNoKey, kDenied, "registry.txt is a named pipe"},
    OddCase{"ZeroDevice",             Odd::ZeroDevice,           kNoKey, kDenied, "registry.txt is a device"},
    OddCase{"RandomDevice",           Odd::RandomDevice,         kNoKey, kDenied, "registry.txt is a device"},
    OddCase{"HugeFile",               Odd::HugeFile,             kTooBig, kTooBig, "holds 4294967296 bytes"},
    OddCase{"OverTheBound",           Odd::OverTheBound,         kTooBig, kTooBig, "holds 1048577 bytes"},
    OddCase{"AtTheBound",             Odd::AtTheBound,           kOk, kOk, ""},
    OddCase{"DanglingLink",           Odd::DanglingLink,         kNoKey, kOk, ""},
    OddCase{"LinkLoop",               Odd::LinkLoop,             kNoKey, kDenied, "registry.txt is a loop of symbolic links"},
    OddCase{"Directory",              Odd::Directory,            kNoKey, kDenied, "registry.txt is a directory"},
    OddCase{"TempHardLink",           Odd::TempHardLink,         kOk, kOk, ""},
    OddCase{"TempWideMode",           Odd::TempWideMode,         kOk, kOk, ""},
    OddCase{"TempOtherOwner",         Odd::TempOtherOwner,       kOk, kOk, ""},
    OddCase{"TempLink",               Odd::TempLink,             kOk, kOk, ""},
    OddCase{"TempDirectory",          Odd::TempDirectory,        kOk, kDenied, "registry.txt.tmp is a directory"},
    OddCase{"LockDirectory",          Odd::LockDirectory,        kOk, kDenied, "registry.lock is a directory"},
    OddCase{"LockLink",               Odd::LockLink,             kOk, kDenied, "registry.lock is a symbolic link"},
    OddCase{"FolderOtherOwner",       Odd::FolderOtherOwner,     kDenied, kDenied, "belongs to user 65534"},
    OddCase{"FolderWorldWritable",    Odd::FolderWorldWritable,  kDenied, kDenied, "can be written by other users (mode 0777)"},
    OddCase{"FolderGroupWritable",    Odd::FolderGroupWritable,  kDenied, kDenied, "can be written by other users (mode 0770)"},
    OddCase{"StoreOtherOwner",        Odd::StoreOtherOwner,      kDenied, kDenied, "belongs to user 65534"},
    OddCase{"StoreWideMode",          Odd::StoreWideMode,        kDenied, kDenied, "can be written by other users (mode 0666)"},
    OddCase{"StoppedLockHolder",      Odd::StoppedLockHolder,    kOk, ERROR_TIMEOUT, "registry.lock is held by process <holder>"},
    OddCase{"ForeignStoreDiskFull",   Odd::ForeignStoreDiskFull, kNoKey, ERROR_DISK_FULL, ""},
    OddCase{"ForeignStoreTempDirectory", Odd::ForeignStoreTempDirectory, kNoKey, kDenied, "registry.txt.tmp is a directory"}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

} // namespace
