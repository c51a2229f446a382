#include "framework/vst3/Vst3Stream.h"

#include <algorithm>

#include "framework/core/IPluginBase.h"

namespace velquin::vst3 {

using namespace Steinberg;

bool ReadWholeStream(IBStream& stream, IByteChunk& chunk)
{
  chunk.Clear();
  uint8_t buffer[4096];
  for (;;)
  {
    int32 numRead = 0;
    if (stream.read(buffer, static_cast<int32>(sizeof(buffer)), &numRead) != kResultOk)
      return false;
    if (numRead <= 0)
      return true;
    numRead = std::min(numRead, static_cast<int32>(sizeof(buffer)));
    if (chunk.Size() > kMaxStateBytes - numRead)
      return false;
    chunk.PutBytes(buffer, numRead);
  }
}

bool WriteChunkToStream(IBStream& stream, const IByteChunk& chunk)
{
  int32 written = 0;
  if (chunk.Empty())
    return true;
  const tresult result = stream.write(const_cast<uint8_t*>(chunk.GetData()), chunk.Size(), &written);
  return result == kResultOk && written == chunk.Size();
}

bool WriteComponentState(const IPluginBase& plug, bool bypassed, IBStream& stream)
{
  IByteChunk chunk;
  const bool serialized = plug.SerializeState(chunk);
  chunk.PutInt32(bypassed ? 1 : 0);
  return WriteChunkToStream(stream, chunk) && serialized;
}

bool ReadComponentState(IPluginBase& plug, IBStream& stream, bool& bypassed)
{
  IByteChunk chunk;
  if (!ReadWholeStream(stream, chunk) || chunk.Empty())
    return false;
  const StateRead read = plug.UnserializeState(chunk, 0);
  if (!read.applied)
    return false;
  int32_t bypassValue = 0;
  if (chunk.GetInt32(bypassValue, read.end) < 0)
    return false;
  bypassed = bypassValue != 0;
  return true;
}

} // namespace velquin::vst3
