// velquin-host: loads a plug-in through its real entry point and drives it as a DAW would,
// without a DAW. See Usage() for the commands.

#include "tools/host/EditorWindow.h"
#include "tools/host/HostedPlugin.h"
#include "tools/host/OfflineRenderer.h"
#include "tools/host/TestSignal.h"
#include "tools/host/WavFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace velquin::host;

const char* const kUsage =
  "usage:\n"
  "  velquin-host list <plug-in> [options]\n"
  "      print the plug-in's parameters (index, name, display, label, automatable)\n"
  "  velquin-host render <plug-in> <input.wav> <output.wav> [options]\n"
  "      process a sound file at its own rate; print latency, peaks and gain reduction\n"
  "  velquin-host generate <output.wav> [--seconds S] [--rate HZ] [--peak-dbfs DB]\n"
  "      write a loud music-like stereo test file (default 6 s, 48000 Hz, +6 dBFS peak)\n"
  "\n"
  "options for list and render:\n"
  "  --host-product TEXT       host name told to the plug-in (default \"Velquin Offline Host\")\n"
  "  --host-version N          host version told to the plug-in, decimal (default 10000)\n"
  "  --load-state FILE         restore a state saved with --save-state before anything else\n"
  "  --set NAME=TEXT           set a parameter from text, as typed into a host\n"
  "  --set-normalized NAME=V   set a parameter to a normalised value from 0 to 1\n"
  "  --save-state FILE         save the plug-in's state as a program file (.fxp) at the end\n"
  "  --rate HZ                 sample rate for list (render uses the file's), default 48000\n"
  "  --block N                 largest block in frames, default 512\n"
  "  --precision 32|64         sample precision of processing, default 32\n"
  "  --gui                     then show the plug-in's editor in a window until it is closed\n"
  "                            (before --save-state is written, so edits made there are kept)\n"
  "  --gui-seconds S           close the editor window by itself after S seconds\n";

// A mistake in the command line itself: worth showing the usage text for.
class UsageError : public HostError
{
public:
  using HostError::HostError;
};

struct ParameterSetting
{
  std::string name;
  std::string value;
  bool fromText = true;
};

struct Options
{
  std::string command;
  std::vector<std::string> positional;
  HostIdentity identity;
  std::string loadState;
  std::string saveState;
  std::vector<ParameterSetting> settings;
  double sampleRate = 48000.0;
  int blockFrames = 512;
  SamplePrecision precision = SamplePrecision::Float32;
  TestSignalSettings signal;
  bool gui = false;
  double guiSeconds = 0.0;
};

int ParseInt(const std::string& text, const char* what)
{
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    throw UsageError(std::string(what) + " must be a whole number, not \"" + text + "\"");
  return value;
}

double ParseDouble(const std::string& text, const char* what)
{
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(value))
    throw UsageError(std::string(what) + " must be a number, not \"" + text + "\"");
  return value;
}

ParameterSetting ParseSetting(const std::string& text, bool fromText)
{
  const auto equals = text.find('=');
  if (equals == std::string::npos || equals == 0)
    throw UsageError("expected NAME=VALUE, not \"" + text + "\"");
  return {text.substr(0, equals), text.substr(equals + 1), fromText};
}

Options ParseCommandLine(int argc, char** argv)
{
  if (argc < 2)
    throw UsageError("no command given");
  Options options;
  options.command = argv[1];
  for (int i = 2; i < argc; ++i)
  {
    const std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc)
        throw UsageError(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--host-product")
      options.identity.product = next();
    else if (arg == "--host-version")
      options.identity.vendorVersion = ParseInt(next(), "--host-version");
    else if (arg == "--load-state")
      options.loadState = next();
    else if (arg == "--save-state")
      options.saveState = next();
    else if (arg == "--set")
      options.settings.push_back(ParseSetting(next(), true));
    else if (arg == "--set-normalized")
      options.settings.push_back(ParseSetting(next(), false));
    else if (arg == "--rate")
      options.sampleRate = options.signal.sampleRate = ParseDouble(next(), "--rate");
    else if (arg == "--block")
      options.blockFrames = ParseInt(next(), "--block");
    else if (arg == "--precision")
    {
      const std::string bits = next();
      if (bits != "32" && bits != "64")
        throw UsageError("--precision is 32 or 64");
      options.precision = bits == "64" ? SamplePrecision::Float64 : SamplePrecision::Float32;
    }
    else if (arg == "--gui")
      options.gui = true;
    else if (arg == "--gui-seconds")
    {
      options.gui = true;
      options.guiSeconds = ParseDouble(next(), "--gui-seconds");
      if (!(options.guiSeconds > 0.0))
        throw UsageError("--gui-seconds must be positive");
    }
    else if (arg == "--seconds")
      options.signal.seconds = ParseDouble(next(), "--seconds");
    else if (arg == "--peak-dbfs")
      options.signal.peakDbfs = ParseDouble(next(), "--peak-dbfs");
    else if (arg.starts_with("--"))
      throw UsageError("unknown option " + arg);
    else
      options.positional.push_back(arg);
  }
  if (!(options.sampleRate > 0.0))
    throw UsageError("--rate must be positive");
  if (options.blockFrames <= 0)
    throw UsageError("--block must be positive");
  return options;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw HostError("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out)
    throw HostError("cannot write " + path);
}

std::string FormatDb(double db)
{
  if (std::isinf(db))
    return "-inf";
  char text[32];
  std::snprintf(text, sizeof(text), "%+.2f", db);
  return text;
}

std::unique_ptr<HostedPlugin> OpenConfigured(const Options& options)
{
  auto plugin = LoadPlugin(options.positional.at(0), options.identity);
  if (!options.loadState.empty())
    plugin->RestoreStateFile(ReadFileBytes(options.loadState));
  for (const auto& setting : options.settings)
  {
    const int index = FindParameter(*plugin, setting.name);
    if (index < 0)
      throw HostError("the plug-in has no parameter \"" + setting.name + "\"");
    if (setting.fromText)
    {
      if (!plugin->SetParameterFromText(index, setting.value))
        throw HostError("the plug-in refused \"" + setting.value + "\" for \"" + setting.name + "\"");
    }
    else
    {
      const double value = ParseDouble(setting.value, "a normalised value");
      if (value < 0.0 || value > 1.0)
        throw HostError("a normalised value lies between 0 and 1");
      plugin->SetParameterValue(index, value);
    }
  }
  return plugin;
}

void FinishState(HostedPlugin& plugin, const Options& options)
{
  if (options.gui)
  {
    std::printf("editor: open (close its window to go on)\n");
    std::fflush(stdout);
    RunEditorWindow(plugin, "velquin-host: " + plugin.Describe().effectName, options.guiSeconds);
    std::printf("editor: closed\n");
  }
  if (!options.saveState.empty())
  {
    WriteFileBytes(options.saveState, plugin.SaveStateFile());
    std::printf("state saved: %s\n", options.saveState.c_str());
  }
}

void PrintDescription(HostedPlugin& plugin)
{
  const PluginDescription d = plugin.Describe();
  std::printf("plug-in: %s by %s (product \"%s\", version %d, id %d)\n", d.effectName.c_str(), d.vendor.c_str(),
              d.product.c_str(), d.vendorVersion, d.uniqueId);
  std::printf("channels: %d in, %d out\n", d.numInputs, d.numOutputs);
}

int List(const Options& options)
{
  if (options.positional.size() != 1)
    throw UsageError("list takes one plug-in path");
  auto plugin = OpenConfigured(options);
  // As a host does before it shows a plug-in: the rate, block size and precision it will run
  // at, so that everything the plug-in reports (latency, its About box) is for that set-up.
  plugin->Activate({options.sampleRate, options.blockFrames, options.precision});
  PrintDescription(*plugin);
  std::printf("latency: %d samples\n", plugin->LatencySamples());
  std::printf("gain reduction report: %s\n", plugin->SupportsGainReductionReport() ? "offered" : "not offered");
  std::printf("parameters: %d\n", plugin->NumParameters());
  std::printf("%5s  %-24s %-16s %-8s %s\n", "index", "name", "display", "label", "automatable");
  for (int i = 0; i < plugin->NumParameters(); ++i)
  {
    const ParameterInfo p = plugin->Parameter(i);
    std::printf("%5d  %-24s %-16s %-8s %s\n", i, p.name.c_str(), p.display.c_str(), p.label.c_str(),
                p.automatable ? "yes" : "no");
  }
  FinishState(*plugin, options);
  plugin->Deactivate();
  return 0;
}

int RenderFile(const Options& options)
{
  if (options.positional.size() != 3)
    throw UsageError("render takes a plug-in path, an input file and an output file");
  auto plugin = OpenConfigured(options);
  PrintDescription(*plugin);
  WavReader input(options.positional[1]);
  WavWriter output(options.positional[2], plugin->NumOutputs(), input.SampleRate());
  const RenderReport report = Render(*plugin, input, output, {options.blockFrames, options.precision});

  std::printf("rendered: %lld frames at %.0f Hz in %lld blocks of up to %d frames (%s)\n",
              static_cast<long long>(report.frames), report.sampleRate, static_cast<long long>(report.blocks),
              options.blockFrames, options.precision == SamplePrecision::Float64 ? "64-bit" : "32-bit");
  std::printf("latency: %d samples\n", report.latencySamples);
  for (const auto& change : report.latencyChanges)
    std::printf("latency change: %d samples after frame %lld\n", change.latencySamples,
                static_cast<long long>(change.atFrame));
  std::printf("input peak: %s dBFS\n", FormatDb(LinearToDecibels(report.inputPeak)).c_str());
  std::printf("output peak: %s dBFS\n", FormatDb(LinearToDecibels(report.outputPeak)).c_str());
  if (report.gainReductionReported)
    std::printf("gain reduction: deepest %s dB, last %s dB (polled %lld times)\n",
                FormatDb(report.deepestGainReductionDb).c_str(), FormatDb(report.lastGainReductionDb).c_str(),
                static_cast<long long>(report.gainReductionPolls));
  else
    std::printf("gain reduction: not reported by the plug-in\n");
  FinishState(*plugin, options);
  return 0;
}

int Generate(const Options& options)
{
  if (options.positional.size() != 1)
    throw UsageError("generate takes one output file");
  const AudioBuffer signal = GenerateTestSignal(options.signal);
  WriteWavFile(options.positional[0], signal);
  std::printf("generated: %s (%.1f s, %.0f Hz, peak %s dBFS)\n", options.positional[0].c_str(),
              options.signal.seconds, options.signal.sampleRate, FormatDb(options.signal.peakDbfs).c_str());
  return 0;
}

} // namespace

int main(int argc, char** argv)
{
  try
  {
    const Options options = ParseCommandLine(argc, argv);
    if (options.command == "list")
      return List(options);
    if (options.command == "render")
      return RenderFile(options);
    if (options.command == "generate")
      return Generate(options);
    if (options.command == "--help" || options.command == "-h" || options.command == "help")
    {
      std::fputs(kUsage, stdout);
      return 0;
    }
    throw UsageError("unknown command \"" + options.command + "\"");
  }
  catch (const UsageError& error)
  {
    std::fprintf(stderr, "velquin-host: %s\n%s", error.what(), kUsage);
    return 2;
  }
  catch (const std::exception& error)
  {
    std::fprintf(stderr, "velquin-host: %s\n", error.what());
    return 1;
  }
}
