// The build graph of a tree made with CMake's Makefile generator. Each target's rules are in
// CMakeFiles/<target>.dir/build.make, one prerequisite to a line ("out: in"), with paths
// relative to the build folder or in full; make runs them from the build folder.

#include "tests/deliverables/BuildGraph.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace velquin::test {
namespace {

namespace fs = std::filesystem;

using Rules = std::map<std::string, std::vector<std::string>>;

std::string FullPath(const std::string& makeName)
{
  return (fs::path(VELQUIN_BUILD_DIR) / makeName).lexically_normal().string();
}

// Files the generator writes for a target beside its objects: they change when the generator
// runs again, not when anything the build makes changes.
bool IsGeneratorBookkeeping(const fs::path& file)
{
  const fs::path folder = file.parent_path();
  return folder.extension() == ".dir" && folder.parent_path().filename() == "CMakeFiles" &&
         file.extension() != ".o" && file.extension() != ".obj";
}

void ReadRules(const fs::path& buildMake, Rules& rules)
{
  std::ifstream in(buildMake);
  for (std::string line; std::getline(in, line);)
  {
    // Commands start with a tab, comments with '#', variable settings hold " = ".
    if (line.empty() || line[0] == '\t' || line[0] == '#' || line.find(" = ") != std::string::npos)
      continue;
    const auto colon = line.find(": ");
    if (colon == std::string::npos || colon == 0)
      continue;
    const std::string prerequisite = line.substr(colon + 2);
    if (prerequisite.empty() || prerequisite.find(' ') != std::string::npos)
      continue; // phony groups and aliases list several names on one line
    const fs::path input = FullPath(prerequisite);
    if (!IsGeneratorBookkeeping(input))
      rules[FullPath(line.substr(0, colon))].push_back(input.string());
  }
}

// Every build.make of this tree; the build folders of projects built inside it (the
// third-party sub-builds, each with a CMakeCache.txt of its own) are theirs, not this tree's.
Rules ReadAllRules()
{
  Rules rules;
  const fs::path root = VELQUIN_BUILD_DIR;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
  {
    if (it->is_directory() && it->path() != root && fs::exists(it->path() / "CMakeCache.txt"))
      it.disable_recursion_pending();
    else if (it->path().filename() == "build.make")
      ReadRules(it->path(), rules);
  }
  return rules;
}

} // namespace

std::vector<std::string> BuildStepInputs(const std::string& file)
{
  static const Rules rules = ReadAllRules();
  const auto found = rules.find(fs::path(file).lexically_normal().string());
  return found == rules.end() ? std::vector<std::string>{} : found->second;
}

} // namespace velquin::test
