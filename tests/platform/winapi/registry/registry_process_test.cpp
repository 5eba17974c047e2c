// Several processes on one store: a writer killed at any moment, and two
// writers at once.
#include "platform/winapi/internal/registry_file.h"
#include "platform/winapi/registry.h"

#include "tests/support/registry_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const KRegistryPath kPath = {"Software", "Dornhaven", "Kestro"};
constexpr int kValues = 6;

// The text writer round `round` gives value `k`: its length changes with the
// round, so that the file grows and shrinks between writes.
std::string Pattern(long round, int k) {
    // Round 100 with k = 2 gives "100:" and 100 % 97 = 3 letters, so "100:ccc"; round 0 gives "0:"
    // with no letters. The round must not be negative, because the remainder becomes a string
    // length.
    return std::to_string(round) + ":" + std::string(static_cast<std::size_t>(round % 97), 'a' + k);
}

// Gives back the round a text was written in, or -1 for a text no round writes.
long RoundOf(const std::string& text, int k) {
    // The number before the colon only proposes a round. The whole text is then rebuilt with
    // Pattern and compared, so a tail that is cut short, too long or made of another value's
    // letter gives -1 as well.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) {
        return -1;
    }
    const long round = std::stol(text.substr(0, colon));
    return Pattern(round, k) == text ? round : -1;
}

LONG SetText(HKEY key, const std::string& name, const std::string& text) {
    // The size leaves out the terminating NUL, and the tests compare the stored data with the bare
    // text.
    return RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                          static_cast<DWORD>(text.size()));
}

HKEY OpenForWriting() {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Dornhaven\\Kestro", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return HKEY();
    }
    return key;
}

// Runs only in a forked child and leaves through _exit, so the child never returns into the test
// runner it was copied from and runs none of its exit handlers. A failed write ends it with status
// 1.
[[noreturn]] void WriteRoundsForever(long firstRound) {
    HKEY key = OpenForWriting();
    for (long round = firstRound; round < firstRound + 1000000; ++round) {
        for (int k = 0; k < kValues; ++k) {
            if (SetText(key, "v" + std::to_string(k), Pattern(round, k)) != ERROR_SUCCESS) {
                ::_exit(1);
            }
        }
    }
    ::_exit(0);
}

TEST_F(RegistryTest, KilledWriterLeavesOldOrNewValues) {
    HKEY key = OpenForWriting();
    // Round 0 gives every value a known text before the first kill, which matches the zeros that
    // `last` starts with.
    for (int k = 0; k < kValues; ++k) {
        ASSERT_EQ(SetText(key, "v" + std::to_string(k), Pattern(0, k)), ERROR_SUCCESS);
    }
    RegCloseKey(key);

    std::mt19937 random(12345);
    std::vector<long> last(kValues, 0);
    for (int kill = 0; kill < 8; ++kill) {
        // The writers start at rounds 1000, 2000 and so on up to 8000, so even the first one is
        // well clear of the seeded round 0.
        const long firstRound = 1000L * (kill + 1);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            WriteRoundsForever(firstRound);
        }
        // Any moment will do: the checks below hold at every moment.
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 40000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        // The child must be gone before the store is read; otherwise the file could still change
        // under the checks.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that left through _exit, for instance after a failed write, was not ended by a
        // signal and fails here.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

        const std::string bytes = ReadStore();
        const KRegistryFile file = KRegistryFile::Parse(bytes);
        ASSERT_EQ(file.GetForm(), KRegistryFile::Form::Store) << bytes;
        // Writing the parsed file back must give the same bytes, so parsing dropped or altered
        // nothing.
        EXPECT_EQ(file.Serialize(), bytes);
        for (int k = 0; k < kValues; ++k) {
            // Each value is judged on its own, since the kill may fall between two of the six
            // writes: v0 may hold round 2003 while v5 still holds 2002.
            const KRegistryValue* v = file.FindValue(kPath, "v" + std::to_string(k));
            ASSERT_NE(v, nullptr) << k;
            const long round = RoundOf(v->data, k);
            ASSERT_NE(round, -1) << "torn value " << v->data;
            // Old: what the last check saw; new: one of this writer's rounds.
            EXPECT_TRUE(round == last[k] || round >= firstRound) << round;
            last[k] = round;
        }
    }
}

TEST_F(RegistryTest, TwoWritersLoseNoneOfEachOthersValues) {
    constexpr int kRounds = 40;
    // The key is created before the forks, so both children open a key that already exists.
    HKEY key = OpenForWriting();
    RegCloseKey(key);

    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            const std::string me(1, static_cast<char>('A' + w));
            HKEY mine = OpenForWriting();
            for (int round = 0; round < kRounds; ++round) {
                // A new value each round and a counter rewritten each round.
                if (SetText(mine, me + std::to_string(round), me) != ERROR_SUCCESS ||
                    SetText(mine, me, std::to_string(round)) != ERROR_SUCCESS) {
                    ::_exit(1);
                }
            }
            ::_exit(0);
        }
    }
    // Both writers must have finished without a failed write before the store is read.
    for (pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    const KRegistryFile file = KRegistryFile::Parse(ReadStore());
    for (const std::string me : {"A", "B"}) {
        const KRegistryValue* counter = file.FindValue(kPath, me);
        ASSERT_NE(counter, nullptr) << me;
        EXPECT_EQ(counter->data, std::to_string(kRounds - 1));
        // Each writer leaves 40 values of its own, such as A0 to A39, besides a counter that ends
        // at 39. A writer that saved an outdated view of the store would wipe out some of the
        // other's, which shows here as a missing value.
        for (int round = 0; round < kRounds; ++round) {
            const KRegistryValue* v = file.FindValue(kPath, me + std::to_string(round));
            ASSERT_NE(v, nullptr) << me << round;
            EXPECT_EQ(v->data, me);
        }
    }
}

} // namespace
