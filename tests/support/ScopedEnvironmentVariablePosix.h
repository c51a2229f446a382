#pragma once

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
    ::setenv(name, value, 1);
  }

  ~ScopedEnvironmentVariable()
  {
    if (mOld)
      ::setenv(mName.c_str(), mOld->c_str(), 1);
    else
      ::unsetenv(mName.c_str());
  }

  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
  std::string mName;
  std::optional<std::string> mOld;
};

} // namespace velquin::test
