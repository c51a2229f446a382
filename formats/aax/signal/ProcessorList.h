#pragma once

#include "formats/aax/signal/ChainProcessor.h"

#include <list>

namespace velquin::aax {

// What clearing a ProcessorList does with the processors it holds.
enum class ProcessorOwnership : int
{
  kLeaveAlone = 0,     // any value other than the two below behaves like this
  kFreeMemoryOnly = 1, // release the memory without running the destructor
  kDispose = 2,        // hand each processor to the disposal function
};

using ProcessorDisposal = void (*)(ChainProcessor*);

// Deletes the processor through its virtual destructor; nothing for null.
void DeleteProcessor(ChainProcessor* processor) noexcept;

// Ordered processors in a doubly linked list with a cursor: a remembered node and its index,
// so that walking the list up or down by index costs one step per call.
// A new list disposes of its processors by DeleteProcessor.
class ProcessorList
{
public:
  ProcessorList() = default;
  ~ProcessorList();
  ProcessorList(const ProcessorList&) = delete;
  ProcessorList& operator=(const ProcessorList&) = delete;

  // Adds at the end and puts the cursor on the new node. Allocates.
  void Append(ChainProcessor* processor);
  int GetCount() const noexcept { return static_cast<int>(mNodes.size()); }
  // Moves the cursor toward index, stopping at either end, and returns the processor there;
  // null for an empty list.
  ChainProcessor* GetProcessor(int index) noexcept;
  // -1 when the list is empty.
  int GetCursorIndex() const noexcept { return mCursorIndex; }

  void SetOwnership(ProcessorOwnership ownership) noexcept { mOwnership = ownership; }
  ProcessorOwnership GetOwnership() const noexcept { return mOwnership; }
  void SetDisposal(ProcessorDisposal disposal) noexcept { mDisposal = disposal; }

  // Deals with every processor as the ownership says, from first to last, and empties
  // the list.
  void Clear() noexcept;

private:
  std::list<ChainProcessor*> mNodes;
  std::list<ChainProcessor*>::iterator mCursor = mNodes.end();
  int mCursorIndex = -1;
  ProcessorOwnership mOwnership = ProcessorOwnership::kDispose;
  ProcessorDisposal mDisposal = &DeleteProcessor;
};

} // namespace velquin::aax
