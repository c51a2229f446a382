#pragma once

// Where the offline host reads audio from and writes it to: files when run from the command
// line, memory in tests. Samples travel as 32-bit floats, one array per channel.

#include <cstdint>
#include <vector>

namespace velquin::host {

class AudioSource
{
public:
  virtual ~AudioSource() = default;
  virtual int Channels() const = 0;
  virtual double SampleRate() const = 0;
  // Fills up to maxFrames frames of every channel; returns the frames read, 0 at the end.
  virtual int Read(float* const* channels, int maxFrames) = 0;
};

class AudioSink
{
public:
  virtual ~AudioSink() = default;
  virtual int Channels() const = 0;
  virtual void Write(const float* const* channels, int frames) = 0;
};

// A whole signal in memory.
struct AudioBuffer
{
  double sampleRate = 48000.0;
  std::vector<std::vector<float>> channels;

  std::int64_t Frames() const { return channels.empty() ? 0 : std::int64_t(channels.front().size()); }
};

class BufferSource final : public AudioSource
{
public:
  explicit BufferSource(const AudioBuffer& buffer) : mBuffer(buffer) {}
  int Channels() const override { return int(mBuffer.channels.size()); }
  double SampleRate() const override { return mBuffer.sampleRate; }
  int Read(float* const* channels, int maxFrames) override;

private:
  const AudioBuffer& mBuffer;
  std::int64_t mPosition = 0;
};

// Appends to a buffer that it sizes to the channel count given.
class BufferSink final : public AudioSink
{
public:
  BufferSink(AudioBuffer& buffer, int channels, double sampleRate);
  int Channels() const override { return int(mBuffer.channels.size()); }
  void Write(const float* const* channels, int frames) override;

private:
  AudioBuffer& mBuffer;
};

} // namespace velquin::host
