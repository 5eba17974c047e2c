// The menu tree's searches and the reader of the menu definition file.
//
// An element is decided by its first line, by searching it for keywords in
// this order (case-sensitive, anywhere in the line, the first match wins):
//   "//" or "#"     comment, passed over
//   "SEPARATOR"     a separator
//   "BEGIN_BRANCH"  a branch: one name line ("BRANCH_NAME value", or dropped),
//                   then elements up to END_BRANCH or the end of the file
//   "END_BRANCH"    ends the branch being read; passed over at the top
//   "ITEM"          an item named by what follows the line's first space; one
//                   attribute line, "COMMENT value" followed by one more line,
//                   and "FUNCTION value" on the last line consumed
//   anything else   passed over
// A keyword's value starts one byte after the keyword and runs to the end of
// the line. Lines an element consumes are never read as elements, whatever
// they hold.
#include "menu/dynamic_menu.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kComment1 = "//";
constexpr std::string_view kComment2 = "#";
constexpr std::string_view kSeparator = "SEPARATOR";
constexpr std::string_view kBeginBranch = "BEGIN_BRANCH";
constexpr std::string_view kEndBranch = "END_BRANCH";
constexpr std::string_view kItem = "ITEM";
constexpr std::string_view kBranchName = "BRANCH_NAME";
constexpr std::string_view kComment = "COMMENT";
constexpr std::string_view kFunction = "FUNCTION";

bool Contains(std::string_view line, std::string_view keyword) {
    return line.find(keyword) != std::string_view::npos;
}

// The keyword's first occurrence is skipped with exactly one more byte, which
// is normally the space. A keyword with nothing or one byte behind it gives "".
std::string KeywordValue(std::string_view line, std::string_view keyword) {
    size_t start = line.find(keyword) + keyword.size() + 1;
    if (start >= line.size())
        return {};
    return std::string(line.substr(start));
}

// Everything after the line's first space, which may stand in front of the
// keyword; the whole line when there is no space. Tabs do not count.
std::string ItemName(std::string_view line) {
    size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return std::string(line);
    return std::string(line.substr(space + 1));
}

// The parent owns the node only once it is listed; until then the caller's
// pointer releases it should the list fail to grow.
void Append(CMenuBranch* pParent, std::unique_ptr<CMenuNode> pNode) {
    pParent->m_Children.push_back(pNode.get());
    pNode.release();
}

} // namespace

CDynamicMenu::~CDynamicMenu() {
    Clear();
}

void CDynamicMenu::Clear() {
    m_Root.Clear();
    m_nNextIndex = -1;
}

CMenuNode* CDynamicMenu::FindByIndex(int nIndex) {
    return FindInBranch(&m_Root, nIndex);
}

// Pre-order with an explicit stack of (branch, next child) so that the depth
// of the tree never meets the depth of the call stack.
CMenuNode* CDynamicMenu::FindInBranch(CMenuBranch* pBranch, int nIndex) {
    if (!pBranch)
        return nullptr;
    std::vector<std::pair<CMenuBranch*, size_t>> open{{pBranch, 0}};
    while (!open.empty()) {
        auto& [pOpen, nNext] = open.back();
        if (nNext == pOpen->m_Children.size()) {
            open.pop_back();
            continue;
        }
        CMenuNode* pChild = pOpen->m_Children[nNext++];
        if (!pChild)
            continue;
        if (pChild->m_nIndex == nIndex)
            return pChild;
        if (pChild->m_nKind == NODE_BRANCH) {
            if (auto* pSub = dynamic_cast<CMenuBranch*>(pChild))
                open.emplace_back(pSub, 0);
        }
    }
    return nullptr;
}

std::string CDynamicMenu::GetItemName(int nIndex) {
    CMenuNode* pNode = FindByIndex(nIndex);
    return pNode ? pNode->GetName() : std::string();
}

std::string CDynamicMenu::GetItemData(int nIndex) {
    CMenuNode* pNode = FindByIndex(nIndex);
    return pNode ? pNode->GetData() : std::string();
}

std::string CDynamicMenu::GetItemFunction(int nIndex) {
    CMenuNode* pNode = FindByIndex(nIndex);
    return pNode ? pNode->GetFunction() : std::string();
}

std::string CDynamicMenu::ToUpperCopy(std::string str) {
    for (char& c : str) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return str;
}

bool CDynamicMenu::LoadFromFile(const char* pszPath) {
    Clear();
    if (!pszPath)
        return false;
    // A directory "opens" as a stream and then fails its first read; it is no
    // file to read, so it counts as one that cannot be opened.
    std::error_code ec;
    if (std::filesystem::is_directory(pszPath, ec))
        return false;
    std::ifstream in(pszPath, std::ios::in | std::ios::binary);
    if (!in.is_open())
        return false;
    LoadFromStream(in);
    return true;
}

void CDynamicMenu::LoadFromStream(std::istream& in) {
    Clear();
    m_nDepth = 0;
    m_nFlattened = 0;
    // Whatever ParseElement returns, the loop goes on: a stray END_BRANCH at
    // the top is thereby passed over.
    while (in.good())
        ParseElement(&m_Root, in);
}

int CDynamicMenu::ParseElement(CMenuBranch* pParent, std::istream& in) {
    if (!pParent || !ReadLine(in))
        return 0;
    std::string_view line = Line();
    if (Contains(line, kComment1) || Contains(line, kComment2))
        return 1;
    if (Contains(line, kSeparator)) {
        auto pNode = std::make_unique<CMenuNode>();
        pNode->m_nKind = NODE_SEPARATOR;
        Append(pParent, std::move(pNode));
        return 1;
    }
    if (Contains(line, kBeginBranch))
        return ParseBranch(pParent, in);
    if (Contains(line, kEndBranch)) {
        if (m_nFlattened > 0) {
            --m_nFlattened;
            return 1;
        }
        return 0;
    }
    if (Contains(line, kItem))
        return ParseItem(pParent, in);
    return 1;
}

// Called with the BEGIN_BRANCH line read. The branch joins its parent once
// its children are read, which keeps the order of the file among siblings.
int CDynamicMenu::ParseBranch(CMenuBranch* pParent, std::istream& in) {
    if (!ReadLine(in))
        return 1;
    if (m_nDepth >= MAX_BRANCH_DEPTH) {
        // Too deep: no branch is made, and what it holds lands in pParent.
        ++m_nFlattened;
        return 1;
    }
    auto pBranch = std::make_unique<CMenuBranch>();
    if (Contains(Line(), kBranchName))
        pBranch->SetName(KeywordValue(Line(), kBranchName));
    ++m_nDepth;
    while (ParseElement(pBranch.get(), in) != 0) {
    }
    --m_nDepth;
    Append(pParent, std::move(pBranch));
    return 1;
}

// Called with the ITEM line read; its attribute lines are consumed whatever
// they hold, and one that cannot be read counts as an empty line.
int CDynamicMenu::ParseItem(CMenuBranch* pParent, std::istream& in) {
    std::string strName = ItemName(Line());
    std::string strData = "NONE";
    std::string strFunction = "NONE";
    ReadLine(in);
    if (Contains(Line(), kComment)) {
        strData = KeywordValue(Line(), kComment);
        ReadLine(in);
    }
    if (Contains(Line(), kFunction))
        strFunction = ToUpperCopy(KeywordValue(Line(), kFunction));

    ++m_nNextIndex;
    auto pNode = std::make_unique<CMenuNode>();
    pNode->SetName(std::move(strName));
    pNode->SetData(std::move(strData));
    pNode->m_nIndex = m_nNextIndex;
    pNode->SetFunction(std::move(strFunction));
    Append(pParent, std::move(pNode));
    return 1;
}

// Reads the bytes up to the next LF into m_szLine, without the LF and without
// one CR in front of it (or in front of the end of the file). A longer line
// keeps its first MAX_LINE_LENGTH bytes; the rest is passed over without
// being held, however long it is. False, with Line() empty, when no line
// could be read.
bool CDynamicMenu::ReadLine(std::istream& in) {
    m_nLineLength = 0;
    in.getline(m_szLine, sizeof m_szLine);
    std::streamsize nRead = in.gcount();
    if (nRead == 0 || in.bad())
        return false;
    size_t nLength;
    bool bCut = false;
    if (in.fail()) {
        // The buffer filled before an LF came: the line goes on.
        in.clear(in.rdstate() & ~std::ios::failbit);
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        nLength = sizeof m_szLine - 1;
        bCut = true;
    } else if (in.eof()) {
        nLength = static_cast<size_t>(nRead);
    } else {
        nLength = static_cast<size_t>(nRead) - 1;
    }
    if (!bCut && nLength > 0 && m_szLine[nLength - 1] == '\r')
        --nLength;
    m_nLineLength = std::min(nLength, static_cast<size_t>(MAX_LINE_LENGTH));
    return true;
}
