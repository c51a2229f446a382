#pragma once

#include <memory>
#include <vector>

#include "core/ExtPDCHandler.h"
#include "core/Parameters.h"
#include "core/dsp/Relaxed.h"
#include "framework/core/IPlugInstance.h"
#include "framework/platform/CriticalSection.h"
#include "presets/IMPlugPaths.h"
#include "presets/IXMLParameters.h"
#include "presets/IXMLPreset.h"
#include "presets/PresetLists.h"

namespace velquin {

// The plug-in: one object per instance a host creates. It owns the audio engine, the engine's
// copy of every parameter value (the mirrors), the deferred-work flags, the DSP lock, the
// plug-in's own preset lists and its editor bookkeeping.
class Velquin final : public IPlugInstance,
                      public IMPlugPaths,
                      public IExtPDCHandler,
                      public IXMLPreset,
                      public IXMLParameters
{
public:
  explicit Velquin(const InstanceInfo& info);
  ~Velquin() override;

  // Parameters and the menu-only "Fixed GUI Scale".
  void InitParams();
  IParam* GetExtraParam(int paramIdx);
  int GetFirstExtraIndex() const { return mFirstExtraIndex; }
  const std::vector<std::unique_ptr<IParam>>& GetExtraParams() const { return mExtraParams; }

  // Mirrors, as the engine and the editor logic read them.
  double GetGuiScale() const { return mGuiScale.load(); }
  int GetTooltipsSetting() const { return mTooltips.load(); }

  platform::CriticalSection& GetDspLock() { return mDspLock; }

  // Presets and state (presets/VelquinPresets.cpp).
  bool SerializeState(IByteChunk& chunk) const override;
  int UnserializeState(const IByteChunk& chunk, int startPos) override;
  int CreateFactoryPresets();
  // Applies a factory, user or default record; menuApply: only the preset's own parameters.
  void ApplyPresetRecord(const IPreset& record, bool menuApply);
  // Rebuilds the user preset list from DataFolder (the rescan command).
  void RescanUserPresets();
  PresetLists& GetPresetLists() { return mPresetLists; }
  const PresetLists& GetPresetLists() const { return mPresetLists; }

protected:
  // Host and engine format: what the engine was last initialised for.
  Relaxed<double> mSampleRate{0.0};
  Relaxed<int> mBlockSize{0};
  Relaxed<int> mComputedLatency{0};

  // Deferred work, requested by flag and done by the idle tick.
  Relaxed<bool> mAboutPending{false};
  Relaxed<bool> mUpdateCheckPending{false};
  Relaxed<bool> mMeterTick{false};
  Relaxed<bool> mGuiResizePending{false};
  Relaxed<bool> mUIOpen{false};

  // The plug-in's one lock: held by the audio block and by every engine re-initialisation.
  platform::CriticalSection mDspLock;

  // Editor settings (mirrors of parameters 0 and 1).
  Relaxed<double> mGuiScale{1.0};
  Relaxed<int> mTooltips{1};

  // Engine settings (mirrors of parameters 2 to 14): the engine reads only these.
  Relaxed<int> mOsMode{0};
  Relaxed<double> mGain{0.0};
  Relaxed<double> mAttack{0.0};
  Relaxed<double> mRelease{0.0};
  Relaxed<int> mAutoRelease{0};
  Relaxed<int> mLookAhead{0};
  Relaxed<double> mCeiling{0.0};
  Relaxed<double> mDrive{0.0};
  Relaxed<double> mChannelLink{100.0};
  Relaxed<int> mMeterMode{0};
  Relaxed<int> mLimitMode{0};
  Relaxed<int> mSatMode{0};
  Relaxed<int> mCeilingMode{0};

  // Editor bookkeeping: indices of the controls that the layout stores for later updates.
  int mLevelNeedleL = -1;
  int mLevelNeedleR = -1;
  int mPeakNeedleL = -1;
  int mPeakNeedleR = -1;
  int mDbTextL = -1;
  int mDbTextR = -1;
  int mVuLabelL = -1;
  int mVuLabelR = -1;
  int mCeilingKnob = -1;
  bool mLayoutDone = false;

  // Parameters the host does not see ("Fixed GUI Scale"), owned here.
  std::vector<std::unique_ptr<IParam>> mExtraParams;
  int mFirstExtraIndex = -1;

  // Factory, user and default preset records.
  PresetLists mPresetLists;
};

} // namespace velquin
