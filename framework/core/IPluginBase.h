#pragma once

#include <string>
#include <vector>

#include "framework/core/Relaxed.h"
#include "framework/core/IByteChunk.h"
#include "framework/core/IEditorDelegate.h"
#include "framework/core/IPlugConfig.h"
#include "framework/core/IPreset.h"

namespace velquin {

// Host state larger than this is refused by every format before it is read into memory: far
// beyond any plug-in's settings, small enough that a hostile size costs the host little.
inline constexpr int kMaxStateBytes = 64 * 1024 * 1024;

// What reading a state did: where reading stopped (the position after what was read, or where a
// check failed; -1 when the bytes ran out), and whether a state was accepted and applied. Only
// `applied` tells success: a check may stop at a position of 0 or more having applied nothing.
struct StateRead
{
  int end = -1;
  bool applied = false;
};

// Identity, host, parameters and preset slots of a plug-in instance.
class IPluginBase : public IGEditorDelegate
{
public:
  IPluginBase(const IPlugConfig& config, EAPI api);
  ~IPluginBase() override;

  const IPlugConfig& GetConfig() const { return mConfig; }
  const char* GetPluginName() const { return mConfig.pluginName; }
  const char* GetProductName() const { return mConfig.productName; }
  const char* GetMfrName() const { return mConfig.mfrName; }
  int GetPluginVersion() const { return mConfig.vendorVersion; }
  // "2.1.15"
  std::string GetPluginVersionStr() const;
  int GetUniqueID() const { return mConfig.uniqueID; }
  int GetMfrID() const { return mConfig.mfrID; }
  bool DoesStateChunks() const { return mConfig.plugDoesChunks; }
  bool DoesMIDIIn() const { return mConfig.plugDoesMidiIn; }
  bool DoesMIDIOut() const { return mConfig.plugDoesMidiOut; }
  bool IsInstrument() const { return mConfig.plugType == 1; }

  EAPI GetAPI() const { return mAPI; }
  // "VST2", "VST3" or "AAX".
  const char* GetAPIStr() const { return APIName(mAPI); }

  // Host identification: -1 until identified, then FindHostId's answer for good.
  int GetHost() const { return mHostId.load(); }
  unsigned GetHostVersion() const { return mHostVersion.load(); }
  // Identifies the host once; later calls change nothing.
  void SetHost(const char* productText, unsigned version);

  // Reports every parameter to OnParamChange with the given source, index order. A plug-in may
  // wrap the pass, to act once on what the whole of it changed.
  virtual void OnParamReset(int source);

  // Host state. The defaults write and read the parameter values as doubles; a plug-in with
  // its own state format overrides both. A state that is not applied changes nothing.
  virtual bool SerializeState(IByteChunk& chunk) const;
  virtual StateRead UnserializeState(const IByteChunk& chunk, int startPos);

  // Preset slots.
  int NPresets() const { return static_cast<int>(mPresets.size()); }
  IPreset* GetPreset(int idx);
  const IPreset* GetPreset(int idx) const;
  int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }
  const char* GetPresetName(int idx) const;
  // Stores the current state, and the name when it is not empty, in the current slot.
  void ModifyCurrentPreset(const char* name = nullptr);
  // Restores a slot's state and makes it current; false when the slot's state was rejected.
  bool RestorePreset(int idx);
  // Gives every unused slot the name "Empty" and the current state.
  void InitUnusedPresets();

protected:
  // Called after a preset slot or host state restore has set parameter values, so that an open
  // editor can follow. The API layer forwards to the editor.
  virtual void OnRestoreState() {}

private:
  IPlugConfig mConfig;
  EAPI mAPI;
  Relaxed<int> mHostId{kHostUninit};
  Relaxed<unsigned> mHostVersion{0u};
  std::vector<IPreset> mPresets;
  int mCurrentPresetIdx = 0;
};

} // namespace velquin
