// Feeds arbitrary bytes to the definition-file reader and checks that the tree
// it leaves is whole: items numbered 0..n-1 in pre-order, every other node -1,
// kinds valid, branches no deeper than the bound, no more entries and
// submenus than a menu may hold, the next index n-1, and the
// same bytes read again give the same tree. The bytes are also written to a
// file: LoadFromFile, which reads in blocks, and the checker, which reads
// through LoadFromFile with its observer, must build that same tree.
//
// The checker looks up the programs of RUN items on PATH and from HOME: here
// both are an empty folder of the run's own, so that a look-up costs one stat
// of a name that is not there (and an absolute path in the input, one stat of
// that path, which opens nothing), at most MAX_PROGRAM_LOOKUPS a file.
#include "menu/check/menu_checker.h"
#include "menu/check/menu_dumper.h"
#include "menu/dynamic_menu.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Check(bool bOk) {
    if (!bOk)
        std::abort();
}

void CheckTree(const CDynamicMenu& menu) {
    struct Open {
        const CMenuBranch* pBranch;
        size_t nNext;
    };
    std::vector<Open> open{{&menu.m_Root, 0}};
    int32_t nItems = 0;
    int nEntries = 0;
    int nBranches = 0;
    while (!open.empty()) {
        Open& top = open.back();
        if (top.nNext == top.pBranch->m_Children.size()) {
            open.pop_back();
            continue;
        }
        const CMenuNode* pNode = top.pBranch->m_Children[top.nNext++];
        Check(pNode != nullptr);
        Check(++nEntries <= CDynamicMenu::MAX_ENTRIES);
        for (const std::string& text : {pNode->GetName(), pNode->GetData(), pNode->GetFunction()}) {
            Check(text.size() <= CDynamicMenu::MAX_LINE_LENGTH);
            Check(text.find('\n') == std::string::npos);
        }
        switch (pNode->m_nKind) {
        case NODE_ITEM:
            Check(pNode->m_nIndex == nItems++);
            Check(dynamic_cast<const CMenuBranch*>(pNode) == nullptr);
            Check(CDynamicMenu::ToUpperCopy(pNode->GetFunction()) == pNode->GetFunction());
            break;
        case NODE_SEPARATOR:
            Check(pNode->m_nIndex == -1);
            Check(pNode->GetName() == "NONE" && pNode->GetData() == "NONE");
            break;
        case NODE_BRANCH: {
            Check(pNode->m_nIndex == -1);
            auto* pBranch = dynamic_cast<const CMenuBranch*>(pNode);
            Check(pBranch != nullptr);
            Check(open.size() < CDynamicMenu::MAX_BRANCH_DEPTH + 1);
            Check(++nBranches <= CDynamicMenu::MAX_BRANCHES);
            open.push_back({pBranch, 0});
            break;
        }
        default:
            Check(false);
        }
    }
    Check(menu.m_nNextIndex == nItems - 1);
}

// An empty folder for the whole run, removed at its end.
const std::string& EmptyFolder() {
    static const std::string& path = *new std::string([] {
        std::string name =
            (std::filesystem::temp_directory_path() / "kestro-fuzz-menu-XXXXXX").string();
        Check(mkdtemp(name.data()) != nullptr);
        std::atexit([] { rmdir(EmptyFolder().c_str()); });
        return name;
    }());
    return path;
}

// One file per fuzzing process, removed at its end.
const std::string& InputPath() {
    static const std::string& path = *new std::string([] {
        std::string name = (std::filesystem::temp_directory_path() /
                            ("kestro-fuzz-menu-" + std::to_string(getpid()) + ".dat"))
                               .string();
        std::atexit([] { std::remove(InputPath().c_str()); });
        return name;
    }());
    return path;
}

// Puts the bytes in the file through one descriptor kept open for the run:
// written over and then cut to length. Making and removing the file for each
// input, or emptying it first (ext4 writes a file emptied by truncation out
// to the disk when it is closed), costs more than the readers do.
void WriteInputFile(const std::string& bytes) {
    static const int fd = ::open(InputPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    Check(fd >= 0);
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        Check(n > 0);
        done += static_cast<size_t>(n);
    }
    Check(::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0);
}

void CheckFileReadsAlike(const std::string& bytes, const std::string& dump) {
    WriteInputFile(bytes);
    const std::string& path = InputPath();
    CDynamicMenu menu;
    Check(menu.LoadFromFile(path.c_str()));
    Check(CMenuDumper::Dump(menu) == dump);

    CMenuChecker checker;
    CDynamicMenu checked;
    Check(checker.Check(path.c_str(), checked));
    Check(CMenuDumper::Dump(checked) == dump);
    for (const CMenuChecker::Finding& finding : checker.Findings())
        Check(finding.nLine >= 1 && !finding.strKind.empty() && !finding.strMessage.empty());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    setenv("PATH", EmptyFolder().c_str(), 1);
    setenv("HOME", EmptyFolder().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    CDynamicMenu menu;
    std::istringstream first(bytes);
    menu.LoadFromStream(first);
    CheckTree(menu);
    std::string dump = CMenuDumper::Dump(menu);
    if (menu.m_nNextIndex >= 0)
        Check(menu.FindByIndex(menu.m_nNextIndex) != nullptr);
    Check(menu.FindByIndex(menu.m_nNextIndex + 1) == nullptr);

    std::istringstream again(bytes);
    menu.LoadFromStream(again);
    Check(CMenuDumper::Dump(menu) == dump);

    CheckFileReadsAlike(bytes, dump);
    return 0;
}
