// (placeholder until the trust rule lands)
#pragma once

#include <string>

class CMenuFileTrust {
public:
    static CMenuFileTrust Judge(const char*) { return CMenuFileTrust(); }
    bool IsTrusted() const { return true; }
    std::string Describe() const { return std::string(); }
};
