// The system tooltip window of an editor window.

#include "framework/graphics/TooltipWin.h"

#include "tests/framework/graphics_win/WinTestWindow.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velquin {
namespace {

using test::TestOwnerWindow;

std::wstring ClassOf(HWND window)
{
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// The text of the tool over the window, as the tooltip window reports it.
std::wstring ToolText(HWND tooltip, HWND window)
{
  wchar_t buffer[256] = {};
  TOOLINFOW info{};
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  EXPECT_TRUE(SendMessageW(tooltip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&info)));
  EXPECT_EQ(info.hwnd, window);
  info.lpszText = buffer;
  SendMessageW(tooltip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&info));
  return buffer;
}

RECT ToolRect(HWND tooltip)
{
  TOOLINFOW info{};
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  SendMessageW(tooltip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&info));
  return info.rect;
}

class SystemTooltipTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!mOwner.Exists())
      GTEST_SKIP() << "no display: windows cannot be made";
  }
  TestOwnerWindow mOwner;
};

TEST_F(SystemTooltipTest, OneToolOverTheWholeClientAreaOwnedByTheWindow)
{
  SystemTooltip tooltip(mOwner.Handle());
  const HWND handle = tooltip.Handle();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(ClassOf(handle), std::wstring(TOOLTIPS_CLASSW));
  EXPECT_EQ(GetWindow(handle, GW_OWNER), mOwner.Handle());
  EXPECT_EQ(SendMessageW(handle, TTM_GETTOOLCOUNT, 0, 0), 1);
  RECT client{};
  GetClientRect(mOwner.Handle(), &client);
  const RECT area = ToolRect(handle);
  EXPECT_EQ(area.right - area.left, client.right - client.left);
  EXPECT_EQ(area.bottom - area.top, client.bottom - client.top);

  SetWindowPos(mOwner.Handle(), nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
  tooltip.UpdateArea();
  GetClientRect(mOwner.Handle(), &client);
  EXPECT_EQ(ToolRect(handle).right - ToolRect(handle).left, client.right - client.left);
}

TEST_F(SystemTooltipTest, ShowsTheTextLastGiven)
{
  SystemTooltip tooltip(mOwner.Handle());
  ASSERT_NE(tooltip.Handle(), nullptr);
  EXPECT_EQ(ToolText(tooltip.Handle(), mOwner.Handle()), L"");
  for (const char* text : {"Gain", "Preset menu: Init", "\xC3\x84nderung & mehr", ""})
  {
    tooltip.SetText(text);
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring expected(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, expected.data(), n);
    expected.resize(static_cast<std::size_t>(n - 1));
    EXPECT_EQ(ToolText(tooltip.Handle(), mOwner.Handle()), expected) << text;
  }
}

TEST_F(SystemTooltipTest, GoesWithItsObject)
{
  HWND handle = nullptr;
  {
    SystemTooltip tooltip(mOwner.Handle());
    handle = tooltip.Handle();
    ASSERT_TRUE(IsWindow(handle));
  }
  EXPECT_FALSE(IsWindow(handle));
}

TEST(SystemTooltipWithoutWindow, MakesNothing)
{
  SystemTooltip tooltip(nullptr);
  EXPECT_EQ(tooltip.Handle(), nullptr);
  tooltip.SetText("ignored");
  tooltip.UpdateArea();
}

} // namespace
} // namespace velquin
