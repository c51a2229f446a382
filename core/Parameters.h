#pragma once

namespace velquin {

// Host parameters. The indices are part of every saved project and preset: never renumber.
enum EParams : int
{
  kGuiScale = 0,
  kToggleTooltips,
  kOsMode,
  kGain,
  kAttack,
  kRelease,
  kAutoRelease,
  kLookAhead,
  kCeiling,
  kDrive,
  kChLink,
  kMeterMode,
  kLimitMode,
  kSatMode,
  koutputmode, // "Ceiling Mode"
  kOnlineUpdateCheck,
  kNumParams,

  // Menu-only parameter, outside the host's list.
  kFixedGuiScale = 29,
};

// Commands the editor sends through OnParamChange, with the editor as source.
enum ECommands : int
{
  kCmdAbout = 17,
  kCmdCheckForUpdate = 18,
  kCmdLoadPreset = 20,
  kCmdSavePreset = 21,
  kCmdSaveAsDefault = 22,
  kCmdRescanUserPresets = 23,
  kCmdStoreGuiScale = 26,
  kCmdResetGuiScale = 27,
  kCmdSetMinGuiScale = 28,
  kCmdFixedGuiScale = 29,
};

} // namespace velquin
