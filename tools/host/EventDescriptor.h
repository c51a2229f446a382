#pragma once

namespace velquin::host {

// True when a descriptor that a plug-in registered with the host's run loop has input waiting.
bool DescriptorReadable(int fd);

} // namespace velquin::host
