#pragma once

namespace velquin::platform {

// True when a network interface other than loopback is up and has an address: the system's
// notion of being connected.
bool HasNetworkConnection();

} // namespace velquin::platform
