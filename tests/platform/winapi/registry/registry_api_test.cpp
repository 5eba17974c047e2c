// The registry calls over a store in a private directory.
#include "platform/winapi/internal/registry_disk.h"
#include "platform/winapi/internal/registry_file.h"
#include "platform/winapi/kernel.h"
#include "platform/winapi/registry.h"

#include "tests/support/registry_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The path is three levels deep, so creating it in an empty store brings the two keys above it
// into being as well.
constexpr const char* kKey = "Software\\Dornhaven\\Kestro";

// The call opens a key that is already there as readily as it makes a new one, so tests also use
// this to get a second handle. A refusal is recorded by EXPECT without stopping the caller, and
// the caller has to close the handle.
HKEY CreateKey(const char* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, const_cast<LPSTR>(""),
                              REG_OPTION_NON_VOLATILE, access, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    return key;
}

// The length passed is exactly that of the string, so a REG_SZ value is stored without a closing
// NUL ("1.00" is four bytes) and a NUL inside the data counts as a byte like the others.
LONG SetBytes(HKEY key, const char* name, DWORD type, const std::string& data) {
    return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
}

// Directories are listed along with files, with names relative to dir, as in "config/kestro" and
// "config/kestro/registry.txt". A directory that does not exist makes the iterator throw, which
// fails the test.
std::set<std::string> FilesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        names.insert(std::filesystem::relative(entry.path(), dir).string());
    }
    return names;
}

// The field what doubles as the suffix of the test's name, so it has to be unique in the table and
// made of letters and digits. The data is a std::string so that a case can hold NUL bytes.
struct ValueCase {
    const char* what;
    DWORD type;
    std::string data;
};

// Runs through the alphabet over and over instead of repeating one letter, so a piece that is lost
// or shifted changes the text: Text(28) ends in "zab".
std::string Text(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += static_cast<char>('a' + i % 26);
    }
    return s;
}

// The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
// end.
std::string AllBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) {
        s += static_cast<char>(b);
    }
    return s;
}

// GoogleTest picks this up by argument type, so a failure names the case instead of printing up to
// 4000 bytes of data.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.what;
}

// RegistryTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second ::testing::Test base.
class RegistryValues : public RegistryTest, public ::testing::WithParamInterface<ValueCase> {};

// The value is written through one handle and read through another opened with KEY_READ, so the
// result cannot depend on anything held by the handle that wrote it.
TEST_P(RegistryValues, ReadBackByteExact) {
    const ValueCase& c = GetParam();
    HKEY key = CreateKey(kKey);
    ASSERT_EQ(SetBytes(key, "value", c.type, c.data), ERROR_SUCCESS);
    RegCloseKey(key);

    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    // No case in the table has type 99, so a query that reported success without filling in the
    // type would be noticed.
    DWORD type = 99;
    DWORD size = 0;
    // With no buffer the query still succeeds and reports the size needed, which is how a caller
    // learns how much to allocate.
    ASSERT_EQ(RegQueryValueExA(key, "value", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.data.size());

    // One byte of room more than needed: nothing beyond the value is written.
    std::vector<BYTE> buffer(c.data.size() + 1, 0xCC);
    // On the way in, size is the room in the buffer; on the way out, the bytes stored. For the
    // four-byte dword case it goes in as 5 and comes back as 4, and the fifth byte must still be
    // 0xCC.
    size = static_cast<DWORD>(buffer.size());
    ASSERT_EQ(RegQueryValueExA(key, "value", nullptr, &type, buffer.data(), &size), ERROR_SUCCESS);
    ASSERT_EQ(size, c.data.size());
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + size), c.data);
    EXPECT_EQ(buffer.back(), 0xCC);

    // Empty data is left out because size() - 1 would wrap round to a huge number. For "text3" the
    // query is told there are 2 bytes of room, must answer that 3 are needed, and must not store a
    // partial value: the whole buffer still holds 0xCC.
    if (!c.data.empty()) {
        std::fill(buffer.begin(), buffer.end(), 0xCC);
        size = static_cast<DWORD>(c.data.size() - 1);
        EXPECT_EQ(RegQueryValueExA(key, "value", nullptr, nullptr, buffer.data(), &size),
                  ERROR_MORE_DATA);
        EXPECT_EQ(size, c.data.size());
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xCC),
                  static_cast<std::ptrdiff_t>(buffer.size()));
    }
    // With every output left null the call is a plain test of whether the value exists.
    EXPECT_EQ(RegQueryValueExA(key, "value", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, RegistryValues, ::testing::Values(
    ValueCase{"text0", REG_SZ, ""},
    ValueCase{"text3", REG_SZ, "C:\\"},
    ValueCase{"text127", REG_SZ, Text(127)},
    ValueCase{"text128", REG_SZ, Text(128)},
    ValueCase{"text4000", REG_SZ, Text(4000)},
    ValueCase{"textWithNul", REG_SZ, std::string("1.00\0", 5)},
    ValueCase{"textAllBytes", REG_SZ, AllBytes()},
    ValueCase{"expand", REG_EXPAND_SZ, "%HOME%\\x"},
    ValueCase{"dword", REG_DWORD, std::string("\x0c\0\0\x80", 4)},
    ValueCase{"shortDword", REG_DWORD, std::string("\x01\x02", 2)},
    ValueCase{"binaryAllBytes", REG_BINARY, AllBytes()},
    ValueCase{"none", REG_NONE, ""},
    ValueCase{"otherType", 11, std::string("\0\1\2\3\4\5\6\7", 8)}),
    [](const auto& p) { return std::string(p.param.what); });
// clang-format on

TEST_F(RegistryTest, MissingKeysAndValues) {
    // The handle starts out non-zero so that the check below proves a failed open clears it, not
    // merely that it was never set.
    HKEY key = HKEY::FromValue(0x1234);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(key);
    EXPECT_FALSE(std::filesystem::exists(StoreDir())) << "a read must not create the store";

    key = CreateKey(kKey);
    // Type, size and data start with recognisable contents: a query for a missing value has to
    // leave all of them as they were, so that a caller can load its defaults first and ignore the
    // failure.
    DWORD type = 77;
    DWORD size = 5;
    BYTE data[4] = {1, 2, 3, 4};
    EXPECT_EQ(RegQueryValueExA(key, "ChkTime", nullptr, &type, data, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExA(key, "ChkTime", nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(type, 77u);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(RegDeleteValueA(key, "ChkTime"), ERROR_FILE_NOT_FOUND);

    HKEY sub;
    EXPECT_EQ(RegOpenKeyExA(key, "Sub", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
    // The machine-wide root can be asked but not changed: a lookup there finds nothing, and an
    // attempt to create the same path is refused for want of access, not reported as missing.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &sub, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

// A handle has to be recognised as invalid by its value alone, even when its slot is in use again;
// otherwise a late call through an old handle would act on some other key.
TEST_F(RegistryTest, StaleAndForeignHandlesAreInvalid) {
    HKEY key = CreateKey(kKey);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    HKEY reused = CreateKey(kKey); // may take the same slot, with a new generation
    const BYTE one = 1;
    // The list holds a handle already closed, made-up values, the number right after a live
    // handle's, and a default-built handle. Each goes through setting, querying, opening below it
    // and closing, and each call has to report the handle and not the missing value "x".
    for (HKEY bad : {key, HKEY::FromValue(0x12345678u), HKEY::FromValue(reused.Value() + 1),
                     HKEY::FromValue(0x80000005u), HKEY()}) {
        HKEY out;
        DWORD size = 0;
        EXPECT_EQ(RegSetValueExA(bad, "x", 0, REG_BINARY, &one, 1), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegQueryValueExA(bad, "x", nullptr, nullptr, nullptr, &size),
                  ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegOpenKeyExA(bad, "", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegCloseKey(bad), ERROR_INVALID_HANDLE);
    }
    // The live handle still works after the closed one was closed again in the loop, so a second
    // close does not take the slot away from its new owner.
    EXPECT_EQ(RegSetValueExA(reused, "x", 0, REG_BINARY, &one, 1), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(reused), ERROR_SUCCESS);
}

// The first four names each contain an empty part: a leading, doubled, trailing or lone backslash.
// The last has a single part of 256 characters. Opening and creating must agree on what a bad name
// is.
TEST_F(RegistryTest, BadKeyNamesAreRefused) {
    const std::string tooLong(256, 'k');
    for (const char* name :
         {"\\Software", "Software\\\\Kestro", "Software\\", "\\", tooLong.c_str()}) {
        HKEY key;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_INVALID_PARAMETER)
            << name;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, name, 0, KEY_READ, &key),
                  ERROR_INVALID_PARAMETER)
            << name;
    }
    // The names are turned down before the store is touched, so not even an empty store file has
    // appeared.
    EXPECT_FALSE(std::filesystem::exists(StorePath()));
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheCaseWritten) {
    DWORD disposition = 0;
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    // The disposition is the only way to tell the two outcomes of a create apart. Here the key is
    // new; further down the same path in another case must be reported as existing.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    ASSERT_EQ(SetBytes(key, "ChkTime", REG_DWORD, std::string("\5\0\0\0", 4)), ERROR_SUCCESS);
    RegCloseKey(key);

    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\dornhaven\\KESTRO", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    DWORD minutes = 0;
    DWORD size = sizeof minutes;
    // The four stored bytes are copied straight into the DWORD, so 05 00 00 00 reads as 5 in the
    // machine's little-endian order.
    EXPECT_EQ(RegQueryValueExA(key, "CHKTIME", nullptr, nullptr, reinterpret_cast<BYTE*>(&minutes),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(minutes, 5u);
    // Overwriting under a different spelling must change the existing value and not add a second
    // one beside it; the name stays as it was first written.
    ASSERT_EQ(SetBytes(key, "chktime", REG_DWORD, std::string("\6\0\0\0", 4)), ERROR_SUCCESS);
    HKEY sub = CreateKey("software\\DORNHAVEN\\kestro\\Sub");
    RegCloseKey(sub);
    RegCloseKey(key);

    // The header comes from serializing an empty store, so this test does not depend on its
    // wording. Below it, "ChkTime" keeps its first spelling while its data is now 6, and the
    // subkey takes the stored spelling of its parents, though it was created as
    // "software\DORNHAVEN\kestro".
    EXPECT_EQ(ReadStore(), std::string(KRegistryFile::Parse("").Serialize()) +
                               "\n[Software\\Dornhaven\\Kestro]\n\"ChkTime\"=dword:00000006\n\n"
                               "[Software\\Dornhaven\\Kestro\\Sub]\n");
}

TEST_F(RegistryTest, StoreLivesUnderTheConfigurationDirectoryPrivately) {
    HKEY key = CreateKey(kKey);
    ASSERT_EQ(SetBytes(key, "v", REG_SZ, "1.00"), ERROR_SUCCESS);
    RegCloseKey(key);
    struct stat st;
    ASSERT_EQ(::stat(StorePath().c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits along with setuid, setgid and
    // sticky, so an unwanted special bit would fail the comparison too.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(StoreDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // The lock file stays beside the store after the handles are closed, and no temporary file is
    // left over from writing.
    EXPECT_EQ(FilesIn(StoreDir()), (std::set<std::string>{"registry.txt", "registry.lock"}));

    // A relative XDG_CONFIG_HOME does not count; HOME/.config is used instead.
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    ::setenv("HOME", (m_root + "/home").c_str(), 1);
    // The environment changed in mid-process and this create already goes to the new place, so the
    // location has to be worked out again and not remembered from the first call.
    key = CreateKey(kKey);
    RegCloseKey(key);
    EXPECT_TRUE(std::filesystem::exists(m_root + "/home/.config/kestro/registry.txt"));
    // A relative path would have been resolved against the working directory, so that is where a
    // wrongly made directory would show up.
    EXPECT_FALSE(std::filesystem::exists("relative"));
}

// The rights asked for when a key is opened stay with the handle, and later calls are measured
// against them even though the user could write the store.
TEST_F(RegistryTest, SetNeedsTheRightToSetValues) {
    HKEY key = CreateKey(kKey);
    RegCloseKey(key);
    const std::string before = ReadStore();
    for (REGSAM access : {KEY_READ, KEY_QUERY_VALUE, KEY_CREATE_SUB_KEY}) {
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, access, &key), ERROR_SUCCESS);
        EXPECT_EQ(SetBytes(key, "v", REG_SZ, "1.00"), ERROR_ACCESS_DENIED);
        // No value "v" was ever stored, yet the answer is that access is denied: the right is
        // checked before the value is looked up.
        EXPECT_EQ(RegDeleteValueA(key, "v"), ERROR_ACCESS_DENIED);
        RegCloseKey(key);
    }
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    DWORD size = 0;
    // The same holds the other way round. A handle that may only set values cannot query them, and
    // the refusal does not give away whether "v" exists.
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    EXPECT_EQ(ReadStore(), before);
}

// Comparing contents alone would miss a file rewritten with the same bytes, so the time of last
// change and the names around it are held as well.
struct Snapshot {
    std::string bytes;
    std::set<std::string> files;
    timespec mtime{};

    static Snapshot Of(const std::string& dir, const std::string& file) {
        Snapshot s;
        s.bytes = ReadFileBytes(file);
        s.files = FilesIn(dir);
        struct stat st;
        // A missing file leaves the time at zero, and two snapshots without the file still compare
        // equal.
        if (::stat(file.c_str(), &st) == 0) {
            s.mtime = st.st_mtim;
        }
        return s;
    }
    // Nanoseconds count too: a rewrite within the same second as the first snapshot would
    // otherwise pass unseen.
    bool operator==(const Snapshot& o) const {
        return bytes == o.bytes && files == o.files && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

// The checks on a store the user may read but not write; empty when all hold.
std::string CheckReadOnlyStore() {
    // Failures are gathered in a string instead of going through EXPECT, because this also runs in
    // a forked child, and a failure recorded there would never reach the parent's test result.
    std::string failures;
    auto expect = [&failures](bool ok, const char* what) {
        if (!ok) {
            failures += std::string(what) + "; ";
        }
    };
    HKEY key;
    expect(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) == ERROR_SUCCESS,
           "KEY_READ open");
    char text[8] = {};
    DWORD size = sizeof text;
    // The stored value has no closing NUL, so the text is built from the size that came back, 4 of
    // the 8 bytes offered.
    expect(RegQueryValueExA(key, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) ==
                   ERROR_SUCCESS &&
               std::string(text, size) == "1.00",
           "read through KEY_READ");
    RegCloseKey(key);
    // Asking for any right to change things is refused as early as the open, even for a key that
    // exists, so a caller learns of the read-only store before it tries to write.
    for (REGSAM access : {KEY_WRITE, KEY_ALL_ACCESS, KEY_SET_VALUE, KEY_CREATE_SUB_KEY}) {
        expect(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, access, &key) == ERROR_ACCESS_DENIED,
               "open for writing");
        expect(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, access, nullptr, &key,
                               nullptr) == ERROR_ACCESS_DENIED,
               "create existing for writing");
    }
    // KEY_READ is enough to open a key but not to make one, since a new key changes the store
    // whatever rights the handle would carry.
    expect(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0, KEY_READ, nullptr,
                           &key, nullptr) == ERROR_ACCESS_DENIED,
           "create new");
    expect(RegDeleteKeyA(HKEY_CURRENT_USER, kKey) == ERROR_ACCESS_DENIED, "delete key");
    return failures;
}

TEST_F(RegistryTest, ReadOnlyStoreRefusesWriteAccessAndStaysUntouched) {
    // This handle is kept open on purpose: it gets its write access while the store is still
    // writable and is used again after the fault is switched on.
    HKEY key = CreateKey(kKey);
    ASSERT_EQ(SetBytes(key, "v", REG_SZ, "1.00"), ERROR_SUCCESS);
    const Snapshot before = Snapshot::Of(StoreDir(), StorePath());

    KRegistryDisk::SetReadOnlyFault(true);
    EXPECT_EQ(CheckReadOnlyStore(), "");
    // A key opened for writing before the store became read-only cannot write now.
    EXPECT_EQ(SetBytes(key, "v", REG_SZ, "2.00"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(key, "v"), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    // The attempts must leave no trace, neither a new time on the store nor a stray file beside
    // it.
    EXPECT_TRUE(Snapshot::Of(StoreDir(), StorePath()) == before);
}

// The real permission check, as a user who is not allowed to write the store.
TEST_F(RegistryTest, StoreThatTheFileSystemDeniesIsReadOnly) {
    HKEY key = CreateKey(kKey);
    ASSERT_EQ(SetBytes(key, "v", REG_SZ, "1.00"), ERROR_SUCCESS);
    RegCloseKey(key);
    // Taken ahead of the chmod and chown calls, which is sound because they alter the inode's
    // change time and not the modification time compared here.
    const Snapshot before = Snapshot::Of(StoreDir(), StorePath());
    // The directories above the store are opened up so that another user can reach it; otherwise
    // the child would fail on the way there and not at the store itself.
    for (const std::string& dir : {m_root, m_root + "/config"}) {
        ::chmod(dir.c_str(), 0755);
    }
    ::chmod(StoreDir().c_str(), 0555);
    ::chmod(StorePath().c_str(), 0444);

    // Permission bits do not hold root back, so as root the check has to run under another user
    // id. An ordinary user can run it right here.
    if (::geteuid() != 0) {
        EXPECT_EQ(CheckReadOnlyStore(), "");
    } else {
        // The store is that user's own: one of another user's is refused for
        // a reason of its own.
        ASSERT_EQ(::chown(StoreDir().c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(StorePath().c_str(), 65534, 65534), 0);
        // Giving up root cannot be undone, so it happens in a child and the parent keeps the
        // rights it needs to go on.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group has to change first: once the user id is no longer root's, setgid would be
            // refused. Status 2 means the switch failed, 1 that a check failed and 0 that all
            // held. The child leaves by _exit so that it does not run the parent's test cleanup.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(2);
            }
            ::_exit(CheckReadOnlyStore().empty() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The exit status means something only after a normal exit, so a child killed by a signal
        // has to fail here first.
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2) {
            GTEST_SKIP() << "cannot become an unprivileged user here";
        }
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_TRUE(Snapshot::Of(StoreDir(), StorePath()) == before);
}

// The store's own reason for a refusal is the text of the error that call
// gave, until the next call; a '%' in a file name is the name's, not an insert.
TEST_F(RegistryTest, TheTextOfARefusalIsTheStoresReasonUntilTheNextCall) {
    // The "%1" in the directory name is what FormatMessageA would take for an insert if the path
    // were expanded as a message template.
    const std::string config = m_root + "/50%1 off";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string store = config + "/kestro/registry.txt";
    std::filesystem::create_directories(config + "/kestro");
    // A plain open of a pipe for reading waits until a writer comes along, so code that opened
    // whatever it found at this path would hang here instead of failing.
    ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
    auto text = [](DWORD code) {
        char buffer[1024] = {};
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, buffer, sizeof buffer,
                       nullptr);
        return std::string(buffer);
    };

    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(text(ERROR_ACCESS_DENIED),
              store + " is a named pipe, not a settings store: Kestro reads it as empty and "
                      "writes no settings until it is moved away.\r\n");
    // The reason belongs to the code that the refused call returned; asking about a different code
    // gives that code's ordinary text.
    EXPECT_EQ(text(ERROR_WRITE_FAULT), "The system cannot write to the specified device.\r\n");

    // These calls replace the refusal as the latest ones. They also show that the pipe counts as
    // an empty store: the root opens, and a value in it is simply not found. After them the same
    // error code has its plain text again.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, "v", nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(text(ERROR_ACCESS_DENIED), "Access is denied.\r\n");
    ::setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
}

// Written, such a store could not be read back, and every value in it would be lost.
TEST_F(RegistryTest, NoChangeMakesTheStoreTooBigToReadBack) {
    HKEY key = CreateKey(kKey);
    // One value of half the limit fits. Two of them take up the limit on their own, and the
    // header, section line and value names push the total over it.
    const std::string half(KRegistryDisk::kMaxStoreBytes / 2, 'x');
    ASSERT_EQ(SetBytes(key, "a", REG_SZ, half), ERROR_SUCCESS);
    const std::string before = ReadStore();
    // The size is judged before the store is replaced, so the refused value leaves the file as it
    // was and the first value readable.
    EXPECT_EQ(SetBytes(key, "b", REG_SZ, half), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(ReadStore(), before);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "a", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, half.size());
    RegCloseKey(key);
}

TEST_F(RegistryTest, UnknownLinesSurviveAWrite) {
    const std::string header = "; kestro-registry 1\n";
    // The text mixes what the reader knows with what it does not: comments, a value of unknown
    // type, a section name with a broken escape and a line of no known form.
    WriteStore(header + "# written by hand\n[Software\\Dornhaven\\Kestro]\n\"v\"=sz:\"1.00\"\n"
                        "\"Later\"=qword:0102030405060708\n; keep me\n[Other\\%zz]\nodd line\n");
    HKEY key = CreateKey(kKey);
    ASSERT_EQ(SetBytes(key, "v", REG_SZ, "2.00"), ERROR_SUCCESS);
    ASSERT_EQ(SetBytes(key, "ChkPath", REG_SZ, "C:\\"), ERROR_SUCCESS);
    RegCloseKey(key);
    // The changed value stays where it was, and the new one goes after the last value the reader
    // understood, ahead of the unknown "Later" line. The rest comes back byte for byte. The single
    // backslash of the path is written doubled.
    EXPECT_EQ(ReadStore(), header + "# written by hand\n[Software\\Dornhaven\\Kestro]\n"
                                    "\"v\"=sz:\"2.00\"\n\"ChkPath\"=sz:\"C:\\\\\"\n"
                                    "\"Later\"=qword:0102030405060708\n; keep me\n"
                                    "[Other\\%zz]\nodd line\n");
}

TEST_F(RegistryTest, ForeignStoreIsKeptBesideNotOverwritten) {
    // The length is given because the text has a NUL in it; without the 25 the string would stop
    // after "not a store".
    const std::string foreign = std::string("not a store\0\xff\n[Software]\n", 25);
    WriteStore(foreign);
    HKEY key;
    // The text does contain a [Software] line, but without the header none of it is read as keys.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    // While nothing can be written the foreign file cannot be moved aside either, so the create is
    // refused, and not even a lock file appears.
    KRegistryDisk::SetReadOnlyFault(true);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadStore(), foreign);
    EXPECT_EQ(FilesIn(StoreDir()), std::set<std::string>{"registry.txt"});
    KRegistryDisk::SetReadOnlyFault(false);

    key = CreateKey(kKey);
    ASSERT_EQ(SetBytes(key, "v", REG_SZ, "1.00"), ERROR_SUCCESS);
    RegCloseKey(key);
    std::vector<std::string> kept;
    for (const std::string& name : FilesIn(StoreDir())) {
        // Only the start of the name is fixed here. There must be exactly one such file after two
        // changes, since the first one moves the foreign text away and the second already finds a
        // proper store.
        if (name.starts_with("registry.txt.bad-")) {
            kept.push_back(name);
        }
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFileBytes(StoreDir() + "/" + kept[0]), foreign);
    const KRegistryFile now = KRegistryFile::Parse(ReadStore());
    ASSERT_NE(now.FindValue({"Software", "Dornhaven", "Kestro"}, "v"), nullptr);
    EXPECT_EQ(now.FindValue({"Software", "Dornhaven", "Kestro"}, "v")->data, "1.00");
}

TEST_F(RegistryTest, NamesThatLookLikePathsStayInsideTheStore) {
    const std::vector<std::string> names = {"..",
                                            "../../../../etc/passwd",
                                            "/etc/passwd",
                                            "a\nb",
                                            "q\"uote",
                                            "]\n[Injected",
                                            "back\\slash",
                                            "%2e%2e",
                                            "\xc3\xa9\x01\x7f"};
    // Only the backslash separates keys, so ".." and "/etc" are ordinary parts here and do not
    // climb or start a path.
    HKEY base = CreateKey("Software\\..\\..\\/etc\\passwd");
    // Each name is used for a value, with data that tries to start a section of its own, and then
    // as a key.
    for (const std::string& name : names) {
        ASSERT_EQ(SetBytes(base, name.c_str(), REG_SZ, name + "\n[Injected]\n"), ERROR_SUCCESS);
        // A name with a backslash would make two keys instead of one odd one, so it is tried as a
        // value name only.
        if (name.find('\\') == std::string::npos) {
            HKEY key = CreateKey(("Software\\" + name).c_str());
            ASSERT_EQ(SetBytes(key, "x", REG_SZ, name), ERROR_SUCCESS);
            RegCloseKey(key);
        }
    }
    // The whole test directory is listed, not just the store's, so a file made one or more levels
    // up within it would show.
    EXPECT_EQ(FilesIn(m_root),
              (std::set<std::string>{"config", "config/kestro", "config/kestro/registry.txt",
                                     "config/kestro/registry.lock"}));
    for (const std::string& name : names) {
        // The longest case is 22 characters of name and 12 of added text, 34 in all, so 64 bytes
        // are enough.
        char data[64] = {};
        DWORD size = sizeof data;
        ASSERT_EQ(RegQueryValueExA(base, name.c_str(), nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(data), &size),
                  ERROR_SUCCESS)
            << name;
        EXPECT_EQ(std::string(data, size), name + "\n[Injected]\n");
    }
    RegCloseKey(base);
    HKEY injected;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Injected", 0, KEY_READ, &injected),
              ERROR_FILE_NOT_FOUND);
    // Nothing written came back as a line the reader did not understand.
    const std::string dump = KRegistryFile::Parse(ReadStore()).Dump();
    EXPECT_EQ(dump.find("unread"), std::string::npos) << dump;
    std::size_t at = 0;
    // Blank lines between sections are dumped as kept lines too, so those are allowed and others
    // are not. The text compared is 8 characters long, and stepping on by one lets the search move
    // past the match.
    while ((at = dump.find("kept ", at)) != std::string::npos) {
        EXPECT_EQ(dump.compare(at, 8, "kept \"\"\n"), 0) << dump;
        ++at;
    }
}

TEST_F(RegistryTest, DeletedKeysAndValuesAreGone) {
    HKEY key = CreateKey("Software\\A\\B");
    ASSERT_EQ(SetBytes(key, "x", REG_SZ, "1"), ERROR_SUCCESS);
    // A key with subkeys cannot be deleted, and the refusal leaves both keys in place for the
    // steps that follow.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\A"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(key, "X"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "x", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "software\\a\\b"), ERROR_SUCCESS);
    // The open handle outlives its key, as on the platform.
    EXPECT_EQ(SetBytes(key, "x", REG_SZ, "1"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryValueExA(key, "x", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    // Closing still succeeds: the handle is valid even though its key is gone, and it would leak
    // if it could not be closed.
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    HKEY gone;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A\\B", 0, KEY_READ, &gone),
              ERROR_FILE_NOT_FOUND);
    // The key above the deleted one was made with it and outlives it.
    HKEY parent;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A", 0, KEY_READ, &parent), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(parent), ERROR_SUCCESS);
    // The same call that was refused above succeeds now that the subkey is gone. The key above it
    // stays.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\A"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A", 0, KEY_READ, &gone),
              ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &parent), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(parent), ERROR_SUCCESS);
}

} // namespace
