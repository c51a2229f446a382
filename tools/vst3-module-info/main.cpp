// velquin-vst3-module-info <bundle> <output file>: loads the VST3 bundle's module through its
// entry points, as a host does, and writes the module description that its factory reports
// (framework/vst3/Vst3ModuleInfo.h). Run by the build on each newly built bundle.

#include "framework/platform/Module.h"
#include "framework/vst3/Vst3Module.h"
#include "framework/vst3/Vst3ModuleInfo.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

int Fail(const std::string& message)
{
  std::fprintf(stderr, "velquin-vst3-module-info: %s\n", message.c_str());
  return 1;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: velquin-vst3-module-info <bundle.vst3> <moduleinfo.json>\n");
    return 2;
  }
  const std::filesystem::path bundle = argv[1];
  const std::string output = argv[2];

  const std::string binary = velquin::vst3::Vst3BinaryInBundle(bundle.string());
  velquin::platform::LoadedModule module = velquin::platform::OpenModule(binary);
  if (!module.handle)
    return Fail("cannot load " + binary + ": " + module.error);
  using FactoryFunction = Steinberg::IPluginFactory* (*)();
  auto getFactory = reinterpret_cast<FactoryFunction>(velquin::platform::ModuleSymbol(module.handle, "GetPluginFactory"));
  if (!getFactory || !velquin::vst3::CallVst3ModuleEntry(module.handle))
  {
    velquin::platform::CloseModule(module.handle);
    return Fail(binary + ": no GetPluginFactory, or its module entry failed");
  }

  int status = 0;
  if (Steinberg::IPluginFactory* factory = getFactory())
  {
    const std::string description = velquin::vst3::ModuleInfoJson(*factory, bundle.stem().string());
    factory->release();
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << description;
    if (!out.flush())
      status = Fail("cannot write " + output);
  }
  else
  {
    status = Fail(binary + ": the module made no factory");
  }
  velquin::vst3::CallVst3ModuleExit(module.handle);
  velquin::platform::CloseModule(module.handle);
  return status;
}
