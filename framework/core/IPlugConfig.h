#pragma once

#include "framework/core/IPlugConstants.h"

namespace velquin {

// Four-character code, first character in the most significant byte.
constexpr int FourCC(const char (&text)[5])
{
  return (static_cast<unsigned char>(text[0]) << 24) | (static_cast<unsigned char>(text[1]) << 16) |
         (static_cast<unsigned char>(text[2]) << 8) | static_cast<unsigned char>(text[3]);
}

// What a plug-in tells the framework about itself, once, at construction.
struct IPlugConfig
{
  int nParams = 0;
  int nPresets = 0;
  const char* channelIOStr = "";
  const char* pluginName = "";
  const char* productName = "";
  const char* mfrName = "";
  int vendorVersion = 0; // major << 16 | minor << 8 | patch
  int uniqueID = 0;
  int mfrID = 0;
  int latency = 0;
  bool plugDoesMidiIn = false;
  bool plugDoesMidiOut = false;
  bool plugDoesMPE = false;
  bool plugDoesChunks = false;
  int plugType = 0; // 0 effect, 1 instrument, 2 MIDI effect
  bool plugHasUI = false;
  int plugWidth = 0;
  int plugHeight = 0;
  int plugMinWidth = 0;
  int plugMaxWidth = 0;
  int plugMinHeight = 0;
  int plugMaxHeight = 0;
  bool plugHostResize = false;
  const char* bundleID = "";
};

// What a format entry passes to the plug-in constructor.
struct InstanceInfo
{
  EAPI api = kAPIVST2;
  void* hostCallback = nullptr; // VST2: the host's callback function; otherwise unused
};

} // namespace velquin
