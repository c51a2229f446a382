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
  // calls from: settings are published as mirrors, which the audio thread takes up at its next
  // block; "OS Mode" and "Look Ahead" rebuild the engine (never from a host, so never on the
  // audio thread).
  void OnParamChange(int paramIdx, int source, int sampleOffset) override;
  // A pass over every parameter (state, preset, the reset after identification): the engine is
  // rebuilt and the host told of a new latency once, after the last parameter.
  void OnParamReset(int source) override;
  // Rate or block size may have changed: the engine follows when they did. Never under the DSP
  // lock (the rebuild takes it only for its swap).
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

  // Audio engine (VelquinDsp.cpp).
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
  double GetGainReductionDb() override;
  // Brings the engine to the set-up that the host's rate and block size and the "OS Mode" and
  // "Look Ahead" mirrors ask for, reset, unless it has that set-up already; true when it
  // rebuilt. What allocates is built aside, then swapped in under the DSP lock, so the audio
  // thread never waits for more than the swap. Any thread but the audio thread; allocates.
  bool InitDsp();
  // Maps the mirrors onto the engine's settings; keeps all signal state. Audio thread (at the
  // start of a block, after another thread published settings) or under the DSP lock.
  void UpdateDspCoefficients() noexcept;
  // The per-sample chain over count samples (oversampled when oversampling is on).
  // With gainsLeft and gainsRight, the chain leaves each frame's gains (what the gain-reduction
  // meters show) there instead of stepping those meters.
  void ProcessSamples(double** inputs, double** outputs, int count, int nInputs, int nOutputs,
                      double* gainsLeft = nullptr, double* gainsRight = nullptr) noexcept;
  struct ChainSettings;
  struct ChainUnits;
  template <typename Meters>
  static void RunChain(ChainUnits& units, Meters& meters, const ChainSettings& settings, const double* inL,
                       const double* inR, double* outL, double* outR, int count, double* gainsLeft,
                       double* gainsRight) noexcept;
  // RunChain built for processors with AVX-512, used where the processor has it.
  template <typename Meters>
  static void RunChainWide(ChainUnits& units, Meters& meters, const ChainSettings& settings, const double* inL,
                           const double* inR, double* outL, double* outR, int count, double* gainsLeft,
                           double* gainsRight) noexcept;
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
  int GetOversamplingFactor() const { return mOversampler->Factor(); }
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

  // What the engine is built for; a change of any of it rebuilds the engine.
  struct SetUp
  {
    double sampleRate = -1.0;
    int blockSize = -1;
    int osMode = -1;
    int lookAhead = -1;
    bool operator==(const SetUp&) const = default;
  };
  // The parts of the engine that a rebuild allocates anew.
  using LimiterUnits = std::array<LookAheadLimiter, 2>;
  struct EngineParts
  {
    std::unique_ptr<Oversampler> oversampler; // empty: the current one serves the new set-up
    std::unique_ptr<LimiterUnits> limiters;
    std::unique_ptr<FiniteInput> finiteInput; // empty: the block size stays
    std::vector<double> gainRoom;             // with finiteInput: room for a block's gains
  };
  SetUp WantedSetUp() const;
  static EngineParts BuildParts(const SetUp& setUp, bool withOversampler, bool withInputRoom);
  // Under the DSP lock: swaps the parts in (they then hold what they replaced) and resets the rest.
  void InstallParts(EngineParts& parts, const SetUp& setUp) noexcept;
  // Marks the mirrors as changed: the audio thread derives its settings from them anew at the
  // start of its next block. Any thread, no lock.
  void PublishSettings() noexcept { mSettingsChanged.store(true, std::memory_order_release); }

  // True when the change rebuilt the engine.
  bool ApplyParameter(int paramIdx, double value);
  void RunCommand(int command);
  // The latency step that ends every accepted parameter change or command (and a pass).
  void UpdateLatency(bool rebuilt);
  // Hands the engine's latency to an identified host now, on the calling thread (for Pro Tools
  // only when `evenProTools`: it takes it at the start of an audio block).
  void HandOverLatency(bool evenProTools);
  // GUI scale mirror, parameter and host follow the scale; the editor resizes at the next tick.
  void ResizeGuiTo(double scale);
  double FixedGuiScale();

protected:
  // What the engine was last built for (under the DSP lock), and its latency.
  SetUp mBuiltFor;
  Relaxed<int> mComputedLatency{0};
  // Whether this processor runs the chain's AVX-512 build (decided once, at construction).
  const bool mWideChain = CanRunChainWide();
  // Set when a mirror the engine's settings derive from has changed, taken by the audio thread.
  std::atomic<bool> mSettingsChanged{true};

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

  // Audio engine, owned by the audio thread: other threads change it only under the DSP lock,
  // and only to swap in a rebuild. LevelMeters: input L, R, output L, R, gain reduction L, R.
  // PeakHoldMeters: input L, output L, gain reduction L, input R, output R, gain reduction R.
  static constexpr int kHostProTools = 2;
  double mTickPeriodMs = 1000.0 / 60.0;
  int mTickLength = 0;  // samples per meter tick
  int mTickCounter = 0; // samples since the last tick
  std::unique_ptr<LimiterUnits> mLimiters;
  std::array<CeilingClipper, 2> mClippers;
  std::array<SineSaturator, 2> mSaturators;
  MeterBank mLevelMeters;
  MeterBank mPeakHoldMeters;
  std::unique_ptr<Oversampler> mOversampler;
  std::unique_ptr<FiniteInput> mFiniteInput;
  // Both channels' gains of a whole block (left half, right half), where the gain-reduction
  // meters are stepped together with the host-rate meters.
  std::vector<double> mGainRoom;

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

} // namespace velquin
