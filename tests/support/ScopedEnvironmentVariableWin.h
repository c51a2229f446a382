#pragma once

// The C runtime's environment, which getenv reads in every module of the process.

#include <cstdlib>

namespace velquin::test {

inline void SetEnvironmentValue(const char* name, const char* value)
{
  _putenv_s(name, value);
}

inline void RemoveEnvironmentValue(const char* name)
{
  _putenv_s(name, ""); // an empty value removes the variable
}

} // namespace velquin::test
