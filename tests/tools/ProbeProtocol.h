#pragma once

// How the host tests question the probe plug-in: vendor-specific requests with index 'Prob'
// and one of these values.

#include "framework/vst2/Vst2Abi.h"

#include <cstdint>

namespace velquin::host::test {

inline constexpr std::int32_t kProbeVendor = vst2::FourCharCode("Prob");

enum class ProbeQuery : std::intptr_t
{
  ProductSeenAtOpen = 1,       // ptr: 64-byte buffer
  VendorVersionSeenAtOpen = 2,
  SampleRate = 3,
  BlockSize = 4,
  Precision = 5,
  HostRateAtResume = 6,        // what the host answered to its sample-rate request
  IdleRequests = 7,            // idle requests received (the probe asks for them at open)
  EditGainToQuarter = 10,      // begin edit, automate 0.25, end edit on "Gain"
  AskForWindow640x480 = 11,
  HostCanDoSizeWindow = 12,
};

} // namespace velquin::host::test
