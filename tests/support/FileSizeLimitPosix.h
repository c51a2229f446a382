#pragma once

#include <csignal>
#include <sys/resource.h>

namespace velquin::test {

// Writes beyond `bytes` fail (instead of raising SIGXFSZ) while this object lives.
class ScopedFileSizeLimit
{
public:
  explicit ScopedFileSizeLimit(rlim_t bytes)
  {
    mActive = ::getrlimit(RLIMIT_FSIZE, &mOld) == 0;
    if (!mActive)
      return;
    mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = mOld;
    limited.rlim_cur = bytes;
    mActive = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~ScopedFileSizeLimit()
  {
    ::setrlimit(RLIMIT_FSIZE, &mOld);
    std::signal(SIGXFSZ, mOldHandler);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

  bool Active() const { return mActive; }

private:
  rlimit mOld{};
  void (*mOldHandler)(int) = SIG_DFL;
  bool mActive = false;
};

} // namespace velquin::test
