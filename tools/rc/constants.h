// The platform's named constants that a script may use without including
// anything: window, dialog and control styles, dialog button ids, languages
// and the version record's flags, with their documented values.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rc {

std::optional<std::uint32_t> LookupConstant(std::string_view name);

} // namespace rc
