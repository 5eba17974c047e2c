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
#include "menu/line_search.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kComment1 = "//";
constexpr std::string_view kSeparator = "SEPARATOR";
constexpr std::string_view kBeginBranch = "BEGIN_BRANCH";
constexpr std::string_view kEndBranch = "END_BRANCH";
constexpr std::string_view kItem = "ITEM";
constexpr std::string_view kBranchName = "BRANCH_NAME";
constexpr std::string_view kComment = "COMMENT";
constexpr std::string_view kFunction = "FUNCTION";

// The keyword, found at nAt (its first occurrence), is skipped with exactly
// one more byte, which is normally the space. A keyword with nothing or one
// byte behind it gives "".
std::string_view ValueAt(std::string_view line, size_t nAt, std::string_view keyword) {
    size_t start = nAt + keyword.size() + 1;
    if (start >= line.size())
        return {};
    return line.substr(start);
}

// Everything after the line's first space, which may stand in front of the
// keyword; the whole line when there is no space. Tabs do not count.
std::string_view ItemName(std::string_view line) {
    size_t space = FindInLine(line, ' ');
    if (space == std::string_view::npos)
        return line;
    return line.substr(space + 1);
}

void UpperInPlace(std::string& str) {
    for (char& c : str) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
}

// make_unique would value-initialise the node: clear all of it and then run
// its constructor, which sets every field anyway.
std::unique_ptr<CMenuNode> NewNode() {
    return std::unique_ptr<CMenuNode>(new CMenuNode);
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
    m_nEntries = 0;
    m_nBranches = 0;
    m_bStopped = false;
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
    UpperInPlace(str);
    return str;
}

bool CDynamicMenu::LoadFromFile(const char* pszPath) {
    return LoadFromFile(pszPath, nullptr);
}

bool CDynamicMenu::LoadFromFile(const char* pszPath, CMenuReadObserver* pObserver) {
    Clear();
    if (!pszPath)
        return false;
    CMenuLineReader reader;
    if (!reader.Open(pszPath)) {
        if (pObserver)
            pObserver->OnOpenFailed(reader.OpenFailure(), reader.Error());
        return false;
    }
    m_pObserver = pObserver;
    Load(reader);
    if (pObserver && reader.ReadFailed())
        pObserver->OnReadFailed(reader.LineNumber(), reader.Error());
    m_pObserver = nullptr;
    return true;
}

void CDynamicMenu::LoadFromStream(std::istream& in) {
    CMenuLineReader reader(in);
    Load(reader);
}

void CDynamicMenu::Load(CMenuLineReader& reader) {
    Clear();
    m_nDepth = 0;
    m_nFlattened = 0;
    // Whatever ParseElement returns, the loop goes on: a stray END_BRANCH at
    // the top is thereby passed over.
    while (reader.More() && !m_bStopped)
        ParseElement(&m_Root, reader);
}

MenuElement CDynamicMenu::ElementOf(std::string_view line) {
    std::size_t nAt;
    return ElementOf(line, nAt);
}

// One pass over the line notes each keyword that starts anywhere in it, and
// where it first does; the table's order then decides, so the result is that
// of testing the keywords one after the other. A comment mark decides at
// once: it comes first. Most bytes start nothing, and one look into kStarts
// passes over them.
MenuElement CDynamicMenu::ElementOf(std::string_view line, std::size_t& nAt) {
    enum : unsigned { kFoundSeparator = 1, kFoundBegin = 2, kFoundEnd = 4, kFoundItem = 8 };
    static constexpr auto kStarts = [] {
        std::array<bool, 256> starts{};
        for (char c : {'#', '/', 'S', 'B', 'E', 'I'})
            starts[static_cast<unsigned char>(c)] = true;
        return starts;
    }();
    unsigned nFound = 0;
    // Where each keyword was first found, in the order of the bits above.
    std::size_t first[4] = {};
    const auto Found = [&nFound, &first](unsigned nBit, int nSlot, std::size_t i) {
        if (!(nFound & nBit)) {
            nFound |= nBit;
            first[nSlot] = i;
        }
    };
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (!kStarts[static_cast<unsigned char>(c)])
            continue;
        // Each keyword starts with a byte of its own, so the byte says which
        // one alone can start here.
        std::string_view rest = line.substr(i);
        switch (c) {
        case '#':
            nAt = i;
            return MenuElement::Comment;
        case '/':
            if (rest.starts_with(kComment1)) {
                nAt = i;
                return MenuElement::Comment;
            }
            break;
        case 'S':
            if (rest.starts_with(kSeparator))
                Found(kFoundSeparator, 0, i);
            break;
        case 'B':
            if (rest.starts_with(kBeginBranch))
                Found(kFoundBegin, 1, i);
            break;
        case 'E':
            if (rest.starts_with(kEndBranch))
                Found(kFoundEnd, 2, i);
            break;
        case 'I':
            if (rest.starts_with(kItem))
                Found(kFoundItem, 3, i);
            break;
        default:
            break;
        }
    }
    nAt = std::string_view::npos;
    if (nFound & kFoundSeparator) {
        nAt = first[0];
        return MenuElement::Separator;
    }
    if (nFound & kFoundBegin) {
        nAt = first[1];
        return MenuElement::BeginBranch;
    }
    if (nFound & kFoundEnd) {
        nAt = first[2];
        return MenuElement::EndBranch;
    }
    if (nFound & kFoundItem) {
        nAt = first[3];
        return MenuElement::Item;
    }
    return MenuElement::None;
}

int CDynamicMenu::ParseElement(CMenuBranch* pParent, std::istream& in) {
    CMenuLineReader reader(in);
    return ParseElement(pParent, reader);
}

int CDynamicMenu::ParseElement(CMenuBranch* pParent, CMenuLineReader& reader) {
    if (!pParent)
        return 0;
    if (!ReadLine(reader))
        return EndOfInput();
    std::string_view line = reader.Line();
    std::size_t nAt;
    MenuElement element = ElementOf(line, nAt);
    if (StopsBeforeElement(element, reader.LineNumber()))
        return EndOfInput();
    if (m_pObserver)
        m_pObserver->OnElementLine(reader.LineNumber(), line, element, nAt);
    switch (element) {
    case MenuElement::Comment:
    case MenuElement::None:
        return 1;
    case MenuElement::Separator: {
        auto pNode = NewNode();
        pNode->m_nKind = NODE_SEPARATOR;
        Append(pParent, std::move(pNode));
        ++m_nEntries;
        return 1;
    }
    case MenuElement::BeginBranch:
        return ParseBranch(pParent, reader);
    case MenuElement::EndBranch:
        if (m_nFlattened > 0) {
            --m_nFlattened;
            if (m_pObserver)
                m_pObserver->OnBranchClosed(reader.LineNumber());
            return 1;
        }
        if (m_pObserver) {
            if (m_nDepth > 0)
                m_pObserver->OnBranchClosed(reader.LineNumber());
            else
                m_pObserver->OnStrayEndBranch(reader.LineNumber());
        }
        return 0;
    case MenuElement::Item:
        return ParseItem(pParent, reader);
    }
    return 1;
}

// Where no more lines come, at the end of the file or at a bound, the branch
// being read ends.
int CDynamicMenu::EndOfInput() {
    CloseFlattenedAtEnd();
    if (m_pObserver && m_nDepth > 0)
        m_pObserver->OnBranchClosed(0);
    return 0;
}

// Only what makes a node counts: comments, passed-over lines, END_BRANCH and
// a branch too deep for one of its own make none.
bool CDynamicMenu::StopsBeforeElement(MenuElement element, int nLine) {
    const bool bBranch = element == MenuElement::BeginBranch && m_nDepth < MAX_BRANCH_DEPTH;
    if (!bBranch && element != MenuElement::Item && element != MenuElement::Separator)
        return false;
    if (m_nEntries >= MAX_ENTRIES)
        Stop(nLine, MenuReadBound::Entries);
    else if (bBranch && m_nBranches >= MAX_BRANCHES)
        Stop(nLine, MenuReadBound::Submenus);
    return m_bStopped;
}

void CDynamicMenu::Stop(int nLine, MenuReadBound bound) {
    m_bStopped = true;
    if (m_pObserver)
        m_pObserver->OnReadStopped(nLine, bound);
}

// At the end of the file every level flattened into the deepest branch ends;
// they are the innermost, so they end before it.
void CDynamicMenu::CloseFlattenedAtEnd() {
    if (m_pObserver) {
        for (int i = 0; i < m_nFlattened; ++i)
            m_pObserver->OnBranchClosed(0);
    }
    m_nFlattened = 0;
}

// Called with the BEGIN_BRANCH line read. The branch joins its parent once
// its children are read, which keeps the order of the file among siblings.
int CDynamicMenu::ParseBranch(CMenuBranch* pParent, CMenuLineReader& reader) {
    int nBeginLine = reader.LineNumber();
    if (!ReadLine(reader))
        return 1;
    size_t nAt = FindInLine(reader.Line(), kBranchName);
    bool bNamed = nAt != std::string_view::npos;
    if (m_pObserver)
        m_pObserver->OnConsumedLine(reader.LineNumber(), reader.Line(), MenuLineUse::BranchName,
                                    bNamed ? MenuLineValue::BranchName : MenuLineValue::Nothing,
                                    nAt);
    if (m_nDepth >= MAX_BRANCH_DEPTH) {
        // Too deep: no branch is made, and what it holds lands in pParent.
        ++m_nFlattened;
        if (m_pObserver)
            m_pObserver->OnBranchOpened(nBeginLine, nullptr);
        return 1;
    }
    auto pBranch = std::make_unique<CMenuBranch>();
    ++m_nEntries;
    ++m_nBranches;
    // The allocator's smallest piece holds three children as well as one, and
    // most submenus are small: the list then grows once instead of twice.
    pBranch->m_Children.reserve(3);
    if (bNamed)
        pBranch->m_strName.assign(ValueAt(reader.Line(), nAt, kBranchName));
    if (m_pObserver)
        m_pObserver->OnBranchOpened(nBeginLine, pBranch.get());
    ++m_nDepth;
    while (ParseElement(pBranch.get(), reader) != 0) {
    }
    --m_nDepth;
    Append(pParent, std::move(pBranch));
    return 1;
}

// Called with the ITEM line read; its attribute lines are consumed whatever
// they hold, and one that cannot be read counts as an empty line.
int CDynamicMenu::ParseItem(CMenuBranch* pParent, CMenuLineReader& reader) {
    int nItemLine = reader.LineNumber();
    // The node is filled as its lines come, each value copied once, straight
    // from its line into the node; data and function word stay "NONE" unless
    // given.
    auto pNode = NewNode();
    pNode->m_strName.assign(ItemName(reader.Line()));
    MenuLineUse use = MenuLineUse::Attribute;
    bool bRead = ReadLine(reader);
    size_t nAt = FindInLine(reader.Line(), kComment);
    if (nAt != std::string_view::npos) {
        pNode->m_strData.assign(ValueAt(reader.Line(), nAt, kComment));
        if (m_pObserver)
            m_pObserver->OnConsumedLine(reader.LineNumber(), reader.Line(), use,
                                        MenuLineValue::Data, nAt);
        use = MenuLineUse::Function;
        bRead = ReadLine(reader);
    }
    nAt = FindInLine(reader.Line(), kFunction);
    bool bFunction = nAt != std::string_view::npos;
    if (bFunction) {
        pNode->m_strFunction.assign(ValueAt(reader.Line(), nAt, kFunction));
        UpperInPlace(pNode->m_strFunction); // as ToUpperCopy does
    }
    if (m_pObserver && bRead)
        m_pObserver->OnConsumedLine(reader.LineNumber(), reader.Line(), use,
                                    bFunction ? MenuLineValue::Function : MenuLineValue::Nothing,
                                    nAt);

    ++m_nNextIndex;
    ++m_nEntries;
    pNode->m_nIndex = m_nNextIndex;
    if (m_pObserver)
        m_pObserver->OnItem(nItemLine, *pNode);
    Append(pParent, std::move(pNode));
    return 1;
}

bool CDynamicMenu::ReadLine(CMenuLineReader& reader) {
    if (m_bStopped)
        return false;
    if (!reader.ReadLine()) {
        if (reader.Truncated())
            Stop(reader.LineNumber() + 1, MenuReadBound::Bytes);
        return false;
    }
    if (m_pObserver)
        m_pObserver->OnLine(reader.LineNumber(), reader.Line(), reader.LineCut());
    return true;
}
