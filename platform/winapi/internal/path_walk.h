// The look-ups the system makes to reach what a path names, each one a name
// in a folder. Watching those folders shows every change that makes the path
// name something else: a link on the way re-pointed, a folder on the way
// gone or back, the item itself replaced.
#pragma once

#include <string>
#include <vector>

// A name looked up in a folder. An empty name is the folder itself, where
// the path ends in one: what it holds is looked at too.
struct KPathStep {
    std::string folder; // absolute, with no symbolic link in it
    std::string name;

    bool operator==(const KPathStep&) const = default;
};

// As many links as the kernel follows for one path before it gives up.
constexpr int kMaxPathLinks = 40;

// The steps that resolve the absolute `path` as the kernel does: every
// symbolic link met, in a folder on the way as well as at the end, then the
// name where it ends, and the folder itself when it ends in one. The walk
// stops at a name that is missing, cannot be looked at, or is no folder where
// one is needed: the path changes there next. Past kMaxPathLinks links it
// stops too, so a chain or a loop of links gives at most that many steps and
// two more; no step comes twice.
std::vector<KPathStep> KWalkPath(const std::string& path);
