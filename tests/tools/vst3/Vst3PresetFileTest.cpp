/*
 * Checks the preset file encoder and decoder. The first test encodes a small preset, checks the
 * header, data and chunk list byte by byte, and decodes it back. The second test feeds the decoder
 * empty, cut or altered copies of a valid file and expects a HostError for each one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tools/host/HostedPlugin.h"
#include "tools/host/Vst3PresetFile.h"

namespace velquin::host {
namespace {

// A 32-character class id, which fills header bytes 8 to 39 exactly.
const std::string kClassId = "4352564E5A4B353756535433436F6D70";

TEST(Vst3PresetFile, LaysOutHeaderChunksAndListAsTheFormatDefines)
{
  const Vst3Preset preset{kClassId, {1, 2, 3}, {9}};
  const std::vector<std::uint8_t> file = EncodeVst3Preset(preset);
  // Header 48 bytes, 3 + 1 bytes of data, list of 8 + 2 * 20 bytes.
  ASSERT_EQ(file.size(), 48u + 4u + 48u);
  EXPECT_EQ(std::memcmp(file.data(), "VST3", 4), 0);
  // Byte 4 holds the format version, 1.
  EXPECT_EQ(file[4], 1);
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 40), kClassId);
  // Multi-byte fields store their low byte first, so byte 40 alone shows the offset: 48 header
  // bytes plus 4 data bytes gives 52.
  EXPECT_EQ(file[40], 52); // the list follows the data
  EXPECT_EQ(std::memcmp(file.data() + 52, "List", 4), 0);
  // Each list entry is a 4-byte id, an 8-byte offset and an 8-byte size, which makes 20 bytes. The
  // first entry starts at 60, and the second at 80.
  EXPECT_EQ(std::memcmp(file.data() + 60, "Comp", 4), 0);
  EXPECT_EQ(file[64], 48); // component state offset
  EXPECT_EQ(file[72], 3);  // and size
  EXPECT_EQ(std::memcmp(file.data() + 80, "Cont", 4), 0);

  const Vst3Preset decoded = DecodeVst3Preset(file);
  EXPECT_EQ(decoded.classId, kClassId);
  EXPECT_EQ(decoded.componentState, preset.componentState);
  EXPECT_EQ(decoded.controllerState, preset.controllerState);
}

TEST(Vst3PresetFile, MalformedFilesAreRefused)
{
  // This file is 48 + 4 + 48 = 100 bytes, and its controller chunk is empty.
  const std::vector<std::uint8_t> good = EncodeVst3Preset({kClassId, {1, 2, 3, 4}, {}});

  std::vector<std::vector<std::uint8_t>> bad;
  bad.push_back({});
  bad.push_back({'V', 'S', 'T', '2'});
  // A 40-byte file stops just before the list offset field.
  bad.push_back(std::vector<std::uint8_t>(good.begin(), good.begin() + 40)); // header cut short
  bad.push_back(std::vector<std::uint8_t>(good.begin(), good.end() - 1));    // list cut short
  std::vector<std::uint8_t> listOutside = good;
  listOutside[40] = 0xFF; // list offset beyond the file
  bad.push_back(listOutside);
  std::vector<std::uint8_t> chunkOutside = good;
  // A component size of 255 runs past both data bytes and the file end.
  chunkOutside[72] = 0xFF; // component chunk larger than the data area
  bad.push_back(chunkOutside);
  std::vector<std::uint8_t> hugeCount = good;
  // Setting the two low bytes of the entry count at 56 claims far more entries than the file
  // holds.
  hugeCount[56] = 0xFF;
  hugeCount[57] = 0xFF;
  bad.push_back(hugeCount);

  for (size_t i = 0; i < bad.size(); ++i)
    EXPECT_THROW(DecodeVst3Preset(bad[i]), HostError) << "case " << i;
}

} // namespace
} // namespace velquin::host
