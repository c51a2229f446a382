#pragma once

namespace velquin {

// Where a parameter change came from. The numbering is fixed: hosts, presets and the plug-in's
// own command handler rely on it.
enum EParamSource : int
{
  kReset = 0,        // the framework's pass over all parameters
  kHost = 1,         // host automation or a host's parameter edit
  kPresetRecall = 2, // a preset or state restore
  kUI = 3,           // the editor
  kDelegate = 4,     // "Editor Delegate"
  kRecompile = 5,
  kUnknown = 6,
  kNumParamSources
};

const char* ParamSourceName(int source);

// The plug-in format a deliverable speaks.
enum EAPI : int
{
  kAPIVST2 = 0,
  kAPIVST3 = 1,
  kAPIAAX = 2,
};

// "VST2", "VST3" or "AAX".
const char* APIName(EAPI api);

inline constexpr int kNoParameter = -1;
inline constexpr int kNoTag = -1;
inline constexpr int kNoValIdx = -1;

// A host that has not been identified yet.
inline constexpr int kHostUninit = -1;
// Identification ran and no row of the host table matched.
inline constexpr int kHostUnknown = 0;

} // namespace velquin
