#pragma once

#include <cstdint>

namespace velquin::aax {

// What a host holds of every object the module hands out: a reference count and a way to the
// object's other interfaces. Header-only on purpose, so that a host compiled apart from the
// module sees the same interface without linking anything of ours.
class IACFUnknown
{
public:
  // Both return the new reference count. Any thread.
  virtual uint32_t AddRef() = 0;
  // The release of the last reference destroys the object.
  virtual uint32_t Release() = 0;
  // Another interface of the same object, or nullptr when the object does not offer it. The
  // pointer is borrowed: it adds no reference and is valid while the caller holds one.
  virtual void* QueryInterface(const char* interfaceId) = 0;

protected:
  IACFUnknown() = default;
  IACFUnknown(const IACFUnknown&) = delete;
  IACFUnknown& operator=(const IACFUnknown&) = delete;
  // Objects are destroyed by their last release, never by a host's delete.
  virtual ~IACFUnknown() = default;
};

} // namespace velquin::aax
