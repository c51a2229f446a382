#pragma once

#include <atomic>
#include <cstdint>

namespace velquin::aax {

// The object base of everything a host holds a reference to. The creator hands out the first
// reference; the release of the last one deletes the object through its virtual destructor,
// so a derived class whose other bases come first is still destroyed from its own start.
//
// Every live object is counted module-wide, which is how ACFCanUnloadNow answers.
class CACFUnknown
{
public:
  CACFUnknown();
  CACFUnknown(const CACFUnknown&) = delete;
  CACFUnknown& operator=(const CACFUnknown&) = delete;

  // Both return the new reference count. Any thread.
  virtual uint32_t AddRef();
  virtual uint32_t Release();

  // Another interface of the same object, or nullptr when the object does not offer it. The
  // pointer is borrowed: it adds no reference and is valid while the caller holds one.
  virtual void* QueryInterface(const char* interfaceId);

  // Objects of this module alive right now.
  static int32_t LiveObjectCount();

protected:
  // Only the last Release destroys an object.
  virtual ~CACFUnknown();

private:
  std::atomic<uint32_t> mRefCount{1};
};

} // namespace velquin::aax
