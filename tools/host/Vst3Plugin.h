#pragma once

// A VST3 plug-in loaded through its real entry point (dlopen, ModuleEntry, GetPluginFactory),
// driven the way a host drives it: component and controller initialised with a host context,
// parameter changes handed to the processor inside process calls, the controller kept in step
// with the component's state. The host context also offers a run loop, whose timers Idle() runs.

#include "framework/core/Lifetime.h"
#include "tools/host/HostedPlugin.h"

#include <memory>
#include <string>

namespace velquin::host {

class Vst3Plugin final : public HostedPlugin
{
public:
  // Loads a bundle (the ".vst3" folder) or a module file and creates one instance of its first
  // audio effect class. Throws HostError.
  Vst3Plugin(const std::string& path, const HostIdentity& identity);
  ~Vst3Plugin() override;
  Vst3Plugin(const Vst3Plugin&) = delete;
  Vst3Plugin& operator=(const Vst3Plugin&) = delete;

  PluginDescription Describe() override;
  int NumInputs() const override;
  int NumOutputs() const override;

  // All parameters the controller declares, the bypass switch included, in its order.
  int NumParameters() const override;
  ParameterInfo Parameter(int index) override;
  double ParameterValue(int index) override;
  // The controller gets the value at once, the processor with the next process call.
  void SetParameterValue(int index, double normalized) override;
  // Only the processor hears it, inside the next block; the controller is the UI thread's.
  void PlayAutomation(int index, double normalized) override;
  bool SetParameterFromText(int index, const std::string& text) override;

  bool SupportsPrecision(SamplePrecision precision) const override;
  void Activate(const ProcessSetup& setup) override;
  void Deactivate() override;
  bool IsActive() const override;
  void Process(float* const* inputs, float* const* outputs, int frames) override;
  void Process(double* const* inputs, double* const* outputs, int frames) override;

  void Idle() override;
  int LatencySamples() const override;

  bool SupportsGainReductionReport() override;
  std::optional<float> GainReductionDb() override;

  // Both states are the preset-file form (component and controller state with the class ID).
  std::vector<std::uint8_t> SaveState() override;
  bool RestoreState(std::span<const std::uint8_t> state) override;
  std::vector<std::uint8_t> SaveStateFile() override;
  void RestoreStateFile(std::span<const std::uint8_t> file) override;

  void SetListener(HostListener* listener) override;

  // The editor view of the controller, embedded as an X11 window; its run loop is this host's.
  bool EditorSize(int& width, int& height) override;
  bool OpenEditor(void* parentWindow) override;
  void CloseEditor() override;
  bool EditorOpen() const override;
  void EditorIdle() override;
  bool SetEditorContentScale(float scale) override;

  // The class ID of the loaded class, as 32 hexadecimal digits.
  std::string ClassId() const;

private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
  // A listener may delete this object from inside what the plug-in tells it, as hosts that close
  // an instance when they hear an edit begin do: code that called into the plug-in checks it.
  Lifetime mLifetime;
};

} // namespace velquin::host
