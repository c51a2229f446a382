/*
 * Drives a Velquin instance the way a host does, for tests. The constructor hands the plug-in a
 * recording host and then the rate and block size. Set stores a parameter value and then calls the
 * change handler. Process cuts a stereo signal into host blocks that pass through ProcessBuffers.
 * RecordingHost and RecordingSink log the callbacks the plug-in makes so tests can inspect them
 * afterwards, and Sine and Peak build and measure test signals.
 */
#pragma once

// A Velquin instance as a host drives it: rate and block size, parameter changes from a given
// source, and audio through the framework's one audio seam (ProcessBuffers).

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "core/Velquin.h"

namespace velquin::test {

// Keeps only parameter changes and latency reports; the begin, end and preset callbacks are
// accepted and dropped.
struct RecordingHost : IHostCallbacks
{
  void InformHostOfParamChange(int idx, double value) override { paramChanges.push_back({idx, value}); }
  void BeginInformHostOfParamChange(int) override {}
  void EndInformHostOfParamChange(int) override {}
  void InformHostOfPresetChange() override {}
  void InformHostOfLatencyChange(int latency) override { latencies.push_back(latency); }
  std::vector<std::pair<int, double>> paramChanges;
  std::vector<int> latencies;
};

struct RecordingSink : IEditorSink
{
  void SetControlValuesFromDelegate(int idx, double value) override { values.push_back({idx, value}); }
  std::vector<std::pair<int, double>> values;
};

using Stereo = std::array<std::vector<double>, 2>;

class Engine
{
public:
  explicit Engine(double sampleRate = 48000.0, int blockSize = 512, EAPI api = kAPIVST3)
    : plug(InstanceInfo{api, nullptr})
  {
    // The host is registered before the rate and block size are set, so a latency report caused by
    // that call is already recorded.
    plug.SetHostCallbacks(&host);
    plug.SetSampleRateAndBlockSize(sampleRate, blockSize);
  }

  // A parameter change as the framework delivers it: value stored, then the handler.
  void Set(int paramIdx, double value, int source = kUI)
  {
    plug.GetParam(paramIdx)->Set(value);
    plug.OnParamChange(paramIdx, source, -1);
  }

  // Sends a change for the index without storing any value first.
  void Command(int command) { plug.OnParamChange(command, kUI, -1); }

  // Runs the signal through in host blocks of hostBlock frames (the last may be shorter).
  Stereo Process(const Stereo& input, int hostBlock = 512, int nInputs = 2, int nOutputs = 2)
  {
    const size_t length = input[0].size();
    Stereo output{std::vector<double>(length, 0.0), std::vector<double>(length, 0.0)};
    // A length of 1200 with hostBlock 512 gives blocks of 512, 512 and 176 frames.
    for (size_t offset = 0; offset < length; offset += static_cast<size_t>(hostBlock))
    {
      const int n = static_cast<int>(std::min(static_cast<size_t>(hostBlock), length - offset));
      // Fresh per-block buffers mean the plug-in never writes into the caller's input, even when
      // it processes in place.
      std::vector<double> inL(input[0].begin() + static_cast<long>(offset), input[0].begin() + static_cast<long>(offset) + n);
      std::vector<double> inR(input[1].begin() + static_cast<long>(offset), input[1].begin() + static_cast<long>(offset) + n);
      std::vector<double> outL(static_cast<size_t>(n)), outR(static_cast<size_t>(n));
      double* ins[2] = {inL.data(), inR.data()};
      double* outs[2] = {outL.data(), outR.data()};
      // nInputs and nOutputs go through as given, while two buffers of each kind are always
      // supplied.
      plug.ProcessBuffers(ins, nInputs, outs, nOutputs, n);
      std::copy(outL.begin(), outL.end(), output[0].begin() + static_cast<long>(offset));
      std::copy(outR.begin(), outR.end(), output[1].begin() + static_cast<long>(offset));
    }
    return output;
  }

  Velquin plug;
  RecordingHost host;
};

inline std::vector<double> Sine(size_t length, double amplitude, double frequencyHz, double sampleRate = 48000.0)
{
  std::vector<double> signal(length);
  for (size_t i = 0; i < length; ++i)
    signal[i] = amplitude * std::sin(2.0 * std::numbers::pi * frequencyHz * static_cast<double>(i) / sampleRate);
  return signal;
}

inline double Peak(const std::vector<double>& signal, size_t from = 0)
{
  double peak = 0.0;
  // Starts at `from` and returns 0 when `from` is at or past the end.
  for (size_t i = from; i < signal.size(); ++i)
    peak = std::max(peak, std::fabs(signal[i]));
  return peak;
}

} // namespace velquin::test
