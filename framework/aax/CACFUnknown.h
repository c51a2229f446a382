#pragma once

#include <atomic>
#include <cstdint>

#include "framework/aax/IACFUnknown.h"

namespace velquin::aax {

// The object base of everything the module hands to a host. The creator holds the first
// reference; the release of the last one deletes the object through its virtual destructor,
// so a derived class whose other bases come first is still destroyed from its own start.
//
// Every live object is counted module-wide, which is how ACFCanUnloadNow answers.
class CACFUnknown : public IACFUnknown
{
public:
  CACFUnknown();

  uint32_t AddRef() override;
  uint32_t Release() override;
  // Offers nothing by itself; derived classes add their interfaces.
  void* QueryInterface(const char* interfaceId) override;

  // Objects of this module alive right now.
  static int32_t LiveObjectCount();

protected:
  ~CACFUnknown() override;

private:
  std::atomic<uint32_t> mRefCount{1};
};

} // namespace velquin::aax
