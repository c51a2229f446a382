#include "framework/platform/SharedIdleTimer.h"

namespace velquin::platform {

// Hosts drive the framework's idle tick here (run loop or idle calls): nothing to register with.
SharedIdleTimerClient::SharedIdleTimerClient(std::function<void()> tick) : mTick(std::move(tick)) {}

SharedIdleTimerClient::~SharedIdleTimerClient() = default;

const wchar_t* SharedIdleTimerWindowClass()
{
  return L"";
}

} // namespace velquin::platform
