#pragma once

#include <string>

namespace velquin {

class IPlugInstance;

// The display name of a host id of the host table; "Unknown" for 0 (a host the table does not
// know), -1 (not identified yet) and any id outside the table.
void HostDisplayName(int hostId, std::string& name);

// The About text of an instance, 17 lines each ended by "\n": maker, product, version, build date
// and time, format, host, channels, plug-in delay, sample rate, block size and the trademarks.
std::string BuildAboutText(const IPlugInstance& plug);

} // namespace velquin
