// What each built deliverable asks of the machine that loads it. A user's machine has the C and
// C++ runtimes and, for the editor, X11; everything else (TinyXML, libsoxr) is linked in, and
// none of it may show through the dynamic symbol table to other modules in the host process.

#include "framework/platform/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace velquin {
namespace {

struct Deliverable
{
  const char* name;
  const char* path;
};

// Names the case in test listings by its format.
void PrintTo(const Deliverable& deliverable, std::ostream* out) { *out << deliverable.name; }

const Deliverable kDeliverables[] = {
#ifdef VELQUIN_VST2_DELIVERABLE
  {"VST2", VELQUIN_VST2_DELIVERABLE},
#endif
#ifdef VELQUIN_VST3_DELIVERABLE
  {"VST3", VELQUIN_VST3_DELIVERABLE},
#endif
#ifdef VELQUIN_AAX_DELIVERABLE
  {"AAX", VELQUIN_AAX_DELIVERABLE},
#endif
};

// By the name before ".so": the C runtime (with libm and, where glibc still splits them,
// libpthread and libdl), the C++ runtime, and X11 with its extensions for the editor window.
const std::set<std::string> kSystemLibraries = {"libc",      "libm",     "libpthread", "libdl",
                                                 "libstdc++", "libgcc_s", "libX11",     "libXext"};
// A sanitizer build carries the sanitizers' runtimes as well.
const std::set<std::string> kSanitizerRuntimes = {"libasan", "libubsan"};
// Every name of libsoxr's API and internals holds "soxr"; every TinyXML class starts "TiXml".
const char* const kThirdPartyNameParts[] = {"soxr", "TiXml"};

bool IsAllowedLibrary(const std::string& soname)
{
  const std::string name = soname.substr(0, soname.find(".so"));
  return kSystemLibraries.count(name) != 0 || name.starts_with("ld-linux") ||
         (VELQUIN_SANITIZED && kSanitizerRuntimes.count(name) != 0);
}

std::string RunTool(const std::string& tool, const std::vector<std::string>& arguments)
{
  const std::string program = platform::FindProgram(tool);
  if (program.empty())
  {
    ADD_FAILURE() << tool << " not found in PATH";
    return {};
  }
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const platform::ProgramResult result = platform::RunProgram(argv, 16 * 1024 * 1024);
  EXPECT_TRUE(result.started && result.exitCode == 0) << tool << " failed on " << arguments.back();
  return result.output;
}

std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The NEEDED entries of the dynamic section: "... (NEEDED)  Shared library: [libc.so.6]".
std::vector<std::string> NeededLibraries(const std::string& path)
{
  std::vector<std::string> needed;
  for (const std::string& line : Lines(RunTool("readelf", {"--dynamic", "--wide", path})))
  {
    if (line.find("(NEEDED)") == std::string::npos)
      continue;
    const auto open = line.find('[');
    const auto close = line.rfind(']');
    if (open != std::string::npos && close != std::string::npos && close > open)
      needed.push_back(line.substr(open + 1, close - open - 1));
    else
      ADD_FAILURE() << "unreadable NEEDED entry: " << line;
  }
  return needed;
}

// Names the deliverable defines in its dynamic symbol table: "0000000000012500 T VSTPluginMain".
std::vector<std::string> ExportedSymbols(const std::string& path)
{
  std::vector<std::string> names;
  for (const std::string& line : Lines(RunTool("nm", {"--dynamic", "--defined-only", path})))
  {
    const auto space = line.rfind(' ');
    names.push_back(space == std::string::npos ? line : line.substr(space + 1));
  }
  return names;
}

class DeliverableDependencyTest : public ::testing::TestWithParam<Deliverable>
{
};

TEST_P(DeliverableDependencyTest, NeedsNothingBeyondTheCAndCppRuntimesAndX11)
{
  const std::vector<std::string> needed = NeededLibraries(GetParam().path);
  // The C runtime is always there: an empty list means the dynamic section was not read.
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end()) << GetParam().path;
  for (const std::string& library : needed)
    EXPECT_TRUE(IsAllowedLibrary(library)) << GetParam().name << " needs " << library;
}

TEST_P(DeliverableDependencyTest, ExportsNothingOfTheLibrariesLinkedIntoIt)
{
  const std::vector<std::string> exported = ExportedSymbols(GetParam().path);
  EXPECT_FALSE(exported.empty()) << "no entry points read from " << GetParam().path;
  for (const std::string& name : exported)
    for (const char* part : kThirdPartyNameParts)
      EXPECT_EQ(name.find(part), std::string::npos) << GetParam().name << " exports " << name;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, DeliverableDependencyTest, ::testing::ValuesIn(kDeliverables),
                         [](const ::testing::TestParamInfo<Deliverable>& info) { return std::string(info.param.name); });

} // namespace
} // namespace velquin
