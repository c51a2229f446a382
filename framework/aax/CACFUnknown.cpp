#include "framework/aax/CACFUnknown.h"

namespace velquin::aax {

namespace {
std::atomic<int32_t> gLiveObjects{0};
}

CACFUnknown::CACFUnknown()
{
  gLiveObjects.fetch_add(1, std::memory_order_relaxed);
}

CACFUnknown::~CACFUnknown()
{
  gLiveObjects.fetch_sub(1, std::memory_order_acq_rel);
}

uint32_t CACFUnknown::AddRef()
{
  return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t CACFUnknown::Release()
{
  // A release without a reference (a host's bookkeeping fault) must not destroy the object twice.
  uint32_t count = mRefCount.load(std::memory_order_relaxed);
  do
  {
    if (count == 0)
      return 0;
  } while (!mRefCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel, std::memory_order_relaxed));
  if (count == 1)
    delete this;
  return count - 1;
}

void* CACFUnknown::QueryInterface(const char* interfaceId)
{
  return nullptr;
}

int32_t CACFUnknown::LiveObjectCount()
{
  return gLiveObjects.load(std::memory_order_acquire);
}

} // namespace velquin::aax
