/*
 * Gives each test a settings store of its own and takes it away afterwards. SetUp makes a fresh
 * directory and points XDG_CONFIG_HOME into it; ReadStore and WriteStore then work on the store
 * file directly, past the registry calls. WriteStore creates the directories it needs.
 */
#include "tests/support/registry_test_support.h"

#include "platform/winapi/internal/registry_disk.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

void RegistryTest::SetUp() {
    std::string templ = ::testing::TempDir() + "kestro-registry-XXXXXX";
    // mkdtemp replaces the X's in place, so templ holds the real name afterwards.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    m_root = templ;
    ::setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
    KRegistryDisk::SetReadOnlyFault(false);
}

void RegistryTest::TearDown() {
    KRegistryDisk::SetReadOnlyFault(false);
    std::error_code ignored;
    // Rights come back from the outside in, since a directory cannot be reached through a locked
    // parent; without them remove_all could fail.
    for (const std::string& dir : {m_root, m_root + "/config", StoreDir()}) {
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ignored);
    }
    std::filesystem::remove_all(m_root, ignored);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string RegistryTest::ReadStore() const {
    return ReadFileBytes(StorePath());
}

void RegistryTest::WriteStore(const std::string& bytes) const {
    std::filesystem::create_directories(StoreDir());
    std::ofstream(StorePath(), std::ios::binary) << bytes;
    // As Kestro keeps them, whatever the umask: it refuses a store others may write.
    std::filesystem::permissions(StoreDir(), std::filesystem::perms::owner_all);
    std::filesystem::permissions(StorePath(), std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_write);
}
