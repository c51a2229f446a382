#pragma once

#include <cstring>

#include "framework/core/IByteChunk.h"

namespace velquin {

// A preset slot (and the plug-in's own preset records, which share the type): a used flag, a
// name of at most 255 bytes plus terminator, and the state chunk.
struct IPreset
{
  static constexpr int kMaxNameLen = 256;

  bool mInitialized = false;
  char mName[kMaxNameLen] = "empty";
  IByteChunk mChunk;

  // Copies at most 255 bytes; the rest of the name is zero-filled so it always ends.
  void SetName(const char* name)
  {
    std::memset(mName, 0, sizeof(mName));
    if (name)
      std::strncpy(mName, name, kMaxNameLen - 1);
  }
};

} // namespace velquin
