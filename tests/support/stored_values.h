// The program's settings as the registry calls find them, at the key's
// literal path: what a test puts there before a run and reads back after.
#pragma once

#include "platform/winapi.h"

#include <string>

inline constexpr const char* kKeyPath = "Software\\Dornhaven\\Kestro";

// What RegQueryValueExA finds under the program's key.
struct StoredValue {
    LONG result = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    std::string bytes;
};

bool KeyPresent();
StoredValue Query(const char* name);
// Fails the test (non-fatally for the caller) when the value cannot be written.
void Put(const char* name, DWORD type, const std::string& bytes);
void CreateEmptyKey();
