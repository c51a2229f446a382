#include "presets/StateChunk.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "framework/core/IPluginBase.h"
#include "presets/IXMLParameters.h"

namespace velquin {
namespace {

constexpr int kFormatVersion = 1;
constexpr int kInnerVersion = 1;
// From offset 8 to the end of the inner version word: the smallest outer size a writer makes.
constexpr int kMinOuterSize = 20;

bool WordInside(const IByteChunk& chunk, int64_t position)
{
  return position >= 0 && position + 4 <= chunk.Size();
}

bool TagAt(const IByteChunk& chunk, int64_t position, const char (&tag)[5])
{
  return WordInside(chunk, position) && std::memcmp(chunk.GetData() + position, tag, 4) == 0;
}

int32_t WordAt(const IByteChunk& chunk, int64_t position)
{
  int32_t value = 0;
  chunk.GetInt32(value, static_cast<int>(position));
  return value;
}

void PadToEven(IByteChunk& chunk, int32_t size)
{
  if (size % 2 != 0)
    chunk.PutByte(0);
}

} // namespace

int BeginStateChunk(IByteChunk& chunk)
{
  const int start = chunk.Size();
  chunk.PutBytes("RIFF", 4);
  chunk.PutInt32(0); // outer size, stored by EndStateChunk
  chunk.PutInt32(kFormatVersion);
  chunk.PutBytes("QVCM", 4);
  chunk.PutBytes("QVCS", 4);
  chunk.PutInt32(0); // inner size, stored by EndStateChunk
  chunk.PutInt32(kInnerVersion);
  return start;
}

void EndStateChunk(IByteChunk& chunk, int start)
{
  const int32_t innerSize = chunk.Size() - (start + 24);
  chunk.SetInt32At(start + 20, innerSize);
  PadToEven(chunk, innerSize);
  const int32_t outerSize = chunk.Size() - (start + 8);
  chunk.SetInt32At(start + 4, outerSize);
  PadToEven(chunk, outerSize);
}

bool WriteStateChunk(const IPluginBase& plug, IByteChunk& chunk)
{
  const int start = BeginStateChunk(chunk);
  const bool wroteText = IXMLParameters::SerializeParams2XMLString(plug, chunk);
  EndStateChunk(chunk, start);
  return wroteText;
}

StateRead ReadStateChunk(IPluginBase& plug, const IByteChunk& chunk, int startPos, bool onlyListed,
                         const PresetParamRow* table)
{
  const int64_t s = startPos;
  if (chunk.Empty() || !TagAt(chunk, s, "RIFF"))
    return {startPos, false};
  if (!WordInside(chunk, s + 4) || !WordInside(chunk, s + 8))
    return {-1, false};
  if (WordAt(chunk, s + 8) != kFormatVersion || !TagAt(chunk, s + 12, "QVCM"))
    return {startPos + 12, false};
  if (!TagAt(chunk, s + 16, "QVCS"))
    return {startPos + 16, false};
  if (!WordInside(chunk, s + 20) || !WordInside(chunk, s + 24))
    return {-1, false};
  if (WordAt(chunk, s + 20) == 0 || WordAt(chunk, s + 24) != kInnerVersion)
    return {startPos + 28, false};

  // The caller goes on reading at the returned position (the bypass word of VST3, the next
  // slot of a VST2 bank), so a size that points back into the chunk's own header or past
  // what a position can hold must not come back as a position.
  const int32_t outerSize = WordAt(chunk, s + 4);
  const int64_t end = s + 8 + outerSize + (outerSize % 2 != 0 ? 1 : 0);
  if (outerSize < kMinOuterSize || end > std::numeric_limits<int32_t>::max())
    return {-1, false};

  const bool applied = IXMLParameters::UnSerializeXMLString2Params(plug, chunk, startPos + 28, onlyListed, table) > 0;
  return {static_cast<int>(end), applied};
}

} // namespace velquin
