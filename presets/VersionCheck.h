#pragma once

#include <string>

namespace velquin {

// The maker's web site; every page the plug-in opens lives under it.
inline constexpr const char* kMakerWebAddress = "https://www.corvanthe.example";

// The version-check page: the maker's site, "/productversioncheck?product=<product>&version=<version>".
// A product name ending in "nogpu" loses that ending; the text is at most 1024 characters.
std::string BuildVersionCheckAddress(const char* productName, const char* version);

} // namespace velquin
