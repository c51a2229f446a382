#pragma once

// The libsoxr calls the engine makes, as pointers, so that one test program can drive two copies
// of the library side by side: the one linked into the deliverables and a copy built without our
// patches.

#include <soxr.h>

namespace velquin::test {

struct SoxrFunctions
{
  decltype(&soxr_create) create;
  decltype(&soxr_process) process;
  decltype(&soxr_delete) destroy;
};

// The one entry point of the module that holds the unpatched copy.
inline constexpr const char* kUnpatchedSoxrEntry = "VelquinUnpatchedSoxr";
using UnpatchedSoxrEntry = const SoxrFunctions* (*)();

} // namespace velquin::test
