#pragma once

// The VST3 preset file (".vstpreset"): a header with the plug-in's class ID, the component's
// and the controller's state as chunks, and a list of those chunks at the end. Hosts exchange
// presets of any VST3 plug-in in this form.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velquin::host {

struct Vst3Preset
{
  // The class ID as 32 hexadecimal digits, as the file stores it.
  std::string classId;
  std::vector<std::uint8_t> componentState;
  std::vector<std::uint8_t> controllerState;
};

std::vector<std::uint8_t> EncodeVst3Preset(const Vst3Preset& preset);
// Throws HostError when the bytes are not a well-formed preset file.
Vst3Preset DecodeVst3Preset(std::span<const std::uint8_t> file);

} // namespace velquin::host
