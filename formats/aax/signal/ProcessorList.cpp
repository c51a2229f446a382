#include "formats/aax/signal/ProcessorList.h"

#include <iterator>
#include <new>

namespace velquin::aax {

void DeleteProcessor(ChainProcessor* processor) noexcept
{
  delete processor;
}

ProcessorList::~ProcessorList()
{
  Clear();
}

void ProcessorList::Append(ChainProcessor* processor)
{
  mNodes.push_back(processor);
  mCursor = std::prev(mNodes.end());
  mCursorIndex = GetCount() - 1;
}

ChainProcessor* ProcessorList::GetProcessor(int index) noexcept
{
  if (mNodes.empty())
    return nullptr;
  if (mCursorIndex < 0)
  {
    mCursor = mNodes.begin();
    mCursorIndex = 0;
  }
  const auto last = std::prev(mNodes.end());
  for (int distance = index - mCursorIndex; distance > 0 && mCursor != last; --distance)
  {
    ++mCursor;
    ++mCursorIndex;
  }
  for (int distance = mCursorIndex - index; distance > 0 && mCursor != mNodes.begin(); --distance)
  {
    --mCursor;
    --mCursorIndex;
  }
  return *mCursor;
}

void ProcessorList::Clear() noexcept
{
  for (ChainProcessor* processor : mNodes)
  {
    if (processor == nullptr)
      continue;
    switch (mOwnership)
    {
    case ProcessorOwnership::kFreeMemoryOnly:
      // The memory block starts at the most derived object, not necessarily at this base.
      ::operator delete(dynamic_cast<void*>(processor));
      break;
    case ProcessorOwnership::kDispose:
      if (mDisposal != nullptr)
        mDisposal(processor);
      break;
    default:
      break;
    }
  }
  mNodes.clear();
  mCursor = mNodes.end();
  mCursorIndex = -1;
}

} // namespace velquin::aax
