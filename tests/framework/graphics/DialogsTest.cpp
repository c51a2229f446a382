#include "GraphicsTestSupport.h"

#include "framework/graphics/IPopupMenu.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace velquin;
using namespace velquin::test;

namespace {

const IMouseMod kLeft(true);

// Opens its menu on a click, as the editor's menus do.
class MenuControl : public ProbeControl
{
public:
  explicit MenuControl(const IRECT& bounds) : ProbeControl(bounds)
  {
    menu.AddItem(">> Title <<");
    menu.AddSeparator();
    menu.AddItem("Load", IPopupMenu::Item::kChecked);
    auto sub = std::make_unique<IPopupMenu>();
    sub->AddItem("A");
    sub->AddItem("B");
    factory = menu.AddItem("Factory", std::move(sub))->GetSubmenu();
  }
  void OnMouseDown(float, float, const IMouseMod&) override { GetUI()->CreatePopupMenu(*this, menu, mRECT); }
  IPopupMenu menu;
  IPopupMenu* factory = nullptr;
};

struct Editor
{
  RecordingDelegate delegate;
  TestResources resources;
  std::unique_ptr<IGraphicsHeadless> g = MakeGraphics(delegate, resources);
};

class FakeDesktop : public DesktopServices
{
public:
  std::string PromptForFile(EFileAction action, const std::string& folder, const std::string& extension) override
  {
    prompts.push_back({action, folder, extension});
    return answer;
  }
  bool HasNetworkConnection() override { return connected; }
  bool OpenUrl(const std::string& url) override
  {
    opened.push_back(url);
    return true;
  }

  struct Prompt
  {
    EFileAction action;
    std::string folder, extension;
  };
  std::vector<Prompt> prompts;
  std::string answer;
  bool connected = true;
  std::vector<std::string> opened;
};

} // namespace

TEST(PopupMenu, HoldsItemsSeparatorsCheckMarksAndOwnedSubmenus)
{
  MenuControl c(IRECT(0, 0, 10, 10));
  EXPECT_EQ(c.menu.NItems(), 4);
  EXPECT_TRUE(c.menu.GetItem(1)->GetIsSeparator());
  EXPECT_TRUE(c.menu.IsItemChecked(2));
  c.menu.CheckItem(2, false);
  EXPECT_FALSE(c.menu.IsItemChecked(2));
  EXPECT_EQ(c.menu.GetSubmenuItemIndex(c.factory), 3);
  EXPECT_EQ(c.factory->NItems(), 2);
  EXPECT_EQ(c.menu.GetItem(4), nullptr);
  c.menu.Clear();
  EXPECT_EQ(c.menu.NItems(), 0);
}

TEST(PopupMenu, TheChosenSubmenuAndPositionReachTheControl)
{
  Editor e;
  auto* c = static_cast<MenuControl*>(e.g->AttachControl(std::make_unique<MenuControl>(IRECT(0, 0, 20, 20))));
  bool showing = false;
  e.g->SetMenuChooser([&](IPopupMenu& menu, const IRECT& bounds) {
    showing = e.g->ShowingPopupMenu();
    EXPECT_EQ(bounds, IRECT(0, 0, 20, 20));
    return ChooseMenuItemByPath(menu, {"Factory", "B"});
  });
  e.g->OnMouseDown(5, 5, kLeft);
  e.g->OnMouseUp(5, 5, kLeft);
  EXPECT_TRUE(showing);
  EXPECT_FALSE(e.g->ShowingPopupMenu());
  ASSERT_EQ(c->menuSelections, 1);
  EXPECT_EQ(c->lastMenu, c->factory);
  EXPECT_EQ(c->factory->GetChosenItemIdx(), 1);
  EXPECT_EQ(c->menu.GetChosenItemIdx(), -1);

  e.g->SetMenuChooser([](IPopupMenu& menu, const IRECT&) { return ChooseMenuItemByPath(menu, {"Load"}); });
  e.g->OnMouseDown(5, 5, kLeft);
  EXPECT_EQ(c->lastMenu, &c->menu);
  EXPECT_EQ(c->menu.GetChosenItemIdx(), 2);
  EXPECT_EQ(c->factory->GetChosenItemIdx(), -1) << "the previous choice is forgotten";
}

TEST(PopupMenu, ADismissedOrImpossibleChoiceArrivesAsNone)
{
  Editor e;
  auto* c = static_cast<MenuControl*>(e.g->AttachControl(std::make_unique<MenuControl>(IRECT(0, 0, 20, 20))));
  IPopupMenu stranger;
  stranger.AddItem("X");
  const std::vector<std::function<IPopupMenu*(IPopupMenu&, const IRECT&)>> choosers{
    [](IPopupMenu&, const IRECT&) -> IPopupMenu* { return nullptr; },                // dismissed
    [&](IPopupMenu&, const IRECT&) { stranger.SetChosenItemIdx(0); return &stranger; }, // not this menu
    [](IPopupMenu& m, const IRECT&) { m.SetChosenItemIdx(1); return &m; },            // a separator
    [](IPopupMenu& m, const IRECT&) { m.SetChosenItemIdx(3); return &m; },            // opens a submenu
    [](IPopupMenu& m, const IRECT&) { m.SetChosenItemIdx(9); return &m; },            // no such item
  };
  for (const auto& chooser : choosers)
  {
    e.g->SetMenuChooser(chooser);
    c->lastMenu = &c->menu;
    e.g->OnMouseDown(5, 5, kLeft);
    e.g->OnMouseUp(5, 5, kLeft);
    EXPECT_EQ(c->lastMenu, nullptr);
  }
  EXPECT_EQ(c->menuSelections, 5);
}

TEST(TextEntry, ConfirmingPassesTheTypedValueNormalisedToTheControl)
{
  Editor e;
  auto* c = static_cast<ProbeControl*>(e.g->AttachControl(std::make_unique<ProbeControl>(IRECT(10, 10, 60, 30), 1)));
  c->SetText(IText(12.f, COLOR_BLACK, kSansFamily));
  e.g->PromptUserInput(*c, IRECT(10, 10, 60, 30), 0);
  ITextEntryControl* entry = e.g->GetTextEntryControl();
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->IsEditing());
  EXPECT_EQ(entry->GetString(), "0.0"); // the parameter's display text, all selected
  EXPECT_TRUE(e.g->OnKeyDown(IKeyPress("7")));
  EXPECT_TRUE(e.g->OnKeyDown(IKeyPress(".")));
  EXPECT_TRUE(e.g->OnKeyDown(IKeyPress("5")));
  EXPECT_EQ(entry->GetString(), "7.5");
  EXPECT_TRUE(e.g->OnKeyDown(IKeyPress("", EKey::Enter)));
  EXPECT_FALSE(entry->IsEditing());
  EXPECT_EQ(c->userInputs, std::vector<double>{0.75});
  EXPECT_DOUBLE_EQ(e.delegate.GetParam(1)->Value(), 7.5);
  EXPECT_EQ(e.delegate.ChangesOnly().size(), 1u);
  EXPECT_FALSE(e.g->OnKeyDown(IKeyPress("1"))) << "keys go nowhere once the entry is closed";
}

TEST(TextEntry, EscapeOrTextThatIsNoValueChangesNothing)
{
  Editor e;
  auto* c = static_cast<ProbeControl*>(e.g->AttachControl(std::make_unique<ProbeControl>(IRECT(10, 10, 60, 30), 1)));
  e.g->PromptUserInput(*c, c->GetRECT(), 0);
  e.g->OnKeyDown(IKeyPress("3"));
  e.g->OnKeyDown(IKeyPress("", EKey::Escape));
  e.g->PromptUserInput(*c, c->GetRECT(), 0);
  e.g->OnKeyDown(IKeyPress("abc"));
  e.g->OnKeyDown(IKeyPress("", EKey::Enter));
  EXPECT_TRUE(c->userInputs.empty());
  EXPECT_TRUE(e.delegate.events.empty());
}

TEST(TextEntry, AClickElsewhereConfirmsAndTheLengthIsLimited)
{
  Editor e;
  auto* c = static_cast<ProbeControl*>(e.g->AttachControl(std::make_unique<ProbeControl>(IRECT(10, 10, 60, 30), 1)));
  c->SetTextEntryLength(3);
  e.g->PromptUserInput(*c, c->GetRECT(), 0);
  e.g->OnKeyDown(IKeyPress("12345"));
  EXPECT_EQ(e.g->GetTextEntryControl()->GetString(), "123");
  e.g->OnMouseDown(150, 80, kLeft);
  e.g->OnMouseUp(150, 80, kLeft);
  EXPECT_EQ(c->userInputs, std::vector<double>{1.0}); // 123 clamped to the range's top, 10
}

TEST(TextEntry, NeedsAParameterAndIsDrawnInTheEntryColours)
{
  Editor e;
  auto* plain = static_cast<ProbeControl*>(e.g->AttachControl(std::make_unique<ProbeControl>(IRECT(0, 0, 5, 5))));
  e.g->PromptUserInput(*plain, IRECT(10, 10, 60, 30), 0);
  EXPECT_TRUE(e.g->GetTextEntryControl() == nullptr || !e.g->GetTextEntryControl()->IsEditing());

  auto* c = static_cast<ProbeControl*>(e.g->AttachControl(std::make_unique<ProbeControl>(IRECT(0, 40, 5, 45), 2)));
  IText style(12.f, COLOR_WHITE, kSansFamily);
  style.mTextEntryBGColor = IColor(255, 10, 200, 30);
  c->SetText(style);
  e.g->PromptUserInput(*c, IRECT(100, 10, 190, 40), 0);
  e.g->DrawDirty();
  EXPECT_EQ(PixelAtPoint(*e.g, 101, 11), IColor(255, 10, 200, 30));
  e.g->OnKeyDown(IKeyPress("", EKey::Escape));
  e.g->DrawDirty();
  EXPECT_EQ(PixelAtPoint(*e.g, 101, 11), COLOR_BLACK);
}

TEST(FilePrompt, ReturnsTheChosenPathAddingTheExtensionToSavedFiles)
{
  Editor e;
  auto desktop = std::make_shared<FakeDesktop>();
  e.g->SetDesktopServices(desktop);
  struct Case
  {
    EFileAction action;
    std::string answer, expected;
  };
  for (const Case& c : {Case{EFileAction::Save, "/p/My preset", "/p/My preset.qvs"},
                        Case{EFileAction::Save, "/p/a.QVS", "/p/a.QVS"},
                        Case{EFileAction::Open, "/p/b", "/p/b"},
                        Case{EFileAction::Save, "", ""}})
  {
    desktop->answer = c.answer;
    std::string path = "left over";
    e.g->PromptForFile(path, c.action, "/data", "qvs");
    EXPECT_EQ(path, c.expected);
  }
  ASSERT_EQ(desktop->prompts.size(), 4u);
  EXPECT_EQ(desktop->prompts[0].folder, "/data");
  EXPECT_EQ(desktop->prompts[0].extension, "qvs");
}

TEST(FilePrompt, WithoutADesktopAnswersAsACancel)
{
  Editor e; // the headless context has no desktop
  std::string path = "left over";
  e.g->PromptForFile(path, EFileAction::Open, "/data", "qvs");
  EXPECT_EQ(path, "");
}

TEST(OpenURL, OpensWebAndFileAddressesOnlyWhenConnected)
{
  Editor e;
  auto desktop = std::make_shared<FakeDesktop>();
  e.g->SetDesktopServices(desktop);
  EXPECT_TRUE(e.g->OpenURL("https://example.org/products/x#Changelog"));
  EXPECT_TRUE(e.g->OpenURL("file:///home/u/data/Velquin manual.pdf"));
  EXPECT_FALSE(e.g->OpenURL("--help"));
  EXPECT_FALSE(e.g->OpenURL("javascript:alert(1)"));
  EXPECT_FALSE(e.g->OpenURL("/etc/passwd"));
  EXPECT_FALSE(e.g->OpenURL("https://example.org/\nsecond"));
  EXPECT_FALSE(e.g->OpenURL(nullptr));
  desktop->connected = false;
  EXPECT_FALSE(e.g->OpenURL("https://example.org/"));
  EXPECT_EQ(desktop->opened,
            (std::vector<std::string>{"https://example.org/products/x#Changelog", "file:///home/u/data/Velquin manual.pdf"}));
}

TEST(MessageBox, ShowsTextAndCaptionAndReleasesTheMouse)
{
  Editor e;
  struct Announcer : ProbeControl
  {
    using ProbeControl::ProbeControl;
    void OnMouseDown(float, float, const IMouseMod&) override { GetUI()->ShowMessageBox("Line 1\nLine 2\n", "About"); }
  };
  auto* c = static_cast<ProbeControl*>(e.g->AttachControl(std::make_unique<Announcer>(IRECT(0, 0, 20, 20))));
  e.g->OnMouseDown(5, 5, kLeft);
  e.g->OnMouseUp(5, 5, kLeft);
  ASSERT_EQ(e.g->MessageBoxes().size(), 1u);
  EXPECT_EQ(e.g->MessageBoxes()[0], (std::pair<std::string, std::string>{"Line 1\nLine 2\n", "About"}));
  EXPECT_EQ(std::count(c->log.begin(), c->log.end(), "up"), 0);
}

TEST(Tooltips, ShowAfterThePointerRestsAndOnlyWhenSwitchedOn)
{
  Editor e;
  auto* c = e.g->AttachControl(std::make_unique<ProbeControl>(IRECT(10, 10, 30, 30), kNoParameter, IColor(255, 0, 0, 255)));
  c->SetTooltip("Gain");
  e.g->OnTimer(0.0);
  e.g->OnMouseMove(15, 15, IMouseMod());
  e.g->OnTimer(2.0);
  EXPECT_FALSE(e.g->TooltipShown());

  e.g->EnableTooltips(true);
  e.g->OnMouseMove(16, 15, IMouseMod());
  e.g->OnTimer(2.1);
  EXPECT_FALSE(e.g->TooltipShown()) << "not before the pointer has rested";
  e.g->OnTimer(3.0);
  EXPECT_TRUE(e.g->TooltipShown());
  // Drawn below and right of the pointer, over whatever is there.
  EXPECT_NE(PixelAtPoint(*e.g, 28, 35), COLOR_BLACK);

  e.g->OnMouseMove(100, 80, IMouseMod());
  e.g->OnTimer(3.1);
  EXPECT_FALSE(e.g->TooltipShown());
  EXPECT_EQ(PixelAtPoint(*e.g, 28, 35), COLOR_BLACK);

  e.g->OnMouseMove(15, 15, IMouseMod());
  e.g->OnTimer(5.0);
  EXPECT_TRUE(e.g->TooltipShown());
  e.g->EnableTooltips(false);
  EXPECT_FALSE(e.g->TooltipShown());
}

namespace {

// A back end whose system shows the tooltips: records what the context hands it.
class SystemTooltipGraphics : public IGraphicsHeadless
{
public:
  using IGraphicsHeadless::IGraphicsHeadless;
  std::vector<std::string> texts;
  int rebuilds = 0;

protected:
  bool PlatformShowsTooltips() const override { return true; }
  void PlatformRebuildTooltips() override { ++rebuilds; }
  void PlatformUpdateTooltip(const std::string& text) override { texts.push_back(text); }
};

struct SystemTooltipEditor
{
  RecordingDelegate delegate;
  TestResources resources;
  std::unique_ptr<SystemTooltipGraphics> g = [this] {
    auto graphics = std::make_unique<SystemTooltipGraphics>(delegate, delegate.GetEditorWidth(),
                                                            delegate.GetEditorHeight(), 60, 1.f);
    graphics->SetResourceLookup(resources.Lookup());
    graphics->OpenWindow(nullptr);
    return graphics;
  }();
};

} // namespace

TEST(Tooltips, TheSystemsTooltipGetsTheHoveredControlsTextAndNothingIsDrawn)
{
  SystemTooltipEditor e;
  auto* gain = e.g->AttachControl(std::make_unique<ProbeControl>(IRECT(10, 10, 30, 30)));
  auto* mix = e.g->AttachControl(std::make_unique<ProbeControl>(IRECT(40, 10, 60, 30)));
  gain->SetTooltip("Gain");
  mix->SetTooltip("Mix");
  e.g->OnMouseMove(15, 15, IMouseMod());
  EXPECT_TRUE(e.g->texts.empty()) << "tooltips are off";

  e.g->EnableTooltips(true);
  EXPECT_EQ(e.g->rebuilds, 1);
  EXPECT_EQ(e.g->texts, std::vector<std::string>{"Gain"}) << "the new window learns the text at once";
  e.g->OnTimer(0.0);
  e.g->OnTimer(5.0);
  EXPECT_FALSE(e.g->TooltipShown()) << "not drawn";
  EXPECT_EQ(PixelAtPoint(*e.g, 28, 35), COLOR_BLACK);

  e.g->OnMouseMove(45, 15, IMouseMod());
  e.g->OnMouseMove(46, 15, IMouseMod());
  mix->SetTooltip("Mix: 50%");
  e.g->OnTimer(5.1);
  e.g->OnMouseMove(100, 80, IMouseMod());
  e.g->OnMouseOut();
  EXPECT_EQ(e.g->texts, (std::vector<std::string>{"Gain", "Mix", "Mix: 50%", ""}));

  e.g->OnMouseMove(15, 15, IMouseMod());
  e.g->EnableTooltips(false);
  e.g->EnableTooltips(false);
  EXPECT_EQ(e.g->rebuilds, 2) << "only a change of the switch rebuilds";
  EXPECT_EQ(e.g->texts.back(), "Gain") << "the window that went had it last";
  e.g->OnMouseMove(45, 15, IMouseMod());
  EXPECT_EQ(e.g->texts.back(), "Gain") << "nothing while switched off";
}

namespace {

class OwnedDialogGraphics : public IGraphicsHeadless
{
public:
  using IGraphicsHeadless::IGraphicsHeadless;
  void* owner = nullptr;

protected:
  void* PlatformDialogOwner() const override { return owner; }
};

class OwnerRecordingDesktop : public DesktopServices
{
public:
  std::string PromptForFile(EFileAction, const std::string&, const std::string&) override
  {
    ++unowned;
    return "unowned";
  }
  std::string PromptForFileOwnedBy(void* ownerWindow, EFileAction action, const std::string& folder,
                                   const std::string& extension) override
  {
    owners.push_back(ownerWindow);
    return folder + "/chosen." + extension;
  }
  bool HasNetworkConnection() override { return false; }
  bool OpenUrl(const std::string&) override { return false; }
  std::vector<void*> owners;
  int unowned = 0;
};

} // namespace

TEST(FilePrompt, TheEditorsWindowOwnsTheDialog)
{
  RecordingDelegate delegate;
  OwnedDialogGraphics g(delegate, 100, 100, 60, 1.f);
  auto desktop = std::make_shared<OwnerRecordingDesktop>();
  g.SetDesktopServices(desktop);
  int window = 0;
  std::string path;
  g.PromptForFile(path, EFileAction::Save, "/data", "qvs");
  g.owner = &window;
  g.PromptForFile(path, EFileAction::Open, "/data", "qvs");
  EXPECT_EQ(desktop->owners, (std::vector<void*>{nullptr, &window}));
  EXPECT_EQ(desktop->unowned, 0);
  EXPECT_EQ(path, "/data/chosen.qvs");
}
