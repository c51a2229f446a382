#include "framework/vst3/Vst3Module.h"

#include <filesystem>

#include "framework/platform/Module.h"

namespace velquin::vst3 {

std::string Vst3BinaryInBundle(const std::string& bundlePath)
{
  const std::filesystem::path bundle(bundlePath);
  return (bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so")).string();
}

bool HasVst3ModuleEntry(void* library)
{
  return platform::ModuleSymbol(library, "ModuleEntry") != nullptr;
}

bool CallVst3ModuleEntry(void* library)
{
  using EntryFunction = bool (*)(void*);
  auto entry = reinterpret_cast<EntryFunction>(platform::ModuleSymbol(library, "ModuleEntry"));
  return !entry || entry(library);
}

void CallVst3ModuleExit(void* library)
{
  using ExitFunction = bool (*)();
  if (auto exit = reinterpret_cast<ExitFunction>(platform::ModuleSymbol(library, "ModuleExit")))
    exit();
}

} // namespace velquin::vst3
