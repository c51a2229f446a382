#pragma once

// What the offline host needs from a loaded plug-in, whatever its format. The VST2 loader is
// one implementation; a VST3 loader can sit beside it without the renderer or the command
// line knowing the difference.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace velquin::host {

// Loading or driving a plug-in failed in a way the caller should report and stop on.
class HostError : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

enum class SamplePrecision
{
  Float32,
  Float64,
};

// Who the host claims to be; tests pretend to be other hosts through this.
struct HostIdentity
{
  std::string product = "Velquin Offline Host";
  std::string vendor = "Velquin";
  // Decimal major * 10000 + minor * 100 + patch, as VST2 hosts report it.
  std::int32_t vendorVersion = 10000;
};

struct ProcessSetup
{
  double sampleRate = 48000.0;
  int maxBlockFrames = 512;
  SamplePrecision precision = SamplePrecision::Float32;
};

struct PluginDescription
{
  std::string effectName;
  std::string vendor;
  std::string product;
  std::int32_t vendorVersion = 0;
  std::int32_t uniqueId = 0;
  int numInputs = 0;
  int numOutputs = 0;
};

struct ParameterInfo
{
  std::string name;
  std::string display;
  std::string label;
  bool automatable = true;
};

// What a plug-in tells its host. Called on whatever thread the plug-in calls from, so an
// implementation that keeps state must guard it.
class HostListener
{
public:
  virtual ~HostListener() = default;
  virtual void OnParameterAutomated(int index, double normalized) {}
  virtual void OnBeginEdit(int index) {}
  virtual void OnEndEdit(int index) {}
  virtual void OnLatencyChanged(int latencySamples) {}
  virtual void OnResizeRequest(int width, int height) {}
};

class HostedPlugin
{
public:
  virtual ~HostedPlugin() = default;

  virtual PluginDescription Describe() = 0;
  virtual int NumInputs() const = 0;
  virtual int NumOutputs() const = 0;

  virtual int NumParameters() const = 0;
  virtual ParameterInfo Parameter(int index) = 0;
  virtual double ParameterValue(int index) = 0;
  virtual void SetParameterValue(int index, double normalized) = 0;
  // Automation played back on the audio thread, between blocks: the value reaches the
  // processor with the next block. Formats without a separate processor path set the value.
  virtual void PlayAutomation(int index, double normalized) { SetParameterValue(index, normalized); }
  // Lets the plug-in parse the text as it would from a host's text entry; false when it
  // refuses the text or offers no such parsing.
  virtual bool SetParameterFromText(int index, const std::string& text) = 0;

  virtual bool SupportsPrecision(SamplePrecision precision) const = 0;
  // Announces rate, largest block and precision, then starts processing. Throws HostError
  // for a precision the plug-in does not offer.
  virtual void Activate(const ProcessSetup& setup) = 0;
  virtual void Deactivate() = 0;
  virtual bool IsActive() const = 0;
  // Between Activate and Deactivate; frames never above the announced largest block.
  virtual void Process(float* const* inputs, float* const* outputs, int frames) = 0;
  virtual void Process(double* const* inputs, double* const* outputs, int frames) = 0;

  // Gives the plug-in the host's idle time; call it on the thread that loaded the plug-in (the
  // host's UI thread), regularly. Plug-ins do their deferred host talk here (latency reports).
  virtual void Idle() = 0;

  // The latency the plug-in declares now, including changes it has signalled since loading.
  virtual int LatencySamples() const = 0;

  virtual bool SupportsGainReductionReport() = 0;
  // The plug-in's current gain reduction in dB; empty when it does not answer.
  virtual std::optional<float> GainReductionDb() = 0;

  // The plug-in's opaque state as the host would store it in a project.
  virtual std::vector<std::uint8_t> SaveState() = 0;
  virtual bool RestoreState(std::span<const std::uint8_t> state) = 0;
  // The same state in the format's own preset-file form, for exchange with other hosts.
  virtual std::vector<std::uint8_t> SaveStateFile() = 0;
  // Throws HostError when the file is malformed or belongs to another plug-in.
  virtual void RestoreStateFile(std::span<const std::uint8_t> file) = 0;

  // The listener must outlive the plug-in or be replaced by nullptr first.
  virtual void SetListener(HostListener* listener) = 0;

  // The plug-in's editor, embedded in a host window (an X11 window id; an HWND on Windows), on
  // the thread that loaded the plug-in. Sizes are pixels. A plug-in without an editor answers false.
  virtual bool EditorSize(int& width, int& height) { return false; }
  virtual bool OpenEditor(void* parentWindow) { return false; }
  virtual void CloseEditor() {}
  virtual bool EditorOpen() const { return false; }
  // The open editor's share of the host's UI time (its window's events, its redraw, its timers);
  // call it regularly, every 10 ms or so.
  virtual void EditorIdle() {}
  // Tells the editor the scale of the host's screen, as a DPI-aware host does when its window
  // moves to another monitor (VST3's content scale). False where the format has no such call or
  // the plug-in does not take it.
  virtual bool SetEditorContentScale(float scale) { return false; }
};

// Loads the plug-in at path, choosing the loader by what the path is. Throws HostError.
std::unique_ptr<HostedPlugin> LoadPlugin(const std::string& path, const HostIdentity& identity = {});

// Index of the parameter called name: an exact match first, then one that differs only in
// letter case; -1 when there is none.
int FindParameter(HostedPlugin& plugin, const std::string& name);

} // namespace velquin::host
