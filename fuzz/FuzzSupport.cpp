#include "FuzzSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace velquin::fuzz {

const std::string& FuzzHome()
{
  // Never destroyed: the exit handler that removes the folder runs after static destructors.
  static const std::string& home = *new std::string([] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/velquin-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data()))
    {
      std::perror("mkdtemp");
      std::abort();
    }
    ::setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(FuzzHome(), ignored);
    });
    return pattern;
  }());
  return home;
}

Velquin& FuzzPlug()
{
  FuzzHome();
  static const std::unique_ptr<Velquin> plug = std::make_unique<Velquin>(InstanceInfo{kAPIVST2, nullptr});
  return *plug;
}

void CheckParamsInRange(const Velquin& plug)
{
  for (int i = 0; i < plug.NParams(); ++i)
  {
    const IParam* param = plug.GetParam(i);
    const double value = param->Value();
    if (std::isnan(value) || value < param->GetMin() || value > param->GetMax())
    {
      std::fprintf(stderr, "parameter %d out of range: %f\n", i, value);
      std::abort();
    }
  }
}

} // namespace velquin::fuzz
