#pragma once

#include <cstdint>
#include <functional>

namespace velquin {

// A repeating timer on the UI thread for a view whose host offers no run loop, as hosts on
// Windows do: the host's message loop runs it. Where a host's run loop is the only way to get
// time (Linux), Start fails and the view waits for the host's. Start, Stop and the destructor
// on the thread that started it.
class Vst3ViewTimer
{
public:
  Vst3ViewTimer() = default;
  ~Vst3ViewTimer() { Stop(); }
  Vst3ViewTimer(const Vst3ViewTimer&) = delete;
  Vst3ViewTimer& operator=(const Vst3ViewTimer&) = delete;

  // False when this system offers no such timer or it cannot be made; a running timer is
  // replaced.
  bool Start(unsigned milliseconds, std::function<void()> callback);
  void Stop();
  bool Running() const { return mId != 0; }

private:
  std::uintptr_t mId = 0;
  std::function<void()> mCallback;

  friend struct Vst3ViewTimerAccess;
};

} // namespace velquin
