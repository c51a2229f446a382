#pragma once

#include "framework/graphics/IGraphics.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velquin {

// A graphics context without a window: draws into memory, takes events from its caller and
// answers menus and message boxes through replaceable handlers. Used by tests and tools; the
// file prompt answers as a cancel and no address is opened unless other desktop services are
// set.
class IGraphicsHeadless : public IGraphics
{
public:
  // Chooses in a shown menu: sets the chosen position on the menu or submenu and returns it,
  // or returns nullptr to dismiss.
  using MenuChooser = std::function<IPopupMenu*(IPopupMenu& menu, const IRECT& bounds)>;
  using MessageBoxHandler = std::function<void(const std::string& text, const std::string& caption)>;

  IGraphicsHeadless(IGEditorDelegate& delegate, int width, int height, int fps = 60, float scale = 1.f);

  bool OpenWindow(void* parent) override;
  void CloseWindow() override;

  // The next OpenWindow creates no drawing context, as a system without one would.
  void SetDrawingContextFails(bool fails) { mDrawingContextFails = fails; }

  void SetMenuChooser(MenuChooser chooser) { mMenuChooser = std::move(chooser); }
  void SetMessageBoxHandler(MessageBoxHandler handler) { mMessageBoxHandler = std::move(handler); }
  // Every message box shown so far: (text, caption).
  const std::vector<std::pair<std::string, std::string>>& MessageBoxes() const { return mMessageBoxes; }
  // The pixel size of the latest resize of the (virtual) window.
  int PlatformWidth() const { return mPlatformWidth; }
  int PlatformHeight() const { return mPlatformHeight; }

  // Writes the canvas as it stands to a PNG file.
  bool WritePng(const std::string& path) const;

protected:
  void PlatformResize(int widthPx, int heightPx) override;
  IPopupMenu* PlatformShowPopupMenu(IPopupMenu& menu, const IRECT& bounds) override;
  void PlatformShowMessageBox(const std::string& text, const std::string& caption) override;

private:
  bool mDrawingContextFails = false;
  MenuChooser mMenuChooser;
  MessageBoxHandler mMessageBoxHandler;
  std::vector<std::pair<std::string, std::string>> mMessageBoxes;
  int mPlatformWidth = 0;
  int mPlatformHeight = 0;
};

// A menu chooser step: follows the item texts through submenus and chooses the last one.
// Returns the menu holding the chosen item, or nullptr when the path does not exist.
IPopupMenu* ChooseMenuItemByPath(IPopupMenu& menu, const std::vector<std::string>& itemTexts);

} // namespace velquin
