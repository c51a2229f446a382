#pragma once

#include "framework/core/IByteChunk.h"
#include "framework/core/IPluginBase.h"
#include "presets/PresetParamTable.h"

namespace velquin {


// The plug-in's state as hosts keep it in their projects, and as every preset record holds it:
//
//   offset  size  content
//        0     4  "RIFF"
//        4     4  outer size: bytes from offset 8 to the end, inner padding included
//        8     4  format version 1
//       12     4  "QVCM"
//       16     4  "QVCS"
//       20     4  inner size: bytes from offset 24 to the last text byte
//       24     4  inner version 1
//       28     4  text length n
//       32     n  the parameter XML
//   32 + n   0/1  padding byte 0 when the inner size is odd
//
// Words are little-endian; offsets count from where the chunk starts, which need not be the
// start of the buffer (VST2 puts its own 8-byte header in front).

// Appends the seven header words of a chunk starting at the buffer's end; returns that start.
int BeginStateChunk(IByteChunk& chunk);
// Stores both sizes of the chunk that starts at `start` and pads each to an even count.
void EndStateChunk(IByteChunk& chunk, int start);

// Appends a chunk with the current parameter values. False when no text could be made (the
// header words are written all the same).
bool WriteStateChunk(const IPluginBase& plug, IByteChunk& chunk);

// Checks the header at `startPos` and applies the parameter XML (only the parameters of `table`
// when `onlyListed`); `applied` says whether the XML was accepted. The end is the position after
// the chunk, padding included, whether or not the XML was accepted; when a header check fails, the
// position where reading stopped:
//   startPos      empty buffer, or no "RIFF" there
//   -1            the buffer ends inside the outer size, a version word or the inner size,
//                 or the outer size cannot be the size of a chunk
//   startPos + 12 format version other than 1, or no "QVCM"
//   startPos + 16 no "QVCS"
//   startPos + 28 inner size 0 or inner version other than 1
StateRead ReadStateChunk(IPluginBase& plug, const IByteChunk& chunk, int startPos, bool onlyListed,
                         const PresetParamRow* table);

} // namespace velquin
