#include "framework/graphics/DesktopServices.h"

namespace velquin {

namespace {

class InertDesktopServices final : public DesktopServices
{
public:
  std::string PromptForFile(EFileAction, const std::string&, const std::string&) override { return {}; }
  bool HasNetworkConnection() override { return false; }
  bool OpenUrl(const std::string&) override { return false; }
};

} // namespace

std::shared_ptr<DesktopServices> MakeInertDesktopServices()
{
  return std::make_shared<InertDesktopServices>();
}

} // namespace velquin
