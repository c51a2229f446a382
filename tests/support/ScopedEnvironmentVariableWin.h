#pragma once

// The C runtime's environment, which getenv reads in every module of the process.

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
    _putenv_s(name, value);
  }

  ~ScopedEnvironmentVariable()
  {
    // An empty value removes the variable.
    _putenv_s(mName.c_str(), mOld ? mOld->c_str() : "");
  }

  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
  std::string mName;
  std::optional<std::string> mOld;
};

} // namespace velquin::test
