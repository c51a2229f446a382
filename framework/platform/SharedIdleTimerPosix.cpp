#include "framework/platform/SharedIdleTimer.h"

namespace velquin::platform {

// Hosts drive the framework's idle tick here (run loop or idle calls): nothing to register with.
struct SharedIdleTimerClient::Entry
{
};

SharedIdleTimerClient::SharedIdleTimerClient(std::function<void()>) {}

SharedIdleTimerClient::~SharedIdleTimerClient() = default;

bool SharedIdleTimerClient::Driven() const
{
  return false;
}

const wchar_t* SharedIdleTimerWindowClass()
{
  return L"";
}

} // namespace velquin::platform
