// Host state from a project file: any bytes at all may arrive.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "presets/StateChunk.h"

using namespace velquin;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::FuzzPlug();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Velquin& plug = fuzz::FuzzPlug();
  IByteChunk chunk;
  chunk.PutBytes(data, static_cast<int>(size));

  // Read as a host restore (from 0), after the VST2 header (from 8) and as a menu preset.
  for (int start : {0, 8})
  {
    for (bool onlyListed : {false, true})
    {
      const fuzz::Settings before = fuzz::SettingsOf(plug);
      const StateRead read = ReadStateChunk(plug, chunk, start, onlyListed, PresetParamTable);
      if (!read.applied)
        fuzz::CheckUnchanged(plug, before, "the state reader");
      const int end = read.end;
      // Callers go on reading at the result: it must never point back before the start.
      if (end != -1 && end < start)
      {
        std::fprintf(stderr, "reader returned %d for start %d\n", end, start);
        std::abort();
      }
      fuzz::CheckParamsInRange(plug);
    }
  }
  return 0;
}
