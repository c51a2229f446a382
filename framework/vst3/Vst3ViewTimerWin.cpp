#include "framework/vst3/Vst3ViewTimer.h"

#include <windows.h>

#include <map>
#include <utility>

namespace velquin {

struct Vst3ViewTimerAccess
{
  // Thread timers carry no pointer of ours: their ids lead back to the timers. UI thread only.
  static std::map<UINT_PTR, Vst3ViewTimer*>& Timers()
  {
    static std::map<UINT_PTR, Vst3ViewTimer*> timers;
    return timers;
  }

  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD)
  {
    const auto found = Timers().find(id);
    if (found == Timers().end())
      return;
    // The callback may stop (or destroy) its own timer.
    const std::function<void()> callback = found->second->mCallback;
    if (callback)
      callback();
  }
};

bool Vst3ViewTimer::Start(unsigned milliseconds, std::function<void()> callback)
{
  Stop();
  const UINT_PTR id = SetTimer(nullptr, 0, milliseconds, &Vst3ViewTimerAccess::OnTimer);
  if (id == 0)
    return false;
  mId = id;
  mCallback = std::move(callback);
  Vst3ViewTimerAccess::Timers()[id] = this;
  return true;
}

void Vst3ViewTimer::Stop()
{
  if (mId == 0)
    return;
  KillTimer(nullptr, static_cast<UINT_PTR>(mId));
  Vst3ViewTimerAccess::Timers().erase(static_cast<UINT_PTR>(mId));
  mId = 0;
  mCallback = nullptr;
}

} // namespace velquin
