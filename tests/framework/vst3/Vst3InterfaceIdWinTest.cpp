// On Windows the interface IDs are held in COM byte order: the first three fields of the GUID
// little-endian, the last eight bytes as written.

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "pluginterfaces/base/funknown.h"
#include "pslextensions/ipslgainreduction.h"

namespace {

// GUID text "8E3C292C-9592-4F9D-B259-0B1E100E4198" in COM order.
std::array<unsigned char, 16> ComBytes(unsigned long data1, unsigned short data2, unsigned short data3,
                                       const std::array<unsigned char, 8>& data4)
{
  std::array<unsigned char, 16> out{};
  for (int i = 0; i < 4; ++i)
    out[static_cast<size_t>(i)] = static_cast<unsigned char>(data1 >> (8 * i));
  for (int i = 0; i < 2; ++i)
  {
    out[static_cast<size_t>(4 + i)] = static_cast<unsigned char>(data2 >> (8 * i));
    out[static_cast<size_t>(6 + i)] = static_cast<unsigned char>(data3 >> (8 * i));
  }
  std::memcpy(out.data() + 8, data4.data(), 8);
  return out;
}

} // namespace

TEST(Vst3InterfaceIdWin, GainReductionInterfaceIsInComByteOrder)
{
  const std::array<unsigned char, 16> expected =
    ComBytes(0x8E3C292C, 0x9592, 0x4F9D, {0xB2, 0x59, 0x0B, 0x1E, 0x10, 0x0E, 0x41, 0x98});
  const std::array<unsigned char, 16> listed = {0x2C, 0x29, 0x3C, 0x8E, 0x92, 0x95, 0x9D, 0x4F,
                                                0xB2, 0x59, 0x0B, 0x1E, 0x10, 0x0E, 0x41, 0x98};
  ASSERT_EQ(expected, listed);
  std::array<unsigned char, 16> held{};
  std::memcpy(held.data(), Presonus::IGainReductionInfo::iid.toTUID(), 16);
  EXPECT_EQ(held, listed);
}

TEST(Vst3InterfaceIdWin, BaseInterfaceIsTheComUnknown)
{
  // IUnknown's GUID 00000000-0000-0000-C000-000000000046, which COM hosts compare against.
  const std::array<unsigned char, 16> expected =
    ComBytes(0, 0, 0, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46});
  std::array<unsigned char, 16> held{};
  std::memcpy(held.data(), Steinberg::FUnknown::iid.toTUID(), 16);
  EXPECT_EQ(held, expected);
}
