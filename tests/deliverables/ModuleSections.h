#pragma once

// The sections of a module file as they lie in the file, read from its own headers: ELF (Linux)
// or PE (Windows), whichever the file is, so that one test reads both on either system.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velquin::test {

struct ModuleSection
{
  std::string name;
  std::vector<std::uint8_t> contents; // empty for sections that take no room in the file
};

struct ModuleSections
{
  std::vector<ModuleSection> sections;
  bool hasSymbolTable = false;

  const ModuleSection* Find(const std::string& name) const;
};

// Empty when the file cannot be read or is neither a 64-bit ELF nor a PE32+ file.
std::optional<ModuleSections> ReadModuleSections(const std::string& path);

// The file's CRC-32 (the checksum that a debug link records), empty when it cannot be read.
std::optional<std::uint32_t> FileCrc32(const std::string& path);

} // namespace velquin::test
