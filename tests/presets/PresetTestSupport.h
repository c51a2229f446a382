#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "framework/platform/Platform.h"
#include "core/Velquin.h"
#include "tests/support/ScopedDataHome.h"

namespace velquin::testing {

class TempDataHome : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mDataHome.emplace("presets");
    mHome = mDataHome->Path();
  }

  void TearDown() override { mDataHome.reset(); }

  std::unique_ptr<Velquin> MakeVelquin(EAPI api = kAPIVST2)
  {
    return std::make_unique<Velquin>(InstanceInfo{api, nullptr});
  }

  std::string DataFolder() const { return mHome + velquin::platform::kPathSeparator + "Velquin"; }

  std::optional<test::ScopedDataHome> mDataHome;
  std::string mHome;
};

inline std::string ReadFileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A length-prefixed text as the state chunk carries it.
inline IByteChunk LengthPrefixed(const std::string& text)
{
  IByteChunk chunk;
  chunk.PutStr(text);
  return chunk;
}

// The printed parameter XML for the given header texts and "Param" lines (each already indented).
inline std::string XmlText(const std::string& vendor, const std::string& name, const std::string& presetName,
                           const std::string& paramLines)
{
  return "<?xml version=\"1.0\" ?>\n"
         "<PresetXMLTree version=\"1\">\n"
         "    <PluginVendor>" + vendor + "</PluginVendor>\n"
         "    <PluginName>" + name + "</PluginName>\n"
         "    <PluginVersion>v2.1.15</PluginVersion>\n"
         "    <Preset name=\"" + presetName + "\">\n"
         "        <Parameter>\n" + paramLines +
         "        </Parameter>\n"
         "    </Preset>\n"
         "</PresetXMLTree>\n";
}

inline std::string ParamLine(const std::string& name, const std::string& value)
{
  return "            <Param name=\"" + name + "\" val=\"" + value + "\" />\n";
}

} // namespace velquin::testing
