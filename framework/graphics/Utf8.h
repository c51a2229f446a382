#pragma once

#include <string>
#include <string_view>

namespace velquin {

// Malformed sequences decode to U+FFFD, one per offending byte, so hostile text can never
// make a caller read past the end.
std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view text);

} // namespace velquin
