#pragma once

#include <atomic>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/ExtPDCHandler.h"
#include "core/Parameters.h"
#include "core/dsp/CeilingClipper.h"
#include "core/dsp/FiniteInput.h"
#include "core/dsp/MeterBanks.h"
#include "core/dsp/LookAheadLimiter.h"
#include "core/dsp/Oversampler.h"
#include "core/dsp/SineSaturator.h"
#include "framework/core/Relaxed.h"
#include "framework/core/IPlugInstance.h"
#include "framework/platform/CriticalSection.h"
#include "presets/IMPlugPaths.h"
#include "presets/IXMLParameters.h"
#include "presets/IXMLPreset.h"
#include "presets/PresetLists.h"
#include "ui/NeedleScale.h"

namespace velquin {

class IGraphics;

// Oversampling factor of an "OS Mode" index: 2^index for 0 to 8, else 1.
int OversamplingFactorOfOsMode(int osMode);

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

  // Parameter changes and editor commands (VelquinParamChange.cpp). Any thread the framework
  // calls from; engine re-initialisation takes the DSP lock.
  void OnParamChange(int paramIdx, int source, int sampleOffset) override;
  void OnReset() override;
  // Latency in samples of the current engine set-up.
  int ComputeLatency() const;
  // Hands the latency to the host once the host is known.
  void ApplyLatency(int latencySamples);
  // Sets "GUI Scale" from the plug-in side and tells host and editor (no OnParamChange).
  void SetGuiScaleParam(double scale);
  // Command 26 with the editor's current draw scale.
  void StoreGuiScale(double scale);
  // Commands 20 and 21 with the preset menu's chosen path; an empty path does nothing.
  void LoadPresetFromPath(const std::string& path);
  void SavePresetToPath(const std::string& path);
  // The name a preset saved to this path gets: the last path element without its extension.
  static std::string PresetNameFromPath(std::string_view path);
  static bool IsImmediateLatencyHost(int hostId, unsigned hostVersion);

  // Audio engine (VelquinDsp.cpp).
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
  double GetGainReductionDb() override;
  // Rebuilds and resets the engine. Allocates: only under the DSP lock or before the first block.
  void InitDsp();
  // Maps the mirrors onto the engine's settings; keeps all signal state. Any thread; takes the
  // DSP lock only when a rebuild runs at the same time (see BesideRebuilds).
  void UpdateDspCoefficients();
  // The per-sample chain over count samples (oversampled when oversampling is on).
  void ProcessSamples(double** inputs, double** outputs, int count, int nInputs, int nOutputs) noexcept;
  struct ChainSettings;
  struct ChainUnits;
  template <typename Meters>
  static void RunChain(ChainUnits& units, Meters& meters, const ChainSettings& settings, const double* inL,
                       const double* inR, double* outL, double* outR, int count) noexcept;
  // RunChain built for processors with AVX-512, used where the processor has it.
  template <typename Meters>
  static void RunChainWide(ChainUnits& units, Meters& meters, const ChainSettings& settings, const double* inL,
                           const double* inR, double* outL, double* outR, int count) noexcept;
  static bool CanRunChainWide() noexcept;

  // Idle tick (VelquinIdle.cpp), UI thread.
  void OnIdle() override;

  // The editor (ui/). Layout, idle work and meter display run on the UI thread.
  void InstallGraphicsFunctions();
  void LayoutEditor(IGraphics* ui);
  // Brings tooltips, VU labels and the Ceiling knob's tooltip in line with the parameters. From
  // any other thread than the editor's it only flags the work for the next idle tick.
  void RefreshEditor();
  void UpdateMeterDisplay();
  void SetControlValueIfChanged(int controlIdx, double value);
  void OnUIOpen() override;
  void OnUIClose() override;
  NeedleScale& GetNeedleScale() { return mNeedleScale; }
  // Control indices the layout stored: level needles, peak needles, readouts, VU labels, Ceiling.
  struct EditorIndices
  {
    int levelNeedleL, levelNeedleR, peakNeedleL, peakNeedleR, dbTextL, dbTextR, vuLabelL, vuLabelR, ceilingKnob;
  };
  EditorIndices GetEditorIndices() const;
  bool IsLayoutDone() const { return mLayoutDone; }

  // What the engine publishes to the editor and the host, read without the lock.
  int GetComputedLatency() const { return mComputedLatency.load(); }
  int GetRequestedLatency() const { return mRequestedLatency.load(); }
  const MeterBank& GetLevelMeters() const { return mLevelMeters; }
  const MeterBank& GetPeakHoldMeters() const { return mPeakHoldMeters; }
  bool IsMeterTickPending() const { return mMeterTick.load(); }
  // Clears the meter-tick flag and says whether it was set; ticks raised meanwhile merge.
  bool TakeMeterTick()
  {
    if (!mMeterTick.load())
      return false;
    mMeterTick = false;
    return true;
  }
  bool IsGuiResizePending() const { return mGuiResizePending.load(); }
  bool IsAboutPending() const { return mAboutPending.load(); }
  bool IsUpdateCheckPending() const { return mUpdateCheckPending.load(); }
  int GetOversamplingFactor() const { return mOversampler.Factor(); }
  int GetMeterTickLength() const { return mTickLength; }

  // Presets and state (presets/VelquinPresets.cpp).
  bool SerializeState(IByteChunk& chunk) const override;
  StateRead UnserializeState(const IByteChunk& chunk, int startPos) override;
  int CreateFactoryPresets();
  // Applies a factory, user or default record; menuApply: only the preset's own parameters.
  void ApplyPresetRecord(const IPreset& record, bool menuApply);
  // Rebuilds the user preset list from DataFolder (the rescan command).
  void RescanUserPresets();
  PresetLists& GetPresetLists() { return mPresetLists; }
  const PresetLists& GetPresetLists() const { return mPresetLists; }

private:
  // The editor's share of the idle tick, once the editor is open.
  void OnIdleEditor();
  void RefreshEditorNow();
  // Commands 20, 21 and 26 read the open editor: the preset menu's chosen file, the draw scale.
  std::string ChosenPresetPath() const;
  double EditorDrawScale() const;

  // Settings work done outside the DSP lock reads the engine's set-up (its rates), which a
  // rebuild on another thread may replace meanwhile; what was stored from the old set-up would
  // then stand. `work` runs without the lock unless a rebuild is running or overtook it, and
  // then once more behind the rebuild, under the lock. The audio thread thus never waits on
  // another thread except while that thread rebuilds.
  template <typename Work>
  void BesideRebuilds(Work&& work);
  void WriteDspCoefficients();

  void ApplyParameter(int paramIdx, double value);
  void RunCommand(int command);
  // The latency step that ends every accepted parameter change or command.
  void UpdateLatency();
  // GUI scale mirror, parameter and host follow the scale; the editor resizes at the next tick.
  void ResizeGuiTo(double scale);
  double FixedGuiScale();

protected:
  // Host and engine format: what the engine was last initialised for.
  Relaxed<double> mSampleRate{0.0};
  Relaxed<int> mBlockSize{0};
  Relaxed<int> mComputedLatency{0};
  // Whether this processor runs the chain's AVX-512 build (decided once, at construction).
  const bool mWideChain = CanRunChainWide();
  // Engine rebuilds so far, counted twice each: odd while one runs (under the DSP lock).
  std::atomic<uint32_t> mRebuilds{0};

  // Deferred work, requested by flag and done by the idle tick.
  Relaxed<bool> mAboutPending{false};
  Relaxed<bool> mUpdateCheckPending{false};
  Relaxed<bool> mMeterTick{false};
  Relaxed<bool> mGuiResizePending{false};
  Relaxed<bool> mUIOpen{false};

  // The plug-in's one lock: held by the audio block and by every engine re-initialisation.
  // It is the processor's lock, so the host's block and set-up changes take the same one.
  platform::CriticalSection& mDspLock = ProcessingLock();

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

  // Audio engine. LevelMeters: input L, R, output L, R, gain reduction L, R.
  // PeakHoldMeters: input L, output L, gain reduction L, input R, output R, gain reduction R.
  static constexpr int kHostProTools = 2;
  double mTickPeriodMs = 1000.0 / 60.0;
  int mTickLength = 0;  // samples per meter tick
  int mTickCounter = 0; // samples since the last tick
  std::array<LookAheadLimiter, 2> mLimiters;
  std::array<CeilingClipper, 2> mClippers;
  std::array<SineSaturator, 2> mSaturators;
  MeterBank mLevelMeters;
  MeterBank mPeakHoldMeters;
  Oversampler mOversampler;
  FiniteInput mFiniteInput;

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
  // dB-to-needle map for the meter display; filled by the first layout.
  NeedleScale mNeedleScale;
  // The thread that lays out the editor (the UI thread), and editor refresh work that arrived
  // on another thread and waits for the idle tick.
  Relaxed<std::thread::id> mEditorThread{};
  Relaxed<bool> mEditorRefreshPending{false};

  // Parameters the host does not see ("Fixed GUI Scale"), owned here.
  std::vector<std::unique_ptr<IParam>> mExtraParams;
  int mFirstExtraIndex = -1;

  // Factory, user and default preset records.
  PresetLists mPresetLists;
};

template <typename Work>
inline void Velquin::BesideRebuilds(Work&& work)
{
  const uint32_t before = mRebuilds.load(std::memory_order_acquire);
  if (before % 2 == 0)
  {
    work();
    // A read-modify-write, not a load: it sees any rebuild that began before our writes landed.
    if (mRebuilds.fetch_add(0, std::memory_order_acq_rel) == before)
      return;
  }
  platform::ScopedLock lock(mDspLock);
  work();
}

} // namespace velquin
