#include "tools/host/AudioStream.h"

#include <algorithm>

namespace velquin::host {

int BufferSource::Read(float* const* channels, int maxFrames)
{
  const std::int64_t remaining = mBuffer.Frames() - mPosition;
  const int frames = int(std::clamp<std::int64_t>(remaining, 0, std::max(maxFrames, 0)));
  for (std::size_t c = 0; c < mBuffer.channels.size(); ++c)
    std::copy_n(mBuffer.channels[c].begin() + mPosition, frames, channels[c]);
  mPosition += frames;
  return frames;
}

BufferSink::BufferSink(AudioBuffer& buffer, int channels, double sampleRate)
  : mBuffer(buffer)
{
  mBuffer.sampleRate = sampleRate;
  mBuffer.channels.assign(std::max(channels, 0), {});
}

void BufferSink::Write(const float* const* channels, int frames)
{
  for (std::size_t c = 0; c < mBuffer.channels.size(); ++c)
    mBuffer.channels[c].insert(mBuffer.channels[c].end(), channels[c], channels[c] + frames);
}

} // namespace velquin::host
