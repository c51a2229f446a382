#include "tests/deliverables/ModuleSections.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

namespace velquin::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::optional<Bytes> ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian fields, as both formats store them on x86-64; a field beyond the end reads 0,
// and the offset checks below then refuse the file.
std::uint64_t Field(const Bytes& file, std::uint64_t offset, int size)
{
  std::uint64_t value = 0;
  if (offset > file.size() || file.size() - offset < static_cast<std::uint64_t>(size))
    return 0;
  for (int i = size - 1; i >= 0; --i)
    value = (value << 8) | file[offset + static_cast<std::uint64_t>(i)];
  return value;
}

bool Holds(const Bytes& file, std::uint64_t offset, std::uint64_t size)
{
  return offset <= file.size() && file.size() - offset >= size;
}

std::string TextAt(const Bytes& file, std::uint64_t offset, std::uint64_t maxLength)
{
  std::string text;
  for (std::uint64_t i = offset; i < file.size() && i - offset < maxLength && file[i] != 0; ++i)
    text += static_cast<char>(file[i]);
  return text;
}

Bytes Slice(const Bytes& file, std::uint64_t offset, std::uint64_t size)
{
  if (!Holds(file, offset, size))
    return {};
  const auto begin = file.begin() + static_cast<std::ptrdiff_t>(offset);
  return Bytes(begin, begin + static_cast<std::ptrdiff_t>(size));
}

// ELF64: section headers at e_shoff, e_shnum of them, names in section e_shstrndx.
std::optional<ModuleSections> ReadElf(const Bytes& file)
{
  constexpr std::uint32_t kSymbolTable = 2;
  constexpr std::uint32_t kNoBits = 8;
  if (Field(file, 4, 1) != 2) // ELFCLASS64
    return std::nullopt;
  const std::uint64_t tableOffset = Field(file, 0x28, 8);
  const std::uint64_t entrySize = Field(file, 0x3A, 2);
  const std::uint64_t count = Field(file, 0x3C, 2);
  const std::uint64_t namesIndex = Field(file, 0x3E, 2);
  if (entrySize < 64 || namesIndex >= count || !Holds(file, tableOffset, entrySize * count))
    return std::nullopt;
  const std::uint64_t namesOffset = Field(file, tableOffset + namesIndex * entrySize + 24, 8);

  ModuleSections result;
  for (std::uint64_t i = 0; i < count; ++i)
  {
    const std::uint64_t header = tableOffset + i * entrySize;
    const auto type = static_cast<std::uint32_t>(Field(file, header + 4, 4));
    ModuleSection section;
    section.name = TextAt(file, namesOffset + Field(file, header, 4), 256);
    if (type != kNoBits)
      section.contents = Slice(file, Field(file, header + 24, 8), Field(file, header + 32, 8));
    result.hasSymbolTable = result.hasSymbolTable || type == kSymbolTable;
    result.sections.push_back(std::move(section));
  }
  return result;
}

// PE32+: the COFF header after the "PE\0\0" signature, then the section table; a name longer
// than eight characters is "/<offset>" into the string table that follows the symbol table.
std::optional<ModuleSections> ReadPe(const Bytes& file)
{
  const std::uint64_t signature = Field(file, 0x3C, 4);
  if (!Holds(file, signature, 24) || std::memcmp(file.data() + signature, "PE\0\0", 4) != 0)
    return std::nullopt;
  const std::uint64_t coff = signature + 4;
  const std::uint64_t count = Field(file, coff + 2, 2);
  const std::uint64_t symbolTable = Field(file, coff + 8, 4);
  const std::uint64_t symbolCount = Field(file, coff + 12, 4);
  const std::uint64_t tableOffset = coff + 20 + Field(file, coff + 16, 2);
  const std::uint64_t stringTable = symbolTable + symbolCount * 18;
  if (!Holds(file, tableOffset, count * 40))
    return std::nullopt;

  ModuleSections result;
  result.hasSymbolTable = symbolCount > 0;
  for (std::uint64_t i = 0; i < count; ++i)
  {
    const std::uint64_t header = tableOffset + i * 40;
    ModuleSection section;
    section.name = TextAt(file, header, 8);
    if (section.name.starts_with("/") && symbolTable != 0)
      section.name = TextAt(file, stringTable + std::stoull(section.name.substr(1)), 256);
    // The raw data is padded to the file alignment; the virtual size is what the section holds.
    const std::uint64_t virtualSize = Field(file, header + 8, 4);
    const std::uint64_t rawSize = Field(file, header + 16, 4);
    const std::uint64_t size = virtualSize != 0 && virtualSize < rawSize ? virtualSize : rawSize;
    section.contents = Slice(file, Field(file, header + 20, 4), size);
    result.sections.push_back(std::move(section));
  }
  return result;
}

} // namespace

const ModuleSection* ModuleSections::Find(const std::string& name) const
{
  for (const ModuleSection& section : sections)
    if (section.name == name)
      return &section;
  return nullptr;
}

std::optional<ModuleSections> ReadModuleSections(const std::string& path)
{
  const std::optional<Bytes> file = ReadFile(path);
  if (!file)
    return std::nullopt;
  if (Holds(*file, 0, 4) && std::memcmp(file->data(), "\x7f" "ELF", 4) == 0)
    return ReadElf(*file);
  if (Holds(*file, 0, 2) && std::memcmp(file->data(), "MZ", 2) == 0)
    return ReadPe(*file);
  return std::nullopt;
}

std::optional<std::uint32_t> FileCrc32(const std::string& path)
{
  const std::optional<Bytes> file = ReadFile(path);
  if (!file)
    return std::nullopt;
  // The reflected CRC-32 of ISO 3309 (polynomial 0x04C11DB7), as zlib computes it.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t n = 0; n < 256; ++n)
    {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t byte : *file)
    crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

} // namespace velquin::test
