/*
 * Wraps libsndfile to read any sound file it can open into separate channel arrays, and to write
 * 32-bit float WAV. Both directions convert between per-channel arrays and libsndfile's
 * interleaved frames through a scratch vector reused across calls. ReadWavFile feeds blocks of
 * 65536 frames into a BufferSink until Read returns 0, and WriteWavFile writes a whole AudioBuffer
 * in one call.
 */
#include "tools/host/WavFile.h"

#include "tools/host/HostedPlugin.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace velquin::host {

WavReader::WavReader(const std::string& path)
{
  SF_INFO info = {};
  mFile = sf_open(path.c_str(), SFM_READ, &info);
  if (!mFile)
    throw HostError("cannot read " + path + ": " + sf_strerror(nullptr));
  // The handle is closed here because the destructor does not run when the constructor throws.
  if (info.channels <= 0 || info.samplerate <= 0)
  {
    sf_close(mFile);
    throw HostError(path + " has no channels or no sample rate");
  }
  mChannels = info.channels;
  mSampleRate = info.samplerate;
  mFrames = info.frames;
}

WavReader::~WavReader()
{
  sf_close(mFile);
}

int WavReader::Read(float* const* channels, int maxFrames)
{
  if (maxFrames <= 0)
    return 0;
  // The scratch buffer holds one frame of all channels per sample index. It is kept between calls,
  // so its capacity only grows.
  mInterleaved.resize(std::size_t(maxFrames) * mChannels);
  const auto frames = int(sf_readf_float(mFile, mInterleaved.data(), maxFrames));
  for (int c = 0; c < mChannels; ++c)
    for (int i = 0; i < frames; ++i)
      channels[c][i] = mInterleaved[std::size_t(i) * mChannels + c];
  // Near the end of the file fewer frames than asked come back. At the end it is 0, which stops
  // the loop in ReadWavFile.
  return std::max(frames, 0);
}

WavWriter::WavWriter(const std::string& path, int channels, double sampleRate)
  : mChannels(channels)
{
  // The negated comparison also rejects a NaN rate.
  if (channels <= 0 || !(sampleRate > 0.0))
    throw HostError("cannot write " + path + " without channels or sample rate");
  SF_INFO info = {};
  info.channels = channels;
  // The rate is rounded to the nearest integer, so 44100.4 becomes 44100.
  info.samplerate = int(std::lround(sampleRate));
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  mFile = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!mFile)
    throw HostError("cannot write " + path + ": " + sf_strerror(nullptr));
  // Keep samples above full scale as they are: the test signal is meant to be that loud.
  sf_command(mFile, SFC_SET_CLIPPING, nullptr, SF_FALSE);
}

WavWriter::~WavWriter()
{
  sf_close(mFile);
}

void WavWriter::Write(const float* const* channels, int frames)
{
  if (frames <= 0)
    return;
  mInterleaved.resize(std::size_t(frames) * mChannels);
  for (int c = 0; c < mChannels; ++c)
    for (int i = 0; i < frames; ++i)
      mInterleaved[std::size_t(i) * mChannels + c] = channels[c][i];
  // A short write is treated as a failure.
  if (sf_writef_float(mFile, mInterleaved.data(), frames) != frames)
    throw HostError(std::string("writing the sound file failed: ") + sf_strerror(mFile));
}

AudioBuffer ReadWavFile(const std::string& path)
{
  WavReader reader(path);
  AudioBuffer buffer;
  BufferSink sink(buffer, reader.Channels(), reader.SampleRate());
  constexpr int kFramesPerRead = 1 << 16;
  std::vector<std::vector<float>> block(reader.Channels(), std::vector<float>(kFramesPerRead));
  std::vector<float*> pointers;
  for (auto& channel : block)
    pointers.push_back(channel.data());
  while (const int frames = reader.Read(pointers.data(), kFramesPerRead))
    sink.Write(pointers.data(), frames);
  return buffer;
}

void WriteWavFile(const std::string& path, const AudioBuffer& buffer)
{
  // A buffer with no channels makes the writer throw.
  WavWriter writer(path, int(buffer.channels.size()), buffer.sampleRate);
  std::vector<const float*> pointers;
  for (const auto& channel : buffer.channels)
    pointers.push_back(channel.data());
  // With zero frames Write returns at once, after the constructor has already opened the file for
  // writing.
  writer.Write(pointers.data(), int(buffer.Frames()));
}

} // namespace velquin::host
