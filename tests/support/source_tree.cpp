/*
 * Puts the KESTRO_SOURCE_TREE prefix and a slash before the path.
 */
#include "tests/support/source_tree.h"

std::string SourcePath(const std::string& relative) {
    return std::string(KESTRO_SOURCE_TREE) + "/" + relative;
}
