#include "tools/host/EventDescriptor.h"

namespace velquin::host {

// Windows plug-ins run on the system's message loop; no host there offers descriptors to watch.
bool DescriptorReadable(int)
{
  return false;
}

} // namespace velquin::host
