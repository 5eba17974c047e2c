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
#include <fstream>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void Require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

std::string Folded(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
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

void CheckReadFromFile(std::string_view bytes, const KRegistryFile& parsed) {
    const KRegistryDisk& store = Store();
    {
        std::ofstream out(store.FilePath(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        Require(out.good());
    }
    Require(::chmod(store.FilePath().c_str(), 0600) == 0);
    KRegistryFile read;
    const LONG r = store.Read(read);
    if (bytes.size() > KRegistryDisk::kMaxStoreBytes) {
        Require(r == ERROR_NOT_ENOUGH_MEMORY);
        return;
    }
    Require(r == ERROR_SUCCESS && read.Dump() == parsed.Dump());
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
    const std::string written = file.Serialize();
    const KRegistryFile again = KRegistryFile::Parse(written);
    Require(again.Dump() == file.Dump());
    Require(again.Serialize() == written);

    // A change to one value leaves every other line where it was.
    const KRegistryPath key = {"Software", "Dornhaven", "Kestro"};
    KRegistryFile changed = again;
    changed.SetValue(key, KRegistryValue{"ChkPath", 1, std::string(bytes.substr(0, 40))});
    const KRegistryFile reread = KRegistryFile::Parse(changed.Serialize());
    Require(reread.Dump() == changed.Dump());
    const KRegistryValue* v = reread.FindValue(key, "chkpath");
    Require(v && v->type == 1 && v->data == bytes.substr(0, 40));
    // Every other line of the first reading is still there, in its order.
    const std::string before = again.Dump();
    const std::string after = changed.Dump();
    std::size_t at = 0;
    for (std::size_t from = 0; from < before.size();) {
        const std::size_t end = before.find('\n', from) + 1;
        const std::string line = before.substr(from, end - from);
        from = end;
        if (Folded(line).find("value \"chkpath\"") != std::string::npos) {
            continue;
        }
        at = after.find(line, at);
        Require(at != std::string::npos);
        at += line.size();
    }
    return 0;
}
