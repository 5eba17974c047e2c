// Where the tests find the files of the source tree (examples, seeds, the
// pictures of the resources): the one way, for every test.
#pragma once

#include <string>

// The path of `relative` in the source tree the tests were built from.
std::string SourcePath(const std::string& relative);
