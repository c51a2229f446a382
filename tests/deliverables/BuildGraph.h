#pragma once

// The build graph that the tree's generator wrote, as the build tool will run it: which files
// the step that makes a given file reads.

#include <string>
#include <vector>

namespace velquin::test {

// The files the step that makes `file` reads, each in full, leaving out order-only inputs and
// the generator's own bookkeeping (its rule files, link scripts and flag lists). `file` is a
// full path inside the build folder.
std::vector<std::string> BuildStepInputs(const std::string& file);

} // namespace velquin::test
