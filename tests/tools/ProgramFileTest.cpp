#include "tools/host/HostedPlugin.h"
#include "tools/host/ProgramFile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace velquin::host {
namespace {

std::uint32_t WordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
  return (std::uint32_t(bytes[offset]) << 24) | (std::uint32_t(bytes[offset + 1]) << 16) |
         (std::uint32_t(bytes[offset + 2]) << 8) | std::uint32_t(bytes[offset + 3]);
}

OpaqueProgram Sample()
{
  OpaqueProgram program;
  program.pluginId = 0x51764c71;
  program.pluginVersion = 0x00020115;
  program.name = "Loud Master";
  program.chunk = {1, 2, 3, 4, 5};
  return program;
}

TEST(ProgramFile, WritesTheOpaqueProgramHeaderInBigEndianWords)
{
  const auto bytes = EncodeOpaqueProgram(Sample());
  ASSERT_EQ(bytes.size(), 60u + 5u);
  EXPECT_EQ(WordAt(bytes, 0), 0x43636e4bu); // CcnK
  EXPECT_EQ(WordAt(bytes, 4), 60u + 5u - 8u) << "counts everything after itself";
  EXPECT_EQ(WordAt(bytes, 8), 0x46504368u); // FPCh
  EXPECT_EQ(WordAt(bytes, 12), 1u);
  EXPECT_EQ(WordAt(bytes, 16), 0x51764c71u);
  EXPECT_EQ(WordAt(bytes, 20), 0x00020115u);
  EXPECT_EQ(WordAt(bytes, 24), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 28)), "Loud Master");
  EXPECT_EQ(bytes[28 + 27], 0) << "the name field is 28 bytes, zero-padded";
  EXPECT_EQ(WordAt(bytes, 56), 5u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 60, bytes.end()), Sample().chunk);
}

TEST(ProgramFile, ReadsBackWhatItWrote)
{
  const OpaqueProgram read = DecodeOpaqueProgram(EncodeOpaqueProgram(Sample()));
  EXPECT_EQ(read.pluginId, Sample().pluginId);
  EXPECT_EQ(read.pluginVersion, Sample().pluginVersion);
  EXPECT_EQ(read.name, "Loud Master");
  EXPECT_EQ(read.chunk, Sample().chunk);
}

TEST(ProgramFile, CutsLongNamesToTheFieldLeavingRoomForTheTerminator)
{
  OpaqueProgram program = Sample();
  program.name = std::string(40, 'n');
  EXPECT_EQ(DecodeOpaqueProgram(EncodeOpaqueProgram(program)).name, std::string(27, 'n'));
}

struct MalformedCase
{
  const char* what;
  std::size_t offset; // word to overwrite, or SIZE_MAX to truncate instead
  std::uint32_t word;
  std::size_t keepBytes;
};

void PrintTo(const MalformedCase& c, std::ostream* os)
{
  *os << c.what;
}

class MalformedProgramFile : public ::testing::TestWithParam<MalformedCase>
{};

TEST_P(MalformedProgramFile, IsRejectedWithAnError)
{
  const auto& c = GetParam();
  auto bytes = EncodeOpaqueProgram(Sample());
  if (c.offset != SIZE_MAX)
    for (int i = 0; i < 4; ++i)
      bytes[c.offset + i] = std::uint8_t(c.word >> (24 - 8 * i));
  bytes.resize(std::min(bytes.size(), c.keepBytes));
  EXPECT_THROW(DecodeOpaqueProgram(bytes), HostError) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
  Cases, MalformedProgramFile,
  ::testing::Values(MalformedCase{"empty", SIZE_MAX, 0, 0}, MalformedCase{"header cut short", SIZE_MAX, 0, 59},
                    MalformedCase{"chunk cut short", SIZE_MAX, 0, 64},
                    MalformedCase{"wrong magic", 0, 0x52494646u, SIZE_MAX},
                    MalformedCase{"parameter program, not a chunk", 8, 0x4678436bu /* FxCk */, SIZE_MAX},
                    MalformedCase{"bank file", 8, 0x46424368u /* FBCh */, SIZE_MAX},
                    MalformedCase{"negative chunk size", 56, 0xfffffff0u, SIZE_MAX},
                    MalformedCase{"chunk size past the end", 56, 6, SIZE_MAX},
                    MalformedCase{"size word too small", 4, 10, SIZE_MAX}),
  [](const auto& info) {
    std::string name = info.param.what;
    for (char& ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch)))
        ch = '_';
    return name;
  });

} // namespace
} // namespace velquin::host
