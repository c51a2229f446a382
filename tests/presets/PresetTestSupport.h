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

#include "core/Velquin.h"

namespace velquin::testing {

// Every test that constructs the plug-in points the application-data folder at a fresh temporary
// folder first, so that nothing is ever written into the user's own data folder.
class TempDataHome : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const char* base = std::getenv("VELQUIN_TEST_TMP");
    std::filesystem::path root = base && base[0] == '/' ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string pattern = (root / "presets-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    mHome = pattern;
    if (const char* old = std::getenv("XDG_DATA_HOME"))
      mOldXdg = old;
    ::setenv("XDG_DATA_HOME", mHome.c_str(), 1);
  }

  void TearDown() override
  {
    if (mOldXdg)
      ::setenv("XDG_DATA_HOME", mOldXdg->c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(mHome, ignored);
  }

  std::unique_ptr<Velquin> MakeVelquin(EAPI api = kAPIVST2)
  {
    return std::make_unique<Velquin>(InstanceInfo{api, nullptr});
  }

  std::string DataFolder() const { return mHome + "/Velquin"; }

  std::string mHome;
  std::optional<std::string> mOldXdg;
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
