// The environment this process was started with, taken before anything of
// the process changes it (a toolkit takes its startup id out of it, the
// desktop may name a bus of its own), less the variables that only ever
// meant this process: its startup id and activation token. What the
// programs and openers this process starts are given.
#pragma once

#include <string>
#include <vector>

// NAME=value, in the order they came.
const std::vector<std::string>& KStartEnvironment();
// The value of `name` in it; nullptr when it has none.
const char* KStartEnvironmentValue(const char* name);
