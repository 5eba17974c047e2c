/*
 * Turns a menu tree into text by walking it depth first, each branch ahead of its children,
 * appending to one string. The root gets no line of its own: its children start at depth 0. Names,
 * data and function words all pass through Escape, so a line break inside one cannot split a
 * node's line.
 */
#include "menu/check/menu_dumper.h"

namespace {

std::string_view KindName(int32_t nKind) {
    switch (nKind) {
    case NODE_ITEM:
        return "ITEM";
    case NODE_BRANCH:
        return "BRANCH";
    case NODE_SEPARATOR:
        return "SEPARATOR";
    default:
        return "KIND?";
    }
}

} // namespace

std::string CMenuDumper::Dump(const CDynamicMenu& menu) {
    std::string out;
    DumpBranch(out, menu.m_Root, 0);
    // The counter holds the number given last, as ParseItem raises it before use: items 0 to 2
    // print 2, a cleared menu -1.
    out += "next index " + std::to_string(menu.m_nNextIndex) + "\n";
    return out;
}

std::string CMenuDumper::Escape(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, byte 0xE9 would be negative and index kHex out of range; unsigned,
        // it gives \xE9.
        auto b = static_cast<unsigned char>(c);
        switch (b) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            if (b < 0x20 || b >= 0x7F) {
                out += "\\x";
                out += kHex[b >> 4];
                out += kHex[b & 0xF];
            } else {
                out += c;
            }
        }
    }
    return out;
}

void CMenuDumper::DumpBranch(std::string& out, const CMenuBranch& branch, int nDepth) {
    for (const CMenuNode* pNode : branch.m_Children) {
        out.append(static_cast<size_t>(nDepth) * 2, ' ');
        if (!pNode) {
            out += "(null)\n";
            continue;
        }
        out += KindName(pNode->m_nKind);
        out += ' ' + std::to_string(pNode->m_nIndex);
        out += " name=\"" + Escape(pNode->GetName());
        out += "\" data=\"" + Escape(pNode->GetData());
        out += "\" function=\"" + Escape(pNode->GetFunction()) + "\"\n";
        // The object's type decides the descent, not m_nKind, so a branch of unknown kind still
        // shows its children.
        if (auto* pBranch = dynamic_cast<const CMenuBranch*>(pNode))
            DumpBranch(out, *pBranch, nDepth + 1);
    }
}
