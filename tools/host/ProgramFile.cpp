#include "tools/host/ProgramFile.h"

#include "framework/vst2/Vst2Abi.h"
#include "tools/host/HostedPlugin.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace velquin::host {
namespace {

namespace file = vst2::PresetFile;

void AppendBigEndian(std::vector<std::uint8_t>& out, std::int32_t word)
{
  const auto bits = static_cast<std::uint32_t>(word);
  out.push_back(static_cast<std::uint8_t>(bits >> 24));
  out.push_back(static_cast<std::uint8_t>(bits >> 16));
  out.push_back(static_cast<std::uint8_t>(bits >> 8));
  out.push_back(static_cast<std::uint8_t>(bits));
}

std::int32_t ReadBigEndian(std::span<const std::uint8_t> bytes, std::size_t offset)
{
  const std::uint32_t bits = (std::uint32_t(bytes[offset]) << 24) | (std::uint32_t(bytes[offset + 1]) << 16) |
                             (std::uint32_t(bytes[offset + 2]) << 8) | std::uint32_t(bytes[offset + 3]);
  return static_cast<std::int32_t>(bits);
}

// Header word offsets; the format version (12) and the program count (24) are not checked,
// as other hosts write differing values there.
constexpr std::size_t kMagicOffset = 0;
constexpr std::size_t kByteSizeOffset = 4;
constexpr std::size_t kKindOffset = 8;
constexpr std::size_t kPluginIdOffset = 16;
constexpr std::size_t kPluginVersionOffset = 20;
constexpr std::size_t kNameOffset = 28;
constexpr std::size_t kChunkSizeOffset = kNameOffset + file::kProgramNameSize;
constexpr std::size_t kChunkOffset = kChunkSizeOffset + 4;
static_assert(kChunkOffset == file::kOpaqueProgramHeaderSize);

// The byte-size word counts everything after itself.
constexpr std::size_t kBytesBeforeCountedPart = 8;

} // namespace

std::vector<std::uint8_t> EncodeOpaqueProgram(const OpaqueProgram& program)
{
  const std::size_t total = file::kOpaqueProgramHeaderSize + program.chunk.size();
  if (total > std::size_t(std::numeric_limits<std::int32_t>::max()))
    throw HostError("state is too large for a program file");

  std::vector<std::uint8_t> out;
  out.reserve(total);
  AppendBigEndian(out, file::kChunkMagic);
  AppendBigEndian(out, static_cast<std::int32_t>(total - kBytesBeforeCountedPart));
  AppendBigEndian(out, file::kOpaqueProgram);
  AppendBigEndian(out, 1); // format version
  AppendBigEndian(out, program.pluginId);
  AppendBigEndian(out, program.pluginVersion);
  AppendBigEndian(out, 1); // one program

  char name[file::kProgramNameSize] = {};
  std::memcpy(name, program.name.data(), std::min(program.name.size(), sizeof(name) - 1));
  out.insert(out.end(), name, name + sizeof(name));

  AppendBigEndian(out, static_cast<std::int32_t>(program.chunk.size()));
  out.insert(out.end(), program.chunk.begin(), program.chunk.end());
  return out;
}

OpaqueProgram DecodeOpaqueProgram(std::span<const std::uint8_t> bytes)
{
  if (bytes.size() < file::kOpaqueProgramHeaderSize)
    throw HostError("not a program file: too short for its header");
  if (ReadBigEndian(bytes, kMagicOffset) != file::kChunkMagic)
    throw HostError("not a program file: missing 'CcnK'");
  if (ReadBigEndian(bytes, kKindOffset) != file::kOpaqueProgram)
    throw HostError("not a program file holding a plug-in chunk (expected 'FPCh')");

  const std::int64_t byteSize = ReadBigEndian(bytes, kByteSizeOffset);
  const std::int64_t chunkSize = ReadBigEndian(bytes, kChunkSizeOffset);
  const auto available = static_cast<std::int64_t>(bytes.size() - kChunkOffset);
  if (chunkSize < 0 || chunkSize > available)
    throw HostError("program file is truncated: its chunk runs past the end of the file");
  if (byteSize < std::int64_t(kChunkOffset - kBytesBeforeCountedPart) + chunkSize)
    throw HostError("program file's size word is smaller than its contents");

  OpaqueProgram program;
  program.pluginId = ReadBigEndian(bytes, kPluginIdOffset);
  program.pluginVersion = ReadBigEndian(bytes, kPluginVersionOffset);
  const auto* name = reinterpret_cast<const char*>(bytes.data() + kNameOffset);
  program.name.assign(name, strnlen(name, file::kProgramNameSize));
  program.chunk.assign(bytes.begin() + kChunkOffset, bytes.begin() + kChunkOffset + chunkSize);
  return program;
}

} // namespace velquin::host
