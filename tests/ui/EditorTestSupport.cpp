/*
 * Implements the editor test fixture and its helpers. SetUp creates a temporary data folder and
 * then a plug-in wired to the recording host. Tests then call OpenEditor, and every gesture helper
 * needs it first, because they all send raw mouse or key events through mUI. The two menu helpers
 * install a chooser callback for the duration of a single click, and they remove it again
 * afterward. TearDown releases everything in reverse order: first the editor, then the plug-in,
 * then the folder.
 */
#include "tests/ui/EditorTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include "framework/graphics/EditorLifecycle.h"
#include "framework/graphics/IPopupMenu.h"

namespace velquin::test {

// The values come back in the order the host heard them, repeats included. The result is empty
// when that parameter never changed.
std::vector<double> RecordingHost::ChangesOf(int idx) const
{
  std::vector<double> values;
  for (const auto& [i, v] : paramChanges)
    if (i == idx)
      values.push_back(v);
  return values;
}

std::string FakeDesktop::PromptForFile(EFileAction action, const std::string& folder, const std::string& extension)
{
  // Each prompt is recorded, including one that gets cancelled.
  prompts.push_back({action, folder, extension});
  // Answers are used first in, first out. An empty queue answers with an empty string, which
  // stands for cancel.
  if (answers.empty())
    return {};
  std::string answer = answers.front();
  answers.erase(answers.begin());
  return answer;
}

void EditorTest::SetUp()
{
  // The data folder must exist before the plug-in is made. TearDown removes the folder only after
  // the plug-in is gone.
  mDataHome.emplace("ui");
  mHome = mDataHome->Path();
  MakePlug();
}

void EditorTest::TearDown()
{
  // The editor is closed while the plug-in still exists, because velquin::CloseEditor needs it.
  CloseEditor();
  plug.reset();
  mDataHome.reset();
}

void EditorTest::MakePlug(EAPI api)
{
  CloseEditor();
  plug.reset();
  // The same RecordingHost serves every plug-in a test makes, so its records build up across
  // MakePlug calls.
  plug = std::make_unique<Velquin>(InstanceInfo{api, nullptr});
  plug->SetHostCallbacks(&host);
  plug->SetSampleRateAndBlockSize(48000.0, 512);
  plug->SetHost("Reaper", 0);
  // The reset pass after identification brings every mirror in line with its parameter.
  plug->OnParamReset(kReset);
}

IGraphicsHeadless& EditorTest::OpenEditor()
{
  IGraphics* ui = velquin::OpenEditor(*plug, nullptr);
  // The headless context is required; if the cast fails, the check records a failure.
  mUI = dynamic_cast<IGraphicsHeadless*>(ui);
  EXPECT_NE(mUI, nullptr);
  mUI->SetDesktopServices(desktop);
  return *mUI;
}

void EditorTest::CloseEditor()
{
  // Calling this twice, or before any editor is open, only clears mUI.
  if (plug && mUI)
    velquin::CloseEditor(*plug);
  mUI = nullptr;
}

void EditorTest::SetParam(int paramIdx, double value, int source)
{
  plug->GetParam(paramIdx)->Set(value);
  // A sample offset of -1 is passed with the change.
  plug->OnParamChange(paramIdx, source, -1);
  // The editor shows it, as the framework's queue to the editor would at the next tick.
  plug->SendParameterValueFromDelegate(paramIdx, plug->GetParam(paramIdx)->Value(), false);
}

void EditorTest::Click(float x, float y, IMouseMod mod)
{
  // Moving the pointer first makes the control under it hovered before it is pressed.
  mUI->OnMouseMove(x, y, IMouseMod());
  mUI->OnMouseDown(x, y, mod);
  mUI->OnMouseUp(x, y, mod);
}

void EditorTest::DoubleClick(float x, float y, IMouseMod mod)
{
  // Sends a full click, then the double-click event and a second release.
  Click(x, y, mod);
  mUI->OnMouseDblClick(x, y, mod);
  mUI->OnMouseUp(x, y, mod);
}

void EditorTest::Drag(float fromX, float fromY, float toX, float toY, int steps, IMouseMod mod)
{
  mUI->OnMouseMove(fromX, fromY, IMouseMod());
  mUI->OnMouseDown(fromX, fromY, mod);
  for (int i = 1; i <= steps; ++i)
  {
    // The value t runs from 1/steps up to exactly 1, so the last move lands on the target. For
    // example, 328 points in 41 steps gives moves of 8 points.
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    mUI->OnMouseMove(fromX + (toX - fromX) * t, fromY + (toY - fromY) * t, mod);
  }
  mUI->OnMouseUp(toX, toY, mod);
}

void EditorTest::Hover(float x, float y)
{
  mUI->OnMouseMove(x, y, IMouseMod());
}

void EditorTest::Wheel(float x, float y, int notches, IMouseMod mod)
{
  mUI->OnMouseMove(x, y, IMouseMod());
  // One notch is 120 wheel units, so 3 notches arrive as 360.
  mUI->OnMouseWheel(x, y, mod, notches * 120);
}

void EditorTest::Type(const std::string& text)
{
  // Each character is sent as its own key press, with text only and no key code.
  for (const char c : text)
    mUI->OnKeyDown(IKeyPress(std::string(1, c)));
}

void EditorTest::PressKey(EKey key)
{
  mUI->OnKeyDown(IKeyPress("", key));
}

std::vector<std::string> MenuTexts(const IPopupMenu& menu)
{
  std::vector<std::string> texts;
  for (int i = 0; i < menu.NItems(); ++i)
  {
    const IPopupMenu::Item* item = menu.GetItem(i);
    // A separator is checked before a submenu, so an item is reported as whichever of the two
    // comes first.
    if (item->GetIsSeparator())
      texts.push_back("-");
    else if (item->GetSubmenu())
      texts.push_back(item->GetText() + " >");
    else
      texts.push_back(item->GetText());
  }
  return texts;
}

void EditorTest::ChooseFromMenu(float x, float y, const std::vector<std::string>& path)
{
  bool shown = false;
  // The callback runs inside Click and captures locals by reference. It is removed right after the
  // click, so no later click can reach those locals.
  mUI->SetMenuChooser([&](IPopupMenu& menu, const IRECT&) {
    shown = true;
    IPopupMenu* chosen = ChooseMenuItemByPath(menu, path);
    // Returning nullptr chooses nothing.
    EXPECT_NE(chosen, nullptr) << "no menu item at " << ::testing::PrintToString(path);
    return chosen;
  });
  Click(x, y);
  mUI->SetMenuChooser(nullptr);
  // If this is false, the click opened no menu.
  EXPECT_TRUE(shown);
}

std::vector<std::string> EditorTest::MenuItemsAt(float x, float y, const std::vector<std::string>& submenuPath)
{
  std::vector<std::string> texts;
  // The menu is always dismissed by returning nullptr. If a path step matches no item, the result
  // stays empty. If a text appears twice, the last match is the one followed.
  mUI->SetMenuChooser([&](IPopupMenu& menu, const IRECT&) -> IPopupMenu* {
    const IPopupMenu* shown = &menu;
    for (const std::string& step : submenuPath)
    {
      const IPopupMenu* next = nullptr;
      for (int i = 0; i < shown->NItems(); ++i)
        if (shown->GetItem(i)->GetText() == step)
          next = shown->GetItem(i)->GetSubmenu();
      if (!next)
        return nullptr;
      shown = next;
    }
    texts = MenuTexts(*shown);
    return nullptr;
  });
  Click(x, y);
  mUI->SetMenuChooser(nullptr);
  return texts;
}

} // namespace velquin::test
