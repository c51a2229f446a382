/*
 * Writes and reads the VST3 preset layout: a 48-byte header ("VST3", format version, 32-character
 * class ID, list offset), then the component and controller state back to back, then a chunk list
 * whose entries each hold a 4-byte ID, a 64-bit offset and a 64-bit size. Encoding appends the
 * parts in that order and patches the list offset into the header once the states are written.
 * Decoding checks every read against the file length and every chunk against the list offset, and
 * throws HostError on any failure.
 */
#include "tools/host/Vst3PresetFile.h"

#include <cstring>

#include "tools/host/HostedPlugin.h"

namespace velquin::host {
namespace {

constexpr std::size_t kClassIdSize = 32;
// The list offset is the last header field, at bytes 40 to 47.
constexpr std::size_t kHeaderSize = 4 + 4 + kClassIdSize + 8;
constexpr std::int32_t kFormatVersion = 1;
constexpr std::size_t kListEntrySize = 4 + 8 + 8;

void PutBytes(std::vector<std::uint8_t>& out, const void* data, std::size_t size)
{
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

// Numbers are stored little-endian.
template <typename T>
void PutNumber(std::vector<std::uint8_t>& out, T value)
{
  for (std::size_t i = 0; i < sizeof(T); ++i)
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

template <typename T>
T GetNumber(std::span<const std::uint8_t> file, std::size_t position)
{
  // Position is compared first so that the subtraction cannot wrap when position lies past the
  // end.
  if (position > file.size() || file.size() - position < sizeof(T))
    throw HostError("the preset file ends early");
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    value |= static_cast<std::uint64_t>(file[position + i]) << (8 * i);
  // For a 32-bit T the cast keeps the low four bytes, so a stored -1 reads back as -1.
  return static_cast<T>(value);
}

bool IdAt(std::span<const std::uint8_t> file, std::size_t position, const char* id)
{
  return position <= file.size() && file.size() - position >= 4 && std::memcmp(file.data() + position, id, 4) == 0;
}

} // namespace

std::vector<std::uint8_t> EncodeVst3Preset(const Vst3Preset& preset)
{
  if (preset.classId.size() != kClassIdSize)
    throw HostError("a class ID has 32 hexadecimal digits");
  std::vector<std::uint8_t> out;
  PutBytes(out, "VST3", 4);
  PutNumber<std::int32_t>(out, kFormatVersion);
  PutBytes(out, preset.classId.data(), kClassIdSize);
  // The list offset is unknown until both states are written.
  PutNumber<std::int64_t>(out, 0); // list offset, set below

  const std::uint64_t componentOffset = out.size();
  PutBytes(out, preset.componentState.data(), preset.componentState.size());
  const std::uint64_t controllerOffset = out.size();
  PutBytes(out, preset.controllerState.data(), preset.controllerState.size());

  const std::uint64_t listOffset = out.size();
  // Writes the offset byte by byte, little-endian, over the eight zeros reserved at bytes 40 to
  // 47.
  for (std::size_t i = 0; i < 8; ++i)
    out[kHeaderSize - 8 + i] = static_cast<std::uint8_t>(listOffset >> (8 * i));
  PutBytes(out, "List", 4);
  PutNumber<std::int32_t>(out, 2);
  PutBytes(out, "Comp", 4);
  PutNumber<std::int64_t>(out, static_cast<std::int64_t>(componentOffset));
  PutNumber<std::int64_t>(out, static_cast<std::int64_t>(preset.componentState.size()));
  PutBytes(out, "Cont", 4);
  PutNumber<std::int64_t>(out, static_cast<std::int64_t>(controllerOffset));
  PutNumber<std::int64_t>(out, static_cast<std::int64_t>(preset.controllerState.size()));
  return out;
}

Vst3Preset DecodeVst3Preset(std::span<const std::uint8_t> file)
{
  if (!IdAt(file, 0, "VST3"))
    throw HostError("not a VST3 preset file");
  if (file.size() < kHeaderSize)
    throw HostError("the preset file ends early");
  Vst3Preset preset;
  // The class ID is copied as it stands; its characters are not checked to be hexadecimal.
  preset.classId.assign(reinterpret_cast<const char*>(file.data()) + 8, kClassIdSize);

  const auto listOffset = GetNumber<std::uint64_t>(file, kHeaderSize - 8);
  if (listOffset < kHeaderSize || listOffset > file.size() || !IdAt(file, static_cast<std::size_t>(listOffset), "List"))
    throw HostError("the preset file has no chunk list");
  const auto count = GetNumber<std::int32_t>(file, static_cast<std::size_t>(listOffset) + 4);
  const std::size_t entries = static_cast<std::size_t>(listOffset) + 8;
  // Dividing rather than multiplying keeps a huge count from overflowing. Two entries need 40
  // bytes after the list's 8-byte head. The reads just before guarantee entries is at most the
  // file size.
  if (count < 0 || (file.size() - entries) / kListEntrySize < static_cast<std::size_t>(count))
    throw HostError("the preset file's chunk list is malformed");

  bool haveComponent = false;
  for (std::int32_t i = 0; i < count; ++i)
  {
    const std::size_t entry = entries + static_cast<std::size_t>(i) * kListEntrySize;
    const auto offset = GetNumber<std::uint64_t>(file, entry + 4);
    const auto size = GetNumber<std::uint64_t>(file, entry + 12);
    // A chunk must end at or before the list: offset + size <= listOffset, tested without an
    // addition that could overflow.
    if (offset > listOffset || size > listOffset - offset)
      throw HostError("a chunk of the preset file lies outside its data");
    const auto begin = file.begin() + static_cast<std::ptrdiff_t>(offset);
    const auto end = begin + static_cast<std::ptrdiff_t>(size);
    // Entries with other IDs are skipped, and a repeated ID replaces the earlier chunk. A file
    // without "Cont" leaves the controller state empty.
    if (IdAt(file, entry, "Comp"))
    {
      preset.componentState.assign(begin, end);
      haveComponent = true;
    }
    else if (IdAt(file, entry, "Cont"))
      preset.controllerState.assign(begin, end);
  }
  if (!haveComponent)
    throw HostError("the preset file holds no component state");
  return preset;
}

} // namespace velquin::host
