#include "FuzzSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace velquin::fuzz {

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
