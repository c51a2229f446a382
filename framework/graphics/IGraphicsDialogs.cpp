// Text entry, popup menus, message boxes, file prompts and addresses.
#include "framework/graphics/IGraphics.h"

#include "framework/graphics/IPopupMenu.h"
#include "framework/graphics/ITextEntryControl.h"

#include <algorithm>
#include <cctype>

namespace velquin {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
  return text.size() >= suffix.size() && StartsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// True when `chosen` is `menu` or one of its submenus, at any depth.
bool BelongsTo(const IPopupMenu& menu, const IPopupMenu* chosen)
{
  if (&menu == chosen)
    return true;
  for (int i = 0; i < menu.NItems(); ++i)
    if (const IPopupMenu* sub = menu.GetItem(i)->GetSubmenu(); sub && BelongsTo(*sub, chosen))
      return true;
  return false;
}

} // namespace

void IGraphics::PromptUserInput(IControl& control, const IRECT& bounds, int valIdx)
{
  const IParam* param = control.GetParam(valIdx);
  if (!param || bounds.Empty())
    return;
  if (!mTextEntry)
    AttachTextEntryControl();
  if (mTextEntry->IsEditing())
    mTextEntry->End(false);
  HideTooltip();
  mTextEntryTarget = &control;
  mTextEntryValIdx = valIdx;
  mTextEntry->Begin(bounds, control.GetText(), param->GetDisplay(), control.GetTextEntryLength());
}

void IGraphics::EndTextEntry(bool commit, const std::string& text)
{
  IControl* target = mTextEntryTarget;
  mTextEntryTarget = nullptr;
  if (!commit || !target)
    return;
  const IParam* param = target->GetParam(mTextEntryValIdx);
  double value = 0.0;
  // Text that is neither a number nor a display text changes nothing.
  if (!param || !param->StringToValue(text.c_str(), value))
    return;
  target->SetValueFromUserInput(param->ToNormalized(value), mTextEntryValIdx);
}

void IGraphics::CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx)
{
  HideTooltip();
  menu.ResetChoice();
  IPopupMenu* chosen = nullptr;
  {
    const ModalLoopScope loop(*this);
    const bool outerMenu = mShowingPopupMenu;
    mShowingPopupMenu = true;
    chosen = PlatformShowPopupMenu(menu, bounds);
    mShowingPopupMenu = outerMenu;
  }
  // Only a real choice inside this menu reaches the control, and none once the editor was closed
  // meanwhile: the plug-in may be gone.
  if (chosen && (IsDetached() || !BelongsTo(menu, chosen) || !chosen->GetChosenItem() ||
                 !chosen->GetChosenItem()->GetIsChoosable()))
    chosen = nullptr;
  control.OnPopupMenuSelection(chosen, valIdx);
}

void IGraphics::ShowMessageBox(const char* text, const char* caption)
{
  const EntryScope entry(*this);
  ReleaseMouseCapture();
  HideTooltip();
  const ModalLoopScope loop(*this);
  PlatformShowMessageBox(text ? text : "", caption ? caption : "");
}

void IGraphics::PromptForFile(std::string& path, EFileAction action, const std::string& folder,
                              const std::string& extension)
{
  ReleaseMouseCapture();
  HideTooltip();
  std::string chosen;
  {
    const ModalLoopScope loop(*this);
    if (mDesktop)
      chosen = mDesktop->PromptForFileOwnedBy(PlatformDialogOwner(), action, folder, extension);
  }
  // An answer that arrives after the editor was closed is not acted on: a preset is then saved
  // or loaded not at all, never halfway.
  path = IsDetached() ? std::string() : std::move(chosen);
  if (action == EFileAction::Save && !path.empty() && !extension.empty() && !EndsWithNoCase(path, "." + extension))
    path += "." + extension;
}

bool IGraphics::OpenURL(const char* url)
{
  // The shell may pump messages while it starts the opener.
  const EntryScope entry(*this);
  if (!url || !mDesktop)
    return false;
  const std::string_view address(url);
  // Only web and file addresses: anything else could make the opener run a program or take
  // the address for one of its options.
  if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://") &&
      !StartsWithNoCase(address, "file://"))
    return false;
  if (std::any_of(address.begin(), address.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
    return false;
  ReleaseMouseCapture();
  if (!mDesktop->HasNetworkConnection())
    return false;
  return mDesktop->OpenUrl(std::string(address));
}

void IGraphics::SetDesktopServices(std::shared_ptr<DesktopServices> services)
{
  mDesktop = std::move(services);
}

} // namespace velquin
