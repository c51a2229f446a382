// A module for the tests only: the copy of libsoxr built from Debian's source without our
// patches, linked in statically with its symbols kept inside, so that it can sit in one process
// beside the patched copy that the test program links. It hands out its entry points.

#include "tests/third-party/soxr/SoxrFunctions.h"

extern "C" __attribute__((visibility("default"))) const velquin::test::SoxrFunctions* VelquinUnpatchedSoxr()
{
  static const velquin::test::SoxrFunctions functions{&soxr_create, &soxr_process, &soxr_delete};
  return &functions;
}
