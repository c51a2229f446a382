#pragma once

// Runs a sound through a hosted plug-in block by block at the sound's own rate, measuring
// what a mastering engineer checks afterwards: peaks in and out, the latency the plug-in
// declared (and every change of it), and the gain reduction the plug-in reported.

#include "tools/host/AudioStream.h"
#include "tools/host/HostedPlugin.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace velquin::host {

struct RenderOptions
{
  int blockFrames = 512;
  SamplePrecision precision = SamplePrecision::Float32;
};

struct LatencyChange
{
  std::int64_t atFrame = 0; // input frames processed when the change was seen
  int latencySamples = 0;
};

struct RenderReport
{
  double sampleRate = 0.0;
  std::int64_t frames = 0;
  std::int64_t blocks = 0;
  int latencySamples = 0; // as declared when processing started
  std::vector<LatencyChange> latencyChanges;
  double inputPeak = 0.0;  // linear, largest magnitude over all channels
  double outputPeak = 0.0;
  // Polled after every block when the plug-in offers the report.
  bool gainReductionReported = false;
  float deepestGainReductionDb = 0.0f; // the most negative figure polled
  float lastGainReductionDb = 0.0f;
  std::int64_t gainReductionPolls = 0;
};

// Activates the plug-in for the source's rate, processes until the source ends, writes the
// plug-in's outputs to the sink, and deactivates. The sink must have the plug-in's output
// count of channels. The plug-in gets the host's idle time after every block. A mono source
// feeds every plug-in input; otherwise input c takes channel c and inputs beyond the source's
// channels get silence. Throws HostError.
RenderReport Render(HostedPlugin& plugin, AudioSource& source, AudioSink& sink, const RenderOptions& options);

// 20 log10 of a linear level; -infinity for silence.
double LinearToDecibels(double linear);

} // namespace velquin::host
