#pragma once

#include "framework/core/IByteChunk.h"
#include "pluginterfaces/base/ibstream.h"

namespace velquin {
class IPluginBase;
}

namespace velquin::vst3 {

// Reads everything from the stream's current position to its end. False when the stream fails
// or holds more than kMaxStateBytes (IPluginBase.h), the limit of every format.
bool ReadWholeStream(Steinberg::IBStream& stream, IByteChunk& chunk);

// Writes all bytes of the chunk; false when the stream takes fewer.
bool WriteChunkToStream(Steinberg::IBStream& stream, const IByteChunk& chunk);

// The component state: the plug-in's state chunk followed by the bypass value as a 32-bit
// little-endian word (0 or 1). False when the plug-in could not produce its state or the stream
// did not take all of it.
bool WriteComponentState(const IPluginBase& plug, bool bypassed, Steinberg::IBStream& stream);

// Restores the plug-in's state chunk from the stream and finds the bypass value right after it,
// at the position the chunk reader returns. False, with `bypassed` untouched, when the state was
// not applied (nothing changed) or no bypass value follows it (the state stays applied).
bool ReadComponentState(IPluginBase& plug, Steinberg::IBStream& stream, bool& bypassed);

} // namespace velquin::vst3
