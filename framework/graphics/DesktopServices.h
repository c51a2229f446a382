#pragma once

#include <memory>
#include <string>

namespace velquin {

enum class EFileAction
{
  Open,
  Save,
};

// What the editor asks of the desktop outside its own window: a file dialog, the network state
// and the user's browser or file manager. Replaced by a fake in tests.
class DesktopServices
{
public:
  virtual ~DesktopServices() = default;

  // Modal. The chosen path, or empty when the user cancelled or no dialog can be shown.
  virtual std::string PromptForFile(EFileAction action, const std::string& folder, const std::string& extension) = 0;
  // The same, with the editor's window (the system's handle, or null) as the dialog's owner:
  // the dialog then stays in front of it and the window takes no input until it closes.
  virtual std::string PromptForFileOwnedBy(void* ownerWindow, EFileAction action, const std::string& folder,
                                           const std::string& extension)
  {
    return PromptForFile(action, folder, extension);
  }
  virtual bool HasNetworkConnection() = 0;
  // Hands the address to the desktop's opener; true when it was started.
  virtual bool OpenUrl(const std::string& url) = 0;
};

// The desktop of this system. Linux: the "zenity" file dialog when it is installed (otherwise
// every prompt answers as a cancel), "xdg-open" for addresses; programs are started directly
// with their arguments, never through a shell. Windows: the common file dialogs, the shell's
// "open" for addresses.
std::shared_ptr<DesktopServices> MakeSystemDesktopServices();

// Answers every prompt as a cancel and opens nothing: for contexts without a desktop.
std::shared_ptr<DesktopServices> MakeInertDesktopServices();

} // namespace velquin
