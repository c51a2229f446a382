#include "tools/host/OfflineRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velquin::host {
namespace {

double BlockPeak(const std::vector<float>& samples, int frames)
{
  double peak = 0.0;
  for (int i = 0; i < frames; ++i)
    peak = std::max(peak, double(std::fabs(samples[i])));
  return peak;
}

template <typename Sample>
std::vector<Sample*> PointersTo(std::vector<std::vector<Sample>>& channels)
{
  std::vector<Sample*> pointers;
  for (auto& channel : channels)
    pointers.push_back(channel.data());
  return pointers;
}

} // namespace

double LinearToDecibels(double linear)
{
  return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

RenderReport Render(HostedPlugin& plugin, AudioSource& source, AudioSink& sink, const RenderOptions& options)
{
  const int blockFrames = options.blockFrames;
  const int sourceChannels = source.Channels();
  const int inputs = plugin.NumInputs();
  const int outputs = plugin.NumOutputs();
  if (blockFrames <= 0)
    throw HostError("block size must be positive");
  if (outputs <= 0)
    throw HostError("the plug-in has no outputs to render");
  if (sink.Channels() != outputs)
    throw HostError("the output has " + std::to_string(sink.Channels()) + " channels, the plug-in " +
                    std::to_string(outputs));

  RenderReport report;
  report.sampleRate = source.SampleRate();

  std::vector<std::vector<float>> fileBlock(sourceChannels, std::vector<float>(blockFrames));
  std::vector<std::vector<float>> inBlock(inputs, std::vector<float>(blockFrames));
  std::vector<std::vector<float>> outBlock(outputs, std::vector<float>(blockFrames));
  std::vector<std::vector<double>> inWide, outWide;
  if (options.precision == SamplePrecision::Float64)
  {
    inWide.assign(inputs, std::vector<double>(blockFrames));
    outWide.assign(outputs, std::vector<double>(blockFrames));
  }
  auto filePointers = PointersTo(fileBlock);
  auto inPointers = PointersTo(inBlock);
  auto outPointers = PointersTo(outBlock);
  auto inWidePointers = PointersTo(inWide);
  auto outWidePointers = PointersTo(outWide);

  plugin.Activate({source.SampleRate(), blockFrames, options.precision});
  report.latencySamples = plugin.LatencySamples();
  int knownLatency = report.latencySamples;
  const bool pollGainReduction = plugin.SupportsGainReductionReport();

  while (const int frames = source.Read(filePointers.data(), blockFrames))
  {
    for (int c = 0; c < sourceChannels; ++c)
      report.inputPeak = std::max(report.inputPeak, BlockPeak(fileBlock[c], frames));
    for (int c = 0; c < inputs; ++c)
    {
      if (sourceChannels == 1 || c < sourceChannels)
        std::copy_n(fileBlock[sourceChannels == 1 ? 0 : c].begin(), frames, inBlock[c].begin());
      else
        std::fill_n(inBlock[c].begin(), frames, 0.0f);
    }

    if (options.precision == SamplePrecision::Float64)
    {
      for (int c = 0; c < inputs; ++c)
        std::copy_n(inBlock[c].begin(), frames, inWide[c].begin());
      plugin.Process(inWidePointers.data(), outWidePointers.data(), frames);
      for (int c = 0; c < outputs; ++c)
        std::transform(outWide[c].begin(), outWide[c].begin() + frames, outBlock[c].begin(),
                       [](double x) { return static_cast<float>(x); });
    }
    else
    {
      plugin.Process(inPointers.data(), outPointers.data(), frames);
    }

    for (int c = 0; c < outputs; ++c)
      report.outputPeak = std::max(report.outputPeak, BlockPeak(outBlock[c], frames));
    sink.Write(outPointers.data(), frames);
    report.frames += frames;
    ++report.blocks;

    // Between blocks this thread is also the host's UI thread: deferred reports arrive here.
    plugin.Idle();
    if (const int latency = plugin.LatencySamples(); latency != knownLatency)
    {
      report.latencyChanges.push_back({report.frames, latency});
      knownLatency = latency;
    }
    if (pollGainReduction)
    {
      if (const auto reductionDb = plugin.GainReductionDb())
      {
        report.deepestGainReductionDb = report.gainReductionReported
                                          ? std::min(report.deepestGainReductionDb, *reductionDb)
                                          : *reductionDb;
        report.lastGainReductionDb = *reductionDb;
        report.gainReductionReported = true;
        ++report.gainReductionPolls;
      }
    }
  }
  plugin.Deactivate();
  return report;
}

} // namespace velquin::host
