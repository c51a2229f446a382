// The bitmaps and fonts packed into the binary. They live in read-only data of the module
// itself, so every deliverable carries them and nothing is read from disk at run time.
//
// Names: a bitmap requested as "Knob_big.png" is packed at twice its point size as
// "KNOB_BIG@2X.PNG" (type "PNG"); fonts are type "TTF": "ROBOTO-REGULAR.TTF",
// "VERDANA.TTF" and "VERDANAB.TTF". Look-ups ignore ASCII case, as resource names do on
// the platform the names come from.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace velquin {

// The bytes of a packed resource; an empty span when there is none of that type and name.
// Thread-safe; the bytes stay valid for the life of the process.
std::span<const unsigned char> FindResource(std::string_view type, std::string_view packedName);

// Packed names of every resource of `type`, in packing order.
std::vector<std::string_view> ResourceNames(std::string_view type);

} // namespace velquin
