#pragma once

// Sets an environment variable of the test process for the life of the object, then restores
// what was there (or its absence).

#if defined(_WIN32)
#include "tests/support/ScopedEnvironmentVariableWin.h"
#else
#include "tests/support/ScopedEnvironmentVariablePosix.h"
#endif

#include <cstdlib>
#include <optional>
#include <string>

namespace velquin::test {

class ScopedEnvironmentVariable
{
public:
  ScopedEnvironmentVariable(const char* name, const char* value) : mName(name)
  {
    if (const char* old = std::getenv(name))
      mOld = old;
    SetEnvironmentValue(name, value);
  }

  ~ScopedEnvironmentVariable()
  {
    if (mOld)
      SetEnvironmentValue(mName.c_str(), mOld->c_str());
    else
      RemoveEnvironmentValue(mName.c_str());
  }

  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
  std::string mName;
  std::optional<std::string> mOld;
};

} // namespace velquin::test
