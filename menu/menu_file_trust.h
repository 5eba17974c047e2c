// (placeholder until the trust rule lands)
#pragma once

#include <string>

class CMenuFileTrust {
public:
    explicit CMenuFileTrust(const char*) {}
    bool IsTrusted() const { return true; }
    std::string Reason() const { return std::string(); }
};
