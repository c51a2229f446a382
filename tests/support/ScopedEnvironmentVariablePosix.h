#pragma once

#include <cstdlib>

namespace velquin::test {

inline void SetEnvironmentValue(const char* name, const char* value)
{
  ::setenv(name, value, 1);
}

inline void RemoveEnvironmentValue(const char* name)
{
  ::unsetenv(name);
}

} // namespace velquin::test
