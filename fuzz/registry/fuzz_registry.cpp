// Arbitrary bytes as a settings store: what is read must be written back so
// that a second reading finds the same keys, values and kept lines, and a
// change must keep every line it does not touch. The bytes are also read
// from a file, as the store reads itself: whole up to its size bound, and
// refused beyond it.
#include "platform/winapi/error.h"
#include "platform/winapi/internal/registry_disk.h"
#include "platform/winapi/internal/registry_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// Whether a line of a dump is the value "ChkPath", in any case.
bool IsChkPathValue(std::string_view line) {
    constexpr std::string_view kValue = "  value \"chkpath\"";
    if (line.size() < kValue.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kValue.size(); ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != kValue[i]) {
            return false;
        }
    }
    return true;
}

// A private settings folder for the whole run, removed at its end (never
// destroyed itself, so that it is still there when the folder is removed).
const KRegistryDisk& Store() {
    static const std::string& dir = *new std::string([] {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestro-fuzz-XXXXXX";
        Require(::mkdtemp(templ.data()) != nullptr);
        return templ;
    }());
    static const KRegistryDisk& store = *[] {
        std::atexit([] {
            ::unlink((dir + "/registry.txt").c_str());
            ::rmdir(dir.c_str());
        });
        return new KRegistryDisk(dir);
    }();
    return store;
}

// Puts the bytes in the store's file through one descriptor kept open for the
// run: written over and then cut to length, never emptied first, since ext4
// writes a file emptied by truncation out to the disk when it is closed, and
// that flush would cost more than everything else an input does.
void WriteStoreFile(std::string_view bytes) {
    static const int fd = [] {
        const int opened = ::open(Store().FilePath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        Require(opened >= 0 && ::fchmod(opened, 0600) == 0);
        return opened;
    }();
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        Require(n > 0);
        done += static_cast<std::size_t>(n);
    }
    Require(::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0);
}

// The store reads from its file what the bytes say. Both readings are of
// the same reader, so the same text (and form) is the same reading: the
// serialized texts are compared, which costs far less than two dumps.
void CheckReadFromFile(std::string_view bytes, const KRegistryFile& parsed) {
    WriteStoreFile(bytes);
    KRegistryFile read;
    const LONG r = Store().Read(read);
    if (bytes.size() > KRegistryDisk::kMaxStoreBytes) {
        Require(r == ERROR_NOT_ENOUGH_MEMORY);
        return;
    }
    Require(r == ERROR_SUCCESS && read.GetForm() == parsed.GetForm() &&
            read.Serialize() == parsed.Serialize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (size > KRegistryDisk::kMaxStoreBytes) {
        // The store refuses to read it, so nothing ever parses it.
        CheckReadFromFile(bytes, KRegistryFile());
        return 0;
    }
    KRegistryFile file = KRegistryFile::Parse(bytes);
    CheckReadFromFile(bytes, file);
    if (file.GetForm() != KRegistryFile::Form::Store) {
        return 0;
    }
    const std::string dump = file.Dump();
    const std::string written = file.Serialize();
    const KRegistryFile again = KRegistryFile::Parse(written);
    Require(again.Dump() == dump);
    Require(again.Serialize() == written);

    // A change to one value leaves every other line where it was.
    const KRegistryPath key = {"Software", "Dornhaven", "Kestro"};
    KRegistryFile changed = again;
    changed.SetValue(key, KRegistryValue{"ChkPath", 1, std::string(bytes.substr(0, 40))});
    const KRegistryFile reread = KRegistryFile::Parse(changed.Serialize());
    const std::string after = changed.Dump();
    Require(reread.Dump() == after);
    const KRegistryValue* v = reread.FindValue(key, "chkpath");
    Require(v && v->type == 1 && v->data == bytes.substr(0, 40));
    // Every other line of the first reading is still there, in its order.
    const std::string_view before = dump;
    std::size_t at = 0;
    for (std::size_t from = 0; from < before.size();) {
        const std::size_t end = before.find('\n', from) + 1;
        const std::string_view line = before.substr(from, end - from);
        from = end;
        if (IsChkPathValue(line)) {
            continue;
        }
        at = after.find(line, at);
        Require(at != std::string::npos);
        at += line.size();
    }
    return 0;
}
