#include "framework/vst3/Vst3ViewTimer.h"

namespace velquin {

// Linux hosts give time through their run loop only: a timer of our own would need a thread.
bool Vst3ViewTimer::Start(unsigned, std::function<void()>)
{
  return false;
}

void Vst3ViewTimer::Stop() {}

} // namespace velquin
