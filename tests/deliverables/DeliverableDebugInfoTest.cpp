// The deliverables ship without their debug information: each module as built is stripped, and
// its debug information and symbols sit in a debug file under the tree's symbols folder, in the
// deliverables' own layout, which the module's debug link names and checksums. Every other test
// loads these same stripped files.

#include "tests/deliverables/ModuleSections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace velquin::test {
namespace {

namespace fs = std::filesystem;

struct Deliverable
{
  const char* name;
  const char* path;
};

void PrintTo(const Deliverable& deliverable, std::ostream* out) { *out << deliverable.name; }

const Deliverable kDeliverables[] = {
  {"VST2", VELQUIN_VST2_DELIVERABLE},
  {"VST3", VELQUIN_VST3_DELIVERABLE},
  {"AAX", VELQUIN_AAX_DELIVERABLE},
};

fs::path DebugFileOf(const fs::path& deliverable)
{
  const fs::path relative = deliverable.lexically_relative(VELQUIN_DELIVERABLES_DIR);
  return fs::path(VELQUIN_SYMBOLS_DIR) / (relative.string() + ".debug");
}

// The debug link's contents: the debug file's name, a NUL, padding to four bytes, its CRC-32.
struct DebugLink
{
  std::string fileName;
  std::uint32_t crc = 0;
};

std::optional<DebugLink> ReadDebugLink(const ModuleSection& section)
{
  const auto& bytes = section.contents;
  const auto nul = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  const std::size_t crcOffset = (static_cast<std::size_t>(nul - bytes.begin()) + 4) & ~std::size_t{3};
  if (nul == bytes.end() || crcOffset + 4 > bytes.size())
    return std::nullopt;
  DebugLink link;
  link.fileName.assign(bytes.begin(), nul);
  for (int i = 3; i >= 0; --i)
    link.crc = (link.crc << 8) | bytes[crcOffset + static_cast<std::size_t>(i)];
  return link;
}

bool IsDebugSection(const std::string& name)
{
  return name.starts_with(".debug") || name.starts_with(".zdebug");
}

class DeliverableDebugInfoTest : public ::testing::TestWithParam<Deliverable>
{
protected:
  void SetUp() override
  {
    if (!VELQUIN_DELIVERABLES_STRIPPED)
      GTEST_SKIP() << "a sanitizer tree keeps the debug information in its modules";
  }
};

TEST_P(DeliverableDebugInfoTest, ShipsWithoutDebugInformationOrSymbolTable)
{
  const std::optional<ModuleSections> module = ReadModuleSections(GetParam().path);
  ASSERT_TRUE(module) << "cannot read the sections of " << GetParam().path;
  ASSERT_NE(module->Find(".text"), nullptr) << "no code found: the section table was misread";
  for (const ModuleSection& section : module->sections)
    EXPECT_FALSE(IsDebugSection(section.name)) << GetParam().name << " ships " << section.name;
  EXPECT_FALSE(module->hasSymbolTable) << GetParam().name << " ships its symbol table";
}

TEST_P(DeliverableDebugInfoTest, LinksToItsDebugFileWhichHoldsWhatWasTakenOut)
{
  const std::optional<ModuleSections> module = ReadModuleSections(GetParam().path);
  ASSERT_TRUE(module);
  const ModuleSection* linkSection = module->Find(".gnu_debuglink");
  ASSERT_NE(linkSection, nullptr) << GetParam().name << " has no debug link";
  const std::optional<DebugLink> link = ReadDebugLink(*linkSection);
  ASSERT_TRUE(link) << "malformed debug link";

  const fs::path debugFile = DebugFileOf(GetParam().path);
  EXPECT_EQ(link->fileName, debugFile.filename().string());
  EXPECT_EQ(FileCrc32(debugFile.string()), link->crc) << debugFile << " is not the file the link was made for";

  const std::optional<ModuleSections> debug = ReadModuleSections(debugFile.string());
  ASSERT_TRUE(debug) << "cannot read " << debugFile;
  EXPECT_TRUE(debug->hasSymbolTable) << debugFile << " lacks the symbol table";
  if (VELQUIN_BUILT_WITH_DEBUG_INFO)
  {
    EXPECT_NE(debug->Find(".debug_info"), nullptr) << debugFile << " lacks the debug information";
  }
}

// ELF modules carry a build ID; under it a debugger finds the debug file for any installed copy.
TEST_P(DeliverableDebugInfoTest, DebugFileIsFoundByTheModulesBuildId)
{
  const std::optional<ModuleSections> module = ReadModuleSections(GetParam().path);
  ASSERT_TRUE(module);
  const ModuleSection* note = module->Find(".note.gnu.build-id");
  if (!note)
    GTEST_SKIP() << GetParam().name << " carries no build ID (not an ELF module)";
  // A 12-byte header and the owner "GNU\0", then the ID.
  ASSERT_GT(note->contents.size(), 16u);
  std::string id;
  for (std::size_t i = 16; i < note->contents.size(); ++i)
  {
    char hex[3];
    std::snprintf(hex, sizeof(hex), "%02x", note->contents[i]);
    id += hex;
  }
  const fs::path byId = fs::path(VELQUIN_SYMBOLS_DIR) / ".build-id" / id.substr(0, 2) / (id.substr(2) + ".debug");
  ASSERT_TRUE(fs::exists(byId)) << byId;
  EXPECT_TRUE(fs::equivalent(byId, DebugFileOf(GetParam().path)));
}

INSTANTIATE_TEST_SUITE_P(Deliverables, DeliverableDebugInfoTest, ::testing::ValuesIn(kDeliverables),
                         [](const ::testing::TestParamInfo<Deliverable>& info) { return std::string(info.param.name); });

} // namespace
} // namespace velquin::test
