#include "framework/platform/CriticalSection.h"

#include <windows.h>

namespace velquin::platform {

static_assert(sizeof(CRITICAL_SECTION) <= CriticalSection::kStorageBytes);
static_assert(alignof(CRITICAL_SECTION) <= 8);

namespace {

CRITICAL_SECTION* Section(unsigned char* storage)
{
  return reinterpret_cast<CRITICAL_SECTION*>(storage);
}

} // namespace

CriticalSection::CriticalSection() { InitializeCriticalSection(Section(mStorage)); }
CriticalSection::~CriticalSection() { DeleteCriticalSection(Section(mStorage)); }
void CriticalSection::Enter() { EnterCriticalSection(Section(mStorage)); }
void CriticalSection::Leave() { LeaveCriticalSection(Section(mStorage)); }

} // namespace velquin::platform
