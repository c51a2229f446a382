#include "framework/graphics/DesktopServices.h"

#include "framework/platform/Network.h"
#include "framework/platform/Process.h"

#include <algorithm>
#include <cctype>

namespace velquin {

namespace {

class SystemDesktopServices final : public DesktopServices
{
public:
  std::string PromptForFile(EFileAction action, const std::string& folder, const std::string& extension) override
  {
    const std::string zenity = platform::FindProgram("zenity");
    if (zenity.empty())
      return {};
    std::vector<std::string> argv{zenity, "--file-selection"};
    if (action == EFileAction::Save)
    {
      argv.emplace_back("--save");
      argv.emplace_back("--confirm-overwrite");
    }
    if (!folder.empty())
      argv.push_back("--filename=" + folder + (folder.back() == '/' ? "" : "/"));
    // The filter is a pattern language of its own: only plain extensions go into it.
    const bool plainExtension = !extension.empty() && std::all_of(extension.begin(), extension.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) != 0;
    });
    if (plainExtension)
      argv.push_back("--file-filter=*." + extension + " | *." + extension);

    const platform::ProgramResult result = platform::RunProgram(argv);
    if (!result.started || result.exitCode != 0)
      return {};
    std::string path = result.output;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
      path.pop_back();
    // One absolute path or nothing: anything else is not a usable answer.
    if (path.empty() || path[0] != '/' || path.find('\n') != std::string::npos)
      return {};
    return path;
  }

  bool HasNetworkConnection() override { return platform::HasNetworkConnection(); }

  bool OpenUrl(const std::string& url) override
  {
    const std::string opener = platform::FindProgram("xdg-open");
    return !opener.empty() && platform::StartProgram({opener, url});
  }
};

} // namespace

std::shared_ptr<DesktopServices> MakeSystemDesktopServices()
{
  return std::make_shared<SystemDesktopServices>();
}

} // namespace velquin
