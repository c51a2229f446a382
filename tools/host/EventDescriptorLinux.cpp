#include "tools/host/EventDescriptor.h"

#include <poll.h>

namespace velquin::host {

bool DescriptorReadable(int fd)
{
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, 0) > 0;
}

} // namespace velquin::host
