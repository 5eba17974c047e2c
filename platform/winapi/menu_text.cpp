/*
 * Keeps a short text in the object's own bytes and a longer one in a heap block it owns; the byte
 * at kTag holds the short length or marks the block, and reading and freeing both go by it.
 */
#include "platform/winapi/internal/menu_text.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// With 8-byte pointers, the block's length takes bytes 8 to 11.
constexpr std::size_t kSizeAt = sizeof(char*);

} // namespace

KMenuText::KMenuText(std::string_view text) {
    if (text.size() <= kTag) {
        std::memcpy(m_bytes, text.data(), text.size());
        // Exactly kTag bytes still fit, as no NUL is stored.
        m_bytes[kTag] = static_cast<char>(text.size());
        return;
    }
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("menu text too long");
    }
    char* block = new char[text.size()];
    std::memcpy(block, text.data(), text.size());
    const auto size = static_cast<std::uint32_t>(text.size());
    std::memcpy(m_bytes, &block, sizeof block);
    std::memcpy(m_bytes + kSizeAt, &size, sizeof size);
    m_bytes[kTag] = static_cast<char>(kOutside);
}

KMenuText::KMenuText(KMenuText&& other) noexcept {
    std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
    // Leaves the source an empty text, so the block has one owner.
    other.m_bytes[kTag] = 0;
}

// The copy is complete before the old text goes, so a failed allocation changes nothing.
KMenuText& KMenuText::operator=(const KMenuText& other) {
    if (this != &other) {
        *this = KMenuText(other);
    }
    return *this;
}

KMenuText& KMenuText::operator=(KMenuText&& other) noexcept {
    if (this != &other) {
        if (Outside()) {
            delete[] Block();
        }
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.m_bytes[kTag] = 0;
    }
    return *this;
}

KMenuText::~KMenuText() {
    if (Outside()) {
        delete[] Block();
    }
}

// Meaningful only while Outside() holds; otherwise these bytes are text.
char* KMenuText::Block() const {
    char* block = nullptr;
    std::memcpy(&block, m_bytes, sizeof block);
    return block;
}

// A short text's view points into this object, so it must not outlive or span a change to it.
std::string_view KMenuText::View() const {
    if (Outside()) {
        std::uint32_t size = 0;
        std::memcpy(&size, m_bytes + kSizeAt, sizeof size);
        return std::string_view(Block(), size);
    }
    return std::string_view(m_bytes, static_cast<unsigned char>(m_bytes[kTag]));
}
