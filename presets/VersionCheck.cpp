#include "presets/VersionCheck.h"

#include <cstring>

namespace velquin {

std::string BuildVersionCheckAddress(const char* productName, const char* version)
{
  constexpr size_t kMaxProductName = 255;
  constexpr size_t kMaxAddress = 1024;
  constexpr const char* kSuffix = "nogpu";
  constexpr size_t kSuffixLength = 5;

  std::string product(productName ? productName : "");
  if (product.size() > kMaxProductName)
    product.resize(kMaxProductName);
  // Builds named with this ending share the product's page.
  if (product.size() >= kSuffixLength && product.compare(product.size() - kSuffixLength, kSuffixLength, kSuffix) == 0)
    product.resize(product.size() - kSuffixLength);

  std::string address = std::string(kMakerWebAddress) + "/productversioncheck?product=" + product +
                        "&version=" + (version ? version : "");
  if (address.size() > kMaxAddress)
    address.resize(kMaxAddress);
  return address;
}

} // namespace velquin
