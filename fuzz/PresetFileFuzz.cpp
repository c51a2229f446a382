// Preset files: users swap them, edit them by hand, and disks hand back anything.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzSupport.h"

using namespace velquin;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::FuzzPlug();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Velquin& plug = fuzz::FuzzPlug();
  static const std::string path = fuzz::FuzzHome() + "/input.qvs";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  std::string name;
  const bool accepted = plug._LoadPresetXML(plug, path, name, false, true);
  // Loading applies a file only once all of it has passed: one refused changes nothing.
  for (bool startUp : {true, false})
  {
    const fuzz::Settings before = fuzz::SettingsOf(plug);
    if (plug._LoadPresetXML(plug, path, name, startUp, false) != accepted)
    {
      std::fprintf(stderr, "check %d but load %d\n", accepted, !accepted);
      std::abort();
    }
    if (!accepted)
      fuzz::CheckUnchanged(plug, before, "the preset-file loader");
    fuzz::CheckParamsInRange(plug);
  }

  std::vector<double> values(static_cast<size_t>(plug.NParams()), 0.0);
  std::string ansiName;
  const bool arrayAccepted = plug.LoadPresetXML2ParamArray(plug, path, values.data(), ansiName, false);
  // Checking and reading must agree on what a valid file is.
  if (accepted != arrayAccepted)
  {
    std::fprintf(stderr, "check %d but array read %d\n", accepted, arrayAccepted);
    std::abort();
  }
  if (accepted)
  {
    IPreset record;
    LoadPresetFileIntoRecord(plug, plug, &record, path, false);
    plug.ApplyPresetRecord(record, true);
    fuzz::CheckParamsInRange(plug);
  }
  return 0;
}
