#pragma once

// Sound files through libsndfile: any format it reads in, 32-bit float WAV out (so that
// levels above full scale survive).

#include "tools/host/AudioStream.h"

#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace velquin::host {

class WavReader final : public AudioSource
{
public:
  explicit WavReader(const std::string& path); // throws HostError
  ~WavReader() override;
  WavReader(const WavReader&) = delete;
  WavReader& operator=(const WavReader&) = delete;

  int Channels() const override { return mChannels; }
  double SampleRate() const override { return mSampleRate; }
  std::int64_t Frames() const { return mFrames; }
  int Read(float* const* channels, int maxFrames) override;

private:
  SNDFILE* mFile = nullptr;
  int mChannels = 0;
  double mSampleRate = 0.0;
  std::int64_t mFrames = 0;
  std::vector<float> mInterleaved;
};

class WavWriter final : public AudioSink
{
public:
  WavWriter(const std::string& path, int channels, double sampleRate); // throws HostError
  ~WavWriter() override;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  int Channels() const override { return mChannels; }
  void Write(const float* const* channels, int frames) override; // throws HostError

private:
  SNDFILE* mFile = nullptr;
  int mChannels = 0;
  std::vector<float> mInterleaved;
};

AudioBuffer ReadWavFile(const std::string& path);
void WriteWavFile(const std::string& path, const AudioBuffer& buffer);

} // namespace velquin::host
