#include "framework/platform/Network.h"

#include <windows.h>
#include <wininet.h>

namespace velquin::platform {

bool HasNetworkConnection()
{
  DWORD flags = 0;
  return InternetGetConnectedState(&flags, 0) != FALSE;
}

} // namespace velquin::platform
