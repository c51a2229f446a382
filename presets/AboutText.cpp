#include "presets/AboutText.h"

#include <array>

#include "framework/core/IPlugInstance.h"
#include "framework/platform/BuildInfo.h"
#include "presets/NumberText.h"

namespace velquin {
namespace {

// Indexed by host id; entry 0 stands for every id without a name.
constexpr std::array<const char*, 62> kHostNames = {
  "Unknown", "Reaper", "Protools", "Cubase", "Nuendo", "Cakewalk", "Vegas", "FL Studio", "Samplitude",
  "Ableton Live", "Tracktion", "n-Track Studio", "Melodyne", "Vst-Scanner", "Aulab", "Forte", "Chainer",
  "Audition", "Orion", "Bias", "Sawstudio", "Logic Pro", "Garageband", "Digital Performer", "Standalone",
  "Audiomulch", "Studio One", "Vst3 Test Host", "Ardour", "Renoise", "OpenMPT", "Wavelab", "Wavelab Elements",
  "TwistedWave", "Bitwig Studio", "WWW", "Reason", "GoldWave", "Waveform", "Audacity", "Acoustica",
  "Plugindoctor", "Izotope RX", "Savihost", "Blue Cat's Vst Host", "Sadie", "SpectraLayers", "VSTHost",
  "VST Plugin Analyser", "Wavosaur", "Mixbus32C", "Kushview Element", "Juce VST Host", "NI Komplete Kontrol",
  "VST3Shell", "Luna", "AudioGridderServer", "VST Live", "Equalizer APO", "Architect", "Izotope VST3 Host",
  "Cantabile 3",
};

} // namespace

void HostDisplayName(int hostId, std::string& name)
{
  const bool named = hostId >= 1 && hostId < static_cast<int>(kHostNames.size());
  name = kHostNames[named ? static_cast<size_t>(hostId) : 0];
}

std::string BuildAboutText(const IPlugInstance& plug)
{
  std::string host;
  HostDisplayName(plug.GetHost(), host);

  const double sampleRate = plug.GetSampleRate();
  const int latencySamples = plug.IPlugProcessor::GetLatency();
  const double latencyMs = sampleRate > 0.0 ? latencySamples * 1000.0 / sampleRate : 0.0;

  std::string text;
  text += "Manufacturer: " + std::string(plug.GetMfrName()) + "\n";
  text += "Plugin name: " + std::string(plug.GetPluginName()) + "\n";
  text += "Version: " + plug.GetPluginVersionStr() + "\n";
  text += "Build date: " + std::string(platform::BuildDateText()) + "\n";
  text += "Build time: " + std::string(platform::BuildTimeText()) + "\n";
  text += "\n";
  text += "Format: " + std::string(plug.GetAPIStr()) + " x64 (INTEL, NANOVG, OPENGL)\n";
  text += "Host: " + host + "\n";
  text += "Channels: " + std::to_string(plug.NInChansConnected()) + "-" + std::to_string(plug.NOutChansConnected()) +
          " (" + std::to_string(plug.NInChannels()) + "-" + std::to_string(plug.NOutChannels()) + ")\n";
  text += "Plugin delay: " + std::to_string(latencySamples) + " smp (" + FormatFixed(latencyMs, 1) + " ms)\n";
  text += "Sample Rate: " + FormatFixed(sampleRate, 2) + " Hz\n";
  text += "Block Size: " + std::to_string(plug.GetBlockSize()) + " smp\n";
  text += "\n";
  text += "Trademarks:\n";
  text += "VST/VST3: Steinberg Media Technologies GmbH\n";
  text += "AAX: Avid Technology Inc.\n";
  text += "AU: Apple Inc.\n";
  return text;
}

} // namespace velquin
