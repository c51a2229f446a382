#pragma once

// The VST2 format wrapper: one object per instance a VST2 host creates. It owns the effect
// record that the host sees and the plug-in instance behind it, turns the host's requests into
// calls on the framework's one seam (IPlugInstance), and tells the host what the plug-in reports
// (automation, edits, latency, preset changes).
//
// Two layers: this class speaks in the plug-in's terms; the raw record functions (in the .cpp)
// only find the instance and forward.
//
// Every request the host makes through the record, and every tick of the system's idle timer,
// holds the wrapper while it runs (as does every event of the editor's window): a host that
// closes the instance from inside a callback that one of them made (an automation or edit report,
// a size request) has it closed at once and deleted once the last of them has returned.

#include "framework/core/IByteChunk.h"
#include "framework/core/IPlugInstance.h"
#include "framework/core/Lifetime.h"
#include "framework/platform/ModuleHandle.h"
#include "framework/platform/SharedIdleTimer.h"
#include "framework/vst2/Vst2Abi.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace velquin {

class IPlugVST2 final : public IHostCallbacks
{
public:
  // Header in front of the state in program and bank chunks: 'pfft' and its version.
  static constexpr std::int32_t kChunkHeaderMagic = 0x70666674;
  static constexpr std::int32_t kChunkHeaderVersion = 0x10000;
  static constexpr int kChunkHeaderSize = 8;
  // Shortest interval between two idle ticks, whatever rate the host idles at.
  static constexpr std::chrono::milliseconds kIdleInterval{20};

  // Takes the plug-in; the host callback may be null (no host to tell anything).
  IPlugVST2(std::unique_ptr<IPlugInstance> plug, vst2::HostCallback host);
  // Deletes the wrapper; see CloseForHost for the host's way.
  ~IPlugVST2() override;
  IPlugVST2(const IPlugVST2&) = delete;
  IPlugVST2& operator=(const IPlugVST2&) = delete;

  vst2::Effect* GetEffect() { return &mEffect; }
  IPlugInstance* GetPlug() const { return mPlug.get(); }
  // The wrapper behind a record that one of ours made, or nullptr.
  static IPlugVST2* FromEffect(vst2::Effect* effect);

  // The host's close request: from here on the host hears nothing more, the editor and the idle
  // timer are gone and the record answers no request. The wrapper and its plug-in are deleted
  // now, or, when calls of ours hold it (the host closes from inside one of its callbacks), once
  // the last of them has returned.
  void CloseForHost();

  // HoldableForCalls: refused once the host's close has let go of the last hold.
  bool AddCallHold() override;
  void ReleaseCallHold() override;

  // The host's requests. Host threads, the audio thread included for the few requests that hosts
  // make while processing (the gain-reduction request).
  std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt);
  void SetParameter(std::int32_t index, float normalized);
  float GetParameter(std::int32_t index) const;

  // Audio thread: no allocation, no lock but the processing lock.
  void ProcessReplacing(float** inputs, float** outputs, std::int32_t frames) noexcept;
  void ProcessDoubleReplacing(double** inputs, double** outputs, std::int32_t frames) noexcept;

  // IHostCallbacks: the plug-in tells the host.
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void BeginInformHostOfParamChange(int paramIdx) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  void InformHostOfPresetChange() override;
  void InformHostOfLatencyChange(int latencySamples) override;
  bool ResizeEditorWindow(int width, int height) override;

private:
  // Closed by the host, and the number of holds, in one word: whoever lets go of the last hold
  // after the close deletes the wrapper.
  static constexpr std::uint32_t kClosedByHost = 1u << 31;
  static constexpr std::uint32_t kHoldCountMask = kClosedByHost - 1;

  void ShutDown();
  void DeleteNow();

  std::intptr_t CallHost(vst2::HostOpcode opcode, std::int32_t index = 0, std::intptr_t value = 0,
                         void* ptr = nullptr, float opt = 0.0f);

  void SyncHasEditorFlag();
  void Open();
  void IdentifyHost();
  void ApplyHostSpecificSetUp();
  void Resume();
  void RunIdleTickIfDue();
  void RunIdleTick();

  std::intptr_t GetChunk(void** data, bool programForm);
  // 1 when the state (or the bank's slot) was applied; 0, with nothing changed, otherwise.
  std::intptr_t SetChunk(const void* data, std::intptr_t size, bool programForm);
  int ChunkStart(const IByteChunk& chunk) const;
  StateRead UnserializePresets(const IByteChunk& chunk, int pos);
  void SerializePresets(IByteChunk& chunk);
  void QueueAllParamsForEditor();

  std::intptr_t CanDo(const char* text) const;
  std::intptr_t VendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt);
  std::intptr_t SetSpeakerArrangement(const vst2::SpeakerArrangement* input, const vst2::SpeakerArrangement* output);
  std::intptr_t GetSpeakerArrangement(vst2::SpeakerArrangement** input, vst2::SpeakerArrangement** output);
  std::intptr_t GetPinProperties(bool input, std::int32_t index, vst2::PinProperties* properties) const;
  std::intptr_t GetEditorRect(vst2::EditorRect** rect);
  std::intptr_t OpenEditorWindow(void* parentWindow);
  void CloseEditorWindow();
  void ServiceEditorWindow();
  std::intptr_t TailSamples() const;

  template <typename Sample>
  void Process(Sample** inputs, Sample** outputs, std::int32_t frames) noexcept;

  vst2::Effect mEffect{};
  // Null once the host has closed the instance.
  std::atomic<vst2::HostCallback> mHost{nullptr};
  std::atomic<std::uint32_t> mHoldState{0};
  // Where the host closed the instance from inside a call of ours: it may unload the module
  // before that call has returned into it.
  std::unique_ptr<platform::ScopedModuleHold> mModuleHold;
  std::unique_ptr<IPlugInstance> mPlug;

  // Set-up the host announced; handed to the processor when it resumes.
  double mSampleRate = 44100.0;
  int mBlockSize = 512;
  bool mResumed = false;

  // Answers that the host reads through pointers after the request returned.
  IByteChunk mChunk;
  vst2::SpeakerArrangement mInputArrangement{};
  vst2::SpeakerArrangement mOutputArrangement{};
  vst2::EditorRect mEditorRect{};

  std::chrono::steady_clock::time_point mLastIdleTick{};
  bool mIdleTicked = false;
  bool mInIdleTick = false;
  // The system's idle timer, where there is one: ticks also while the host has no editor open.
  // The host's idle calls then only fill in when a tick is due.
  std::unique_ptr<platform::SharedIdleTimerClient> mIdleTimer;
};

// Held while an instance is created or destroyed: one lock for the whole process.
std::mutex& InstanceCreationLock();

// What both exported entry points do: make one instance for this host, or nullptr.
vst2::Effect* CreateVst2Instance(vst2::HostCallback host) noexcept;

} // namespace velquin
