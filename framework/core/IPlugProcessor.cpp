#include "framework/core/IPlugProcessor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "framework/core/SampleConversion.h"

namespace velquin {

int IOConfig::NInputChannels() const
{
  int total = 0;
  for (int channels : inputBusChannels)
    total += channels;
  return total;
}

int IOConfig::NOutputChannels() const
{
  int total = 0;
  for (int channels : outputBusChannels)
    total += channels;
  return total;
}

std::vector<IOConfig> ParseChannelIO(const char* channelIOStr)
{
  // Configurations are separated by spaces; each is "<in>-<out>", where a side may list several
  // busses joined by '.', e.g. "2.2-2".
  std::vector<IOConfig> configs;
  const char* p = channelIOStr ? channelIOStr : "";
  auto parseSide = [&p](std::vector<int>& busses) {
    while (std::isdigit(static_cast<unsigned char>(*p)))
    {
      char* end = nullptr;
      busses.push_back(static_cast<int>(std::strtol(p, &end, 10)));
      p = end;
      if (*p != '.')
        break;
      ++p;
    }
  };
  while (*p)
  {
    while (*p == ' ')
      ++p;
    if (!*p)
      break;
    IOConfig config;
    parseSide(config.inputBusChannels);
    if (*p == '-')
    {
      ++p;
      parseSide(config.outputBusChannels);
    }
    while (*p && *p != ' ')
      ++p;
    configs.push_back(config);
  }
  return configs;
}

IPlugProcessor::IPlugProcessor(const IPlugConfig& config)
  : mIOConfigs(ParseChannelIO(config.channelIOStr)), mLatency(config.latency)
{
  for (const IOConfig& io : mIOConfigs)
  {
    mMaxInputChannels = std::max(mMaxInputChannels, io.NInputChannels());
    mMaxOutputChannels = std::max(mMaxOutputChannels, io.NOutputChannels());
  }
  mBypassDelay.assign(static_cast<size_t>(kMaxChannels * kBypassDelayCapacity), 0.0);
  const int blockSize = mBlockSize.load();
  mInputStorage.assign(static_cast<size_t>(kMaxChannels * blockSize), 0.0);
  mOutputStorage.assign(static_cast<size_t>(kMaxChannels * blockSize), 0.0);
  for (int c = 0; c < kMaxChannels; ++c)
  {
    mInputs[c] = mInputStorage.data() + c * blockSize;
    mOutputs[c] = mOutputStorage.data() + c * blockSize;
  }
}

IPlugProcessor::~IPlugProcessor() = default;

void IPlugProcessor::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  for (int c = 0; c < kMaxChannels; ++c)
    std::copy_n(inputs[c], nFrames, outputs[c]);
}

void IPlugProcessor::SetSampleRateAndBlockSize(double sampleRate, int blockSize)
{
  blockSize = std::clamp(blockSize, 1, 1 << 16);
  // Allocated before the lock is taken: the audio thread waits for the swap only.
  std::vector<double> inputStorage(static_cast<size_t>(kMaxChannels * blockSize), 0.0);
  std::vector<double> outputStorage(static_cast<size_t>(kMaxChannels * blockSize), 0.0);
  {
    platform::ScopedLock lock(mProcessingLock);
    if (sampleRate > 0.0)
      mSampleRate.store(sampleRate);
    mBlockSize.store(blockSize);
    mInputStorage.swap(inputStorage);
    mOutputStorage.swap(outputStorage);
    for (int c = 0; c < kMaxChannels; ++c)
    {
      mInputs[c] = mInputStorage.data() + c * blockSize;
      mOutputs[c] = mOutputStorage.data() + c * blockSize;
    }
    std::fill(mBypassDelay.begin(), mBypassDelay.end(), 0.0);
    mBypassWritePos = 0;
  }
  OnReset();
}

void IPlugProcessor::SetChannelConnections(int inputsConnected, int outputsConnected)
{
  mInputsConnected.store(std::clamp(inputsConnected, 0, kMaxChannels));
  mOutputsConnected.store(std::clamp(outputsConnected, 0, kMaxChannels));
}

void IPlugProcessor::ProcessBuffers(float** inputs, int nInputs, float** outputs, int nOutputs, int nFrames)
{
  ProcessHostBlock(inputs, nInputs, outputs, nOutputs, nFrames);
}

void IPlugProcessor::ProcessBuffers(double** inputs, int nInputs, double** outputs, int nOutputs, int nFrames)
{
  ProcessHostBlock(inputs, nInputs, outputs, nOutputs, nFrames);
}

namespace {

// Whether two channels of `count` samples share a sample.
template <typename T>
bool Overlap(const T* a, const T* b, int count)
{
  const auto first = reinterpret_cast<std::uintptr_t>(a);
  const auto second = reinterpret_cast<std::uintptr_t>(b);
  const std::uintptr_t bytes = sizeof(T) * static_cast<std::uintptr_t>(count);
  return first < second + bytes && second < first + bytes;
}

void CopySamples(const float* in, double* out, int count) { ConvertSamples(in, out, count); }
void CopySamples(const double* in, float* out, int count) { ConvertSamples(in, out, count); }
void CopySamples(const double* in, double* out, int count) { std::copy_n(in, count, out); }

} // namespace

template <typename T>
void IPlugProcessor::ProcessHostBlock(T** inputs, int nInputs, T** outputs, int nOutputs, int nFrames)
{
  if (nFrames <= 0)
    return;
  platform::ScopedLock lock(mProcessingLock);
  const int blockSize = mBlockSize.load();
  const int nIn = std::clamp(nInputs, 0, kMaxChannels);
  const int nOut = std::clamp(nOutputs, 0, kMaxChannels);

  for (int offset = 0; offset < nFrames; offset += blockSize)
  {
    const int n = std::min(blockSize, nFrames - offset);

    if (mBypassed.load())
    {
      PassThroughBypassed(inputs, nIn, outputs, nOut, offset, n);
      continue;
    }

    T* hostIn[kMaxChannels];
    T* hostOut[kMaxChannels];
    for (int c = 0; c < kMaxChannels; ++c)
    {
      hostIn[c] = (c < nIn && inputs && inputs[c]) ? inputs[c] + offset : nullptr;
      hostOut[c] = (c < nOut && outputs && outputs[c]) ? outputs[c] + offset : nullptr;
    }
    // Host buffers of doubles reach the engine as they are where they keep the engine's rule:
    // no input shares a sample with an output, no output with another. The others go through
    // our own buffers: an input that is also an output (a host processing in place) is read
    // into them first; outputs that share a buffer are written from them one after the other,
    // so the last channel's result stays. Unconnected channels read silence.
    double* ins[kMaxChannels];
    double* outs[kMaxChannels];
    bool outputDirect[kMaxChannels];
    for (int c = 0; c < kMaxChannels; ++c)
    {
      bool inputDirect = std::is_same_v<T, double> && hostIn[c] != nullptr;
      outputDirect[c] = std::is_same_v<T, double> && hostOut[c] != nullptr;
      for (int other = 0; other < kMaxChannels; ++other)
      {
        if (hostOut[other] == nullptr)
          continue;
        if (inputDirect && Overlap(hostIn[c], hostOut[other], n))
          inputDirect = false;
        if (outputDirect[c] && other != c && Overlap(hostOut[c], hostOut[other], n))
          outputDirect[c] = false;
      }
      if constexpr (std::is_same_v<T, double>)
        ins[c] = inputDirect ? hostIn[c] : mInputs[c];
      else
        ins[c] = mInputs[c];
      if (!inputDirect)
      {
        if (hostIn[c])
          CopySamples(hostIn[c], mInputs[c], n);
        else
          std::fill_n(mInputs[c], n, 0.0);
      }
    }
    // Outputs are cleared only once every input is read.
    for (int c = 0; c < kMaxChannels; ++c)
    {
      if constexpr (std::is_same_v<T, double>)
        outs[c] = outputDirect[c] ? hostOut[c] : mOutputs[c];
      else
        outs[c] = mOutputs[c];
      std::fill_n(outs[c], n, 0.0);
    }

    ProcessBlock(ins, outs, n);

    for (int c = 0; c < kMaxChannels; ++c)
      if (hostOut[c] && !outputDirect[c])
        CopySamples(mOutputs[c], hostOut[c], n);
  }
}

template <typename T>
void IPlugProcessor::PassThroughBypassed(T** inputs, int nIn, T** outputs, int nOut, int offset, int nFrames)
{
  const int delay = std::clamp(mLatency.load(), 0, kBypassDelayCapacity - 1);
  for (int i = 0; i < nFrames; ++i)
  {
    // Read every input of this frame before writing any output: the host may process in place.
    double frame[kMaxChannels];
    for (int c = 0; c < kMaxChannels; ++c)
    {
      // A mono input feeds both channels, as the engine's mono path does.
      const int source = c < nIn ? c : 0;
      const T* in = (source < nIn && inputs && inputs[source]) ? inputs[source] : nullptr;
      frame[c] = in ? static_cast<double>(in[offset + i]) : 0.0;
    }
    const int readPos = (mBypassWritePos - delay + kBypassDelayCapacity) % kBypassDelayCapacity;
    for (int c = 0; c < kMaxChannels; ++c)
    {
      double* line = mBypassDelay.data() + c * kBypassDelayCapacity;
      line[mBypassWritePos] = frame[c];
      if (c < nOut && outputs && outputs[c])
        outputs[c][offset + i] = static_cast<T>(line[readPos]);
    }
    mBypassWritePos = (mBypassWritePos + 1) % kBypassDelayCapacity;
  }
}

} // namespace velquin
