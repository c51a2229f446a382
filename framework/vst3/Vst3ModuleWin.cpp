#include "framework/vst3/Vst3Module.h"

#include <filesystem>

#include "framework/platform/Module.h"

namespace velquin::vst3 {

std::string Vst3BinaryInBundle(const std::string& bundlePath)
{
  const std::filesystem::path bundle = std::filesystem::u8path(bundlePath);
  const std::u8string binary = (bundle / "Contents" / "x86_64-win" / bundle.filename()).u8string();
  return std::string(binary.begin(), binary.end());
}

bool HasVst3ModuleEntry(void* library)
{
  return platform::ModuleSymbol(library, "InitDll") != nullptr;
}

bool CallVst3ModuleEntry(void* library)
{
  using EntryFunction = bool (*)();
  auto entry = reinterpret_cast<EntryFunction>(platform::ModuleSymbol(library, "InitDll"));
  return !entry || entry();
}

void CallVst3ModuleExit(void* library)
{
  using ExitFunction = bool (*)();
  if (auto exit = reinterpret_cast<ExitFunction>(platform::ModuleSymbol(library, "ExitDll")))
    exit();
}

} // namespace velquin::vst3
