// The build graph of a Ninja tree, from "ninja -t query".

#include "tests/deliverables/BuildGraph.h"

#include "framework/platform/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace velquin::test {
namespace {

// Ninja names a file inside the build folder relative to it (sometimes in full as well);
// results are compared in full.
std::string FullPath(const std::string& ninjaName)
{
  return (std::filesystem::path(VELQUIN_BUILD_DIR) / ninjaName).lexically_normal().string();
}

std::string NinjaName(const std::string& fullPath)
{
  const std::filesystem::path relative = std::filesystem::path(fullPath).lexically_relative(VELQUIN_BUILD_DIR);
  return relative.empty() || *relative.begin() == ".." ? fullPath : relative.string();
}

} // namespace

// The inputs section of "ninja -t query" lists them as "a", "| b" (implicit) and "|| c"
// (order-only).
std::vector<std::string> BuildStepInputs(const std::string& file)
{
  const platform::ProgramResult result =
    platform::RunProgram({VELQUIN_BUILD_TOOL, "-C", VELQUIN_BUILD_DIR, "-t", "query", NinjaName(file)}, 1024 * 1024);
  EXPECT_TRUE(result.started && result.exitCode == 0) << "ninja -t query " << file;
  std::vector<std::string> inputs;
  std::istringstream in(result.output);
  bool inInputs = false;
  for (std::string line; std::getline(in, line);)
  {
    const std::string item = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    if (item.starts_with("input:"))
      inInputs = true;
    else if (item.starts_with("outputs:"))
      inInputs = false;
    else if (inInputs && !item.starts_with("|| "))
      inputs.push_back(FullPath(item.starts_with("| ") ? item.substr(2) : item));
  }
  return inputs;
}

} // namespace velquin::test
