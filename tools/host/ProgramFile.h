#pragma once

// VST2 program files (.fxp) that hold the plug-in's state as an opaque chunk: the form other
// VST2 hosts save and load, so a state written here can travel to them and back.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velquin::host {

struct OpaqueProgram
{
  std::int32_t pluginId = 0;
  std::int32_t pluginVersion = 0;
  std::string name; // at most 27 bytes survive the file
  std::vector<std::uint8_t> chunk;
};

std::vector<std::uint8_t> EncodeOpaqueProgram(const OpaqueProgram& program);

// Throws HostError when the bytes are not a well-formed opaque program file.
OpaqueProgram DecodeOpaqueProgram(std::span<const std::uint8_t> file);

} // namespace velquin::host
