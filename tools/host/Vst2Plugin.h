#pragma once

// A VST2 plug-in loaded through its real entry point (dlopen + VSTPluginMain), driven the way
// a host drives it. Tests reach the raw record and dispatcher through Effect() and Dispatch().

#include "framework/core/Lifetime.h"
#include "framework/vst2/Vst2Abi.h"
#include "tools/host/HostedPlugin.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace velquin::host {

class Vst2Plugin final : public HostedPlugin
{
public:
  // Loads the library, creates one instance and opens it. Throws HostError.
  Vst2Plugin(const std::string& libraryPath, const HostIdentity& identity);
  ~Vst2Plugin() override;
  Vst2Plugin(const Vst2Plugin&) = delete;
  Vst2Plugin& operator=(const Vst2Plugin&) = delete;

  PluginDescription Describe() override;
  int NumInputs() const override;
  int NumOutputs() const override;

  int NumParameters() const override;
  ParameterInfo Parameter(int index) override;
  double ParameterValue(int index) override;
  void SetParameterValue(int index, double normalized) override;
  bool SetParameterFromText(int index, const std::string& text) override;

  bool SupportsPrecision(SamplePrecision precision) const override;
  void Activate(const ProcessSetup& setup) override;
  void Deactivate() override;
  bool IsActive() const override { return mActive; }
  void Process(float* const* inputs, float* const* outputs, int frames) override;
  void Process(double* const* inputs, double* const* outputs, int frames) override;

  void Idle() override;
  // Whether the plug-in asked for idle requests.
  bool WantsIdle() const { return mWantsIdle.load(); }

  int LatencySamples() const override { return mLatencySamples.load(); }

  bool SupportsGainReductionReport() override;
  std::optional<float> GainReductionDb() override;

  std::vector<std::uint8_t> SaveState() override;
  bool RestoreState(std::span<const std::uint8_t> state) override;
  std::vector<std::uint8_t> SaveStateFile() override;
  void RestoreStateFile(std::span<const std::uint8_t> file) override;

  void SetListener(HostListener* listener) override { mListener.store(listener); }

  bool EditorSize(int& width, int& height) override;
  bool OpenEditor(void* parentWindow) override;
  void CloseEditor() override;
  bool EditorOpen() const override { return mEditorOpen; }
  void EditorIdle() override;

  // Raw access for tests and diagnostics.
  vst2::Effect* Effect() const { return mEffect; }
  std::intptr_t Dispatch(vst2::EffectOpcode opcode, std::int32_t index = 0, std::intptr_t value = 0,
                         void* ptr = nullptr, float opt = 0.0f);
  std::intptr_t CanDo(const char* text);
  // The flags word as the entry point returned it, before any request reached the plug-in.
  std::int32_t FlagsAtCreation() const { return mFlagsAtCreation; }
  const ProcessSetup& Setup() const { return mSetup; }

private:
  static std::intptr_t HostCallbackEntry(vst2::Effect* effect, std::int32_t opcode, std::int32_t index,
                                         std::intptr_t value, void* ptr, float opt);
  std::intptr_t OnHostRequest(vst2::HostOpcode opcode, std::int32_t index, std::intptr_t value, void* ptr,
                              float opt);
  std::string TextRequest(vst2::EffectOpcode opcode, std::int32_t index = 0);
  std::vector<std::uint8_t> GetChunk(bool programForm);
  bool SetChunk(std::span<const std::uint8_t> chunk, bool programForm);
  void Close() noexcept;

  HostIdentity mIdentity;
  void* mLibrary = nullptr;
  vst2::Effect* mEffect = nullptr;
  std::int32_t mFlagsAtCreation = 0;
  bool mOpened = false;
  bool mActive = false;
  bool mEditorOpen = false;
  ProcessSetup mSetup;
  std::atomic<int> mLatencySamples{0};
  std::atomic<bool> mInProcess{false};
  std::atomic<bool> mWantsIdle{false};
  std::atomic<HostListener*> mListener{nullptr};
  // A listener may delete this object from inside what the plug-in tells it, as hosts that close
  // an instance when they hear an edit begin do: code that called into the plug-in checks it.
  Lifetime mLifetime;
};

} // namespace velquin::host
