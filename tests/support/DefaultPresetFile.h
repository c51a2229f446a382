#pragma once

// A default preset that sets only "GUI Scale", in the data folder below dataHome: every instance
// of that format (a test's own headless one too) applies it while it is built, as it would a
// user's.

#include <filesystem>
#include <fstream>
#include <string>

namespace velquin::test {

inline void WriteDefaultPresetWithGuiScale(const std::filesystem::path& dataHome, const char* format, double scale)
{
  const std::filesystem::path folder = dataHome / "Velquin" / format;
  std::filesystem::create_directories(folder);
  std::ofstream file(folder / "default.qvs", std::ios::binary);
  file << "<?xml version=\"1.0\" ?>\n"
          "<PresetXMLTree version=\"1\">\n"
          "    <PluginVendor>Corvanthe</PluginVendor>\n"
          "    <PluginName>Velquin</PluginName>\n"
          "    <PluginVersion>v2.1.15</PluginVersion>\n"
          "    <Preset name=\"Init\">\n"
          "        <Parameter>\n"
          "            <Param name=\"GUI Scale\" val=\""
       << std::to_string(scale)
       << "\" />\n"
          "        </Parameter>\n"
          "    </Preset>\n"
          "</PresetXMLTree>\n";
}

} // namespace velquin::test
