#pragma once

#include "framework/core/IPlugConfig.h"

namespace velquin {

inline constexpr int kVelquinVersion = 0x0002010F; // 2.1.15
inline constexpr int kEditorWidth = 1000;
inline constexpr int kEditorHeight = 270;

// The configuration every deliverable hands to the framework.
constexpr IPlugConfig MakeVelquinConfig()
{
  IPlugConfig config;
  config.nParams = 16;
  config.nPresets = 1;
  config.channelIOStr = "1-1 2-2";
  config.pluginName = "Velquin";
  config.productName = "Velquin";
  config.mfrName = "Corvanthe";
  config.vendorVersion = kVelquinVersion;
  config.uniqueID = FourCC("ZK57");
  config.mfrID = FourCC("CRVN");
  config.latency = 512;
  config.plugDoesMidiIn = false;
  config.plugDoesMidiOut = false;
  config.plugDoesMPE = false;
  config.plugDoesChunks = true;
  config.plugType = 0;
  config.plugHasUI = true;
  config.plugWidth = kEditorWidth;
  config.plugHeight = kEditorHeight;
  config.plugMinWidth = 500;
  config.plugMaxWidth = 2000;
  config.plugMinHeight = 135;
  config.plugMaxHeight = 540;
  config.plugHostResize = false;
  config.bundleID = "";
  return config;
}

} // namespace velquin
