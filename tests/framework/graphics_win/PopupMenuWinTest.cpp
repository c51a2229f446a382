// The editor's popup menus as system menus: what the system shows, and the choice it returns.

#include "framework/graphics/PopupMenuWin.h"

#include "framework/graphics/IPopupMenu.h"
#include "tests/framework/graphics_win/WinTestWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velquin {
namespace {

using test::PostKey;
using test::TestOwnerWindow;

// Title, separators, a check mark, a disabled item, an ampersand, and submenus two deep.
std::unique_ptr<IPopupMenu> MakeMenu()
{
  auto menu = std::make_unique<IPopupMenu>();
  menu->AddItem(">> Menu <<");
  menu->AddSeparator();
  menu->AddItem("Alpha", IPopupMenu::Item::kChecked);
  menu->AddItem("Beta", IPopupMenu::Item::kDisabled);
  menu->AddItem("Gamma & Delta");
  menu->AddSeparator();
  auto deep = std::make_unique<IPopupMenu>();
  deep->AddItem("X");
  deep->AddItem("Y", IPopupMenu::Item::kChecked);
  auto sub = std::make_unique<IPopupMenu>();
  sub->AddItem("One");
  sub->AddSeparator();
  sub->AddItem("Two", IPopupMenu::Item::kChecked);
  sub->AddItem("Deep", std::move(deep));
  menu->AddItem("Sub", std::move(sub));
  menu->AddItem("\xC3\x84rger"); // U+00C4
  return menu;
}

std::wstring MenuString(HMENU menu, int position)
{
  const int length = GetMenuStringW(menu, static_cast<UINT>(position), nullptr, 0, MF_BYPOSITION);
  std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
  GetMenuStringW(menu, static_cast<UINT>(position), text.data(), length + 1, MF_BYPOSITION);
  text.resize(static_cast<std::size_t>(std::max(length, 0)));
  return text;
}

// The system menu holds the items of the menu, in order, with their kinds and states.
void ExpectSystemMenuShows(HMENU handle, const IPopupMenu& menu, const std::string& where)
{
  ASSERT_EQ(GetMenuItemCount(handle), menu.NItems()) << where;
  for (int i = 0; i < menu.NItems(); ++i)
  {
    const IPopupMenu::Item& item = *menu.GetItem(i);
    const std::string at = where + "/" + std::to_string(i);
    const UINT state = GetMenuState(handle, static_cast<UINT>(i), MF_BYPOSITION);
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_SUBMENU | MIIM_STATE;
    ASSERT_TRUE(GetMenuItemInfoW(handle, static_cast<UINT>(i), TRUE, &info)) << at;
    EXPECT_EQ((info.fType & MFT_SEPARATOR) != 0, item.GetIsSeparator()) << at;
    if (item.GetIsSeparator())
      continue;
    EXPECT_EQ(MenuString(handle, i), MenuItemTextWide(item.GetText())) << at;
    EXPECT_EQ((state & MF_CHECKED) != 0, item.GetChecked()) << at;
    EXPECT_EQ((state & MF_GRAYED) != 0, !item.GetEnabled()) << at;
    EXPECT_EQ(info.hSubMenu != nullptr, item.GetSubmenu() != nullptr) << at;
    if (item.GetSubmenu() && info.hSubMenu)
      ExpectSystemMenuShows(info.hSubMenu, *item.GetSubmenu(), at);
  }
}

// The keys that choose the item at the path of positions: down to it in each menu (the top menu
// starts with nothing selected, a submenu opened by the keyboard with its first item), right
// into each submenu, return on the item.
std::vector<WPARAM> KeysToChoose(const IPopupMenu& top, const std::vector<int>& path)
{
  std::vector<WPARAM> keys;
  const IPopupMenu* menu = &top;
  for (std::size_t level = 0; level < path.size(); ++level)
  {
    int downs = level == 0 ? 1 : 0;
    for (int i = 0; i < path[level]; ++i)
      if (!menu->GetItem(i)->GetIsSeparator())
        ++downs;
    keys.insert(keys.end(), static_cast<std::size_t>(downs), VK_DOWN);
    if (level + 1 < path.size())
    {
      keys.push_back(VK_RIGHT);
      menu = menu->GetItem(path[level])->GetSubmenu();
    }
  }
  keys.push_back(VK_RETURN);
  return keys;
}

class SystemPopupMenu : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!mOwner.Exists())
      GTEST_SKIP() << "no display: windows cannot be made";
  }

  IPopupMenu* Show(IPopupMenu& menu)
  {
    RECT frame{};
    GetWindowRect(mOwner.Handle(), &frame);
    return ShowSystemPopupMenu(menu, mOwner.Handle(), POINT{frame.left + 20, frame.top + 40});
  }

  TestOwnerWindow mOwner;
};

TEST_F(SystemPopupMenu, ShowsItemsSeparatorsCheckMarksDisabledItemsAndSubmenusInOrder)
{
  auto menu = MakeMenu();
  bool read = false;
  mOwner.OnMenuIdle([&](HWND, HMENU top) {
    ExpectSystemMenuShows(top, *menu, "top");
    read = true;
    EndMenu();
  });
  EXPECT_EQ(Show(*menu), nullptr);
  EXPECT_TRUE(read) << "the owner heard of the menu";
}

struct ChoiceCase
{
  const char* name;
  std::vector<int> path;
};

void PrintTo(const ChoiceCase& c, std::ostream* os)
{
  *os << c.name;
}

class SystemPopupMenuChoice : public SystemPopupMenu, public ::testing::WithParamInterface<ChoiceCase>
{};

TEST_P(SystemPopupMenuChoice, ReturnsTheMenuInWhichTheItemWasChosenWithItsPosition)
{
  auto menu = MakeMenu();
  const std::vector<int>& path = GetParam().path;
  IPopupMenu* expectedMenu = menu.get();
  for (std::size_t i = 0; i + 1 < path.size(); ++i)
    expectedMenu = expectedMenu->GetItem(path[i])->GetSubmenu();

  mOwner.OnMenuIdle([&](HWND menuWindow, HMENU) {
    for (const WPARAM key : KeysToChoose(*menu, path))
      PostKey(menuWindow ? menuWindow : mOwner.Handle(), key);
  });
  IPopupMenu* chosen = Show(*menu);
  ASSERT_EQ(chosen, expectedMenu);
  EXPECT_EQ(chosen->GetChosenItemIdx(), path.back());
}

INSTANTIATE_TEST_SUITE_P(Items, SystemPopupMenuChoice,
                         ::testing::Values(ChoiceCase{"Title", {0}}, ChoiceCase{"CheckedItem", {2}},
                                           ChoiceCase{"AfterTheDisabledItem", {4}}, ChoiceCase{"LastItem", {7}},
                                           ChoiceCase{"InSubmenu", {6, 2}}, ChoiceCase{"FirstInSubmenu", {6, 0}},
                                           ChoiceCase{"TwoDeep", {6, 3, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SystemPopupMenu, EscapeDismissesTheMenu)
{
  auto menu = MakeMenu();
  mOwner.OnMenuIdle([&](HWND menuWindow, HMENU) { PostKey(menuWindow ? menuWindow : mOwner.Handle(), VK_ESCAPE); });
  EXPECT_EQ(Show(*menu), nullptr);
  for (int i = 0; i < menu->NItems(); ++i)
  {
    if (const IPopupMenu* sub = menu->GetItem(i)->GetSubmenu())
    {
      EXPECT_EQ(sub->GetChosenItemIdx(), -1);
    }
  }
  EXPECT_EQ(menu->GetChosenItemIdx(), -1);
}

TEST(SystemPopupMenuText, AmpersandsShowAndUtf8BecomesUtf16)
{
  EXPECT_EQ(MenuItemTextWide("Gamma & Delta"), L"Gamma && Delta");
  EXPECT_EQ(MenuItemTextWide("&&"), L"&&&&");
  EXPECT_EQ(MenuItemTextWide("\xC3\x84rger"), L"\u00C4rger");
  EXPECT_EQ(MenuItemTextWide("\xF0\x9F\x8E\xB5"), std::wstring(L"\xD83C\xDFB5")); // U+1F3B5
  EXPECT_EQ(MenuItemTextWide("a\xFF"), L"a\uFFFD");
  EXPECT_EQ(MenuItemTextWide(""), L"");
}

} // namespace
} // namespace velquin
