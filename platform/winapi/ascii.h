// ASCII case: only the bytes A-Z and a-z have one. Every other byte, the
// bytes of multibyte characters included, is its own case, so no text of the
// system code page is ever changed beyond its ASCII letters.
#pragma once

#include <string_view>

constexpr char KAsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char KAsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The same bytes but for the case of their ASCII letters.
constexpr bool KAsciiSameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (KAsciiLower(a[i]) != KAsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}
