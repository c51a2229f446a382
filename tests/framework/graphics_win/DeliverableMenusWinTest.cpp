// The built deliverables' plug-in menu and preset menu as system menus, with the system's
// message box, save dialog and tooltip window: each deliverable loaded through its entry point,
// its editor in a window of the test's, the menus read back through their handles and chosen
// with the keyboard, as a user does.

#include <gtest/gtest.h>

#include "WinTestSupport.h"

#include "framework/vst2/IPlugVST2.h"
#include "presets/AboutText.h"
#include "tests/support/ScopedDataHome.h"
#include "tools/host/HostedPlugin.h"
#include "tools/host/Vst2Plugin.h"
#include "tools/host/Vst3Plugin.h"

#include <commctrl.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using namespace velquin;
using namespace velquin::test;
using namespace std::chrono_literals;

namespace {

constexpr int kEditorW = 1000;
constexpr int kEditorH = 270;
constexpr int kTooltipsIndex = 1;
constexpr int kGainIndex = 3;
constexpr double kGainMaxDb = 24.0; // "Gain": 0 to 24 dB on a power curve of exponent 2
// The plug-in menu icon (86, 18, 110, 42), the preset caption's click area (400, 8, 600, 30) and
// the Gain knob (60, 104, 142, 186), in points.
constexpr int kInfoMenuX = 98, kInfoMenuY = 30;
constexpr int kPresetMenuX = 500, kPresetMenuY = 19;
constexpr int kGainX = 101, kGainY = 145;

struct Deliverable
{
  const char* name;
  const char* path;
};

void PrintTo(const Deliverable& deliverable, std::ostream* os)
{
  *os << deliverable.name;
}

// --- A menu as the system holds it ---

struct MenuEntry
{
  std::wstring text; // empty for a separator
  bool separator = false;
  bool checked = false;
  bool grayed = false;
  std::vector<MenuEntry> submenu;
  bool popup = false;

  bool operator==(const MenuEntry&) const = default;
};

void PrintTo(const MenuEntry& e, std::ostream* os)
{
  if (e.separator)
  {
    *os << "----";
    return;
  }
  *os << '"' << std::string(e.text.begin(), e.text.end()) << '"' << (e.checked ? " [x]" : "") << (e.grayed ? " (grayed)" : "");
  if (e.popup)
  {
    *os << " {";
    for (const MenuEntry& s : e.submenu)
    {
      PrintTo(s, os);
      *os << "; ";
    }
    *os << '}';
  }
}

MenuEntry Item(const wchar_t* text, bool checked = false)
{
  return MenuEntry{text, false, checked, false, {}, false};
}

MenuEntry Separator()
{
  return MenuEntry{L"", true, false, false, {}, false};
}

MenuEntry Popup(const wchar_t* text, std::vector<MenuEntry> items)
{
  return MenuEntry{text, false, false, false, std::move(items), true};
}

std::vector<MenuEntry> ReadMenu(HMENU menu)
{
  std::vector<MenuEntry> entries;
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i)
  {
    MenuEntry e;
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_SUBMENU;
    GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
    e.separator = (info.fType & MFT_SEPARATOR) != 0;
    if (!e.separator)
    {
      wchar_t text[512] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), text, 512, MF_BYPOSITION);
      e.text = text;
      e.checked = (state & MF_CHECKED) != 0;
      e.grayed = (state & MF_GRAYED) != 0;
      if (info.hSubMenu)
      {
        e.popup = true;
        e.submenu = ReadMenu(info.hSubMenu);
      }
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

// Keys that choose the entry at the path: down to it (the top menu opens with nothing selected,
// a submenu opened by the keyboard with its first entry), right into a submenu, return.
std::vector<UINT> KeysFor(const std::vector<MenuEntry>& top, const std::vector<int>& path)
{
  std::vector<UINT> keys;
  const std::vector<MenuEntry>* menu = &top;
  for (std::size_t level = 0; level < path.size(); ++level)
  {
    int downs = level == 0 ? 1 : 0;
    for (int i = 0; i < path[level]; ++i)
      if (!(*menu)[static_cast<std::size_t>(i)].separator)
        ++downs;
    keys.insert(keys.end(), static_cast<std::size_t>(downs), VK_DOWN);
    if (level + 1 < path.size())
    {
      keys.push_back(VK_RIGHT);
      menu = &(*menu)[static_cast<std::size_t>(path[level])].submenu;
    }
  }
  keys.push_back(VK_RETURN);
  return keys;
}

int PositionOf(const std::vector<MenuEntry>& menu, const wchar_t* text)
{
  for (std::size_t i = 0; i < menu.size(); ++i)
    if (!menu[i].separator && menu[i].text == text)
      return static_cast<int>(i);
  return -1;
}

// --- Acting from inside the system's modal loops ---

// The menus that the thread's windows hear of.
std::vector<HMENU> gMenus;
HHOOK gHook = nullptr;

LRESULT CALLBACK WatchMenus(int code, WPARAM wParam, LPARAM lParam)
{
  if (code == HC_ACTION)
  {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (message->message == WM_INITMENUPOPUP)
      gMenus.push_back(reinterpret_cast<HMENU>(message->wParam));
  }
  return CallNextHookEx(gHook, code, wParam, lParam);
}

// Steps run by a thread timer, which the menu, message box and dialog loops dispatch: each step
// is retried every tick until it reports done, then the next one runs.
std::vector<std::function<bool()>> gSteps;
std::chrono::steady_clock::time_point gStepDeadline;

HWND TopWindowOfClass(const wchar_t* className);

void CALLBACK RunSteps(HWND, UINT, UINT_PTR timer, DWORD)
{
  if (gSteps.empty())
  {
    KillTimer(nullptr, timer);
    return;
  }
  if (gSteps.front()())
  {
    gSteps.erase(gSteps.begin());
    gStepDeadline = std::chrono::steady_clock::now() + 5s;
    return;
  }
  // A step whose window never came: whatever is modal goes, so that the test fails, not hangs.
  if (std::chrono::steady_clock::now() > gStepDeadline)
  {
    ADD_FAILURE() << "a step of the test did not find its window";
    gSteps.clear();
    EndMenu();
    if (const HWND box = TopWindowOfClass(L"#32770"))
      PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
  }
}

void StartSteps(std::vector<std::function<bool()>> steps)
{
  gSteps = std::move(steps);
  gStepDeadline = std::chrono::steady_clock::now() + 5s;
  SetTimer(nullptr, 0, 30, &RunSteps);
}

HWND TopWindowOfClass(const wchar_t* className)
{
  for (HWND window : ThreadWindowsOfClass(className))
    if (IsWindowVisible(window))
      return window;
  return nullptr;
}

std::vector<HWND> TooltipWindowsOver(HWND owner)
{
  struct Search
  {
    HWND owner;
    std::vector<HWND> found;
  } search{owner, {}};
  EnumThreadWindows(
    GetCurrentThreadId(),
    [](HWND window, LPARAM data) -> BOOL {
      auto* s = reinterpret_cast<Search*>(data);
      wchar_t name[64] = {};
      GetClassNameW(window, name, 64);
      if (std::wstring(name) != TOOLTIPS_CLASSW)
        return TRUE;
      // A popup's owner is the top-level window: the tool tells whose window it watches.
      TOOLINFOW info{};
      info.cbSize = TTTOOLINFOW_V2_SIZE;
      if (SendMessageW(window, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&info)) && info.hwnd == s->owner)
        s->found.push_back(window);
      return TRUE;
    },
    reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring TooltipText(HWND tooltip)
{
  wchar_t buffer[256] = {};
  TOOLINFOW info{};
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  if (!SendMessageW(tooltip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&info)))
    return L"<no tool>";
  info.lpszText = buffer;
  SendMessageW(tooltip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&info));
  return buffer;
}

// The longest text of the message box's static controls: its message.
std::wstring MessageBoxText(HWND box)
{
  std::wstring longest;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
  {
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    if (std::wstring(name) != L"Static")
      continue;
    const int length = GetWindowTextLengthW(child);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(child, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    if (text.size() > longest.size())
      longest = text;
  }
  return longest;
}

std::wstring Wide(const std::string& utf8)
{
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(std::max(n, 1)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), n);
  out.resize(static_cast<std::size_t>(std::max(n - 1, 0)));
  return out;
}

std::string WithoutBuildStamp(const std::string& text)
{
  std::istringstream lines(text);
  std::string out;
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("Build date: ") && !line.starts_with("Build time: "))
      out += line + "\n";
  return out;
}

// What the plug-in tells the host.
class MenuHostListener final : public host::HostListener
{
public:
  void OnParameterAutomated(int index, double normalized) override { automated.emplace_back(index, normalized); }
  void OnResizeRequest(int width, int height) override
  {
    if (window)
      window->Resize(width, height);
  }
  TestHostWindow* window = nullptr;
  std::vector<std::pair<int, double>> automated;
};

class DeliverableMenusWin : public ::testing::TestWithParam<Deliverable>
{
protected:
  void SetUp() override
  {
    mDataHome.emplace("menus-win");
    std::string why;
    if (!WindowsCanBeShown(why))
      GTEST_SKIP() << "no windows for the editor tests: " << why;
    window = std::make_unique<TestHostWindow>(kEditorW, kEditorH);
    ASSERT_TRUE(window->Ok());
    const std::string path = GetParam().path;
    if (path.ends_with(".vst3"))
      plugin = std::make_unique<host::Vst3Plugin>(path, host::HostIdentity{});
    else
      plugin = std::make_unique<host::Vst2Plugin>(path, host::HostIdentity{});
    listener.window = window.get();
    plugin->SetListener(&listener);
    ASSERT_TRUE(plugin->OpenEditor(window->ParentHandle()));
    ASSERT_NE(Editor(), nullptr);
    Pump(150ms);
    gHook = SetWindowsHookExW(WH_CALLWNDPROC, &WatchMenus, nullptr, GetCurrentThreadId());
    ASSERT_NE(gHook, nullptr);
  }

  void TearDown() override
  {
    if (gHook)
      UnhookWindowsHookEx(gHook);
    gHook = nullptr;
    gSteps.clear();
    if (plugin)
    {
      plugin->CloseEditor();
      plugin->SetListener(nullptr);
      plugin.reset();
    }
    window.reset();
    DispatchPendingMessages();
    mDataHome.reset();
  }

  HWND Editor() const { return window->FirstChild(); }
  void Pump(std::chrono::milliseconds duration)
  {
    PumpFor([this] { plugin->EditorIdle(); }, duration);
  }
  bool PumpUntilDone(const std::function<bool()>& done)
  {
    return PumpUntil([this] { plugin->EditorIdle(); }, done);
  }

  // Clicks at the point (points at scale 1) and, while the menu that opens is up, reads it and
  // chooses the entry that `choose` picks from what it read (an empty path cancels). Returns
  // what the menu showed.
  std::vector<MenuEntry> ClickAndChoose(int x, int y,
                                        const std::function<std::vector<int>(const std::vector<MenuEntry>&)>& choose,
                                        std::vector<std::function<bool()>> thenSteps = {})
  {
    gMenus.clear();
    mShown.clear();
    std::vector<std::function<bool()>> steps;
    steps.push_back([this, choose] {
      const HWND menuWindow = TopWindowOfClass(L"#32768");
      if (gMenus.empty() || !menuWindow)
        return false;
      mShown = ReadMenu(gMenus.front());
      const std::vector<int> path = choose(mShown);
      if (path.empty())
      {
        EndMenu();
        return true;
      }
      for (const UINT key : KeysFor(mShown, path))
      {
        PostMessageW(menuWindow, WM_KEYDOWN, key, 1);
        PostMessageW(menuWindow, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
      }
      return true;
    });
    for (auto& step : thenSteps)
      steps.push_back(std::move(step));
    StartSteps(std::move(steps));
    const HWND editor = Editor();
    SendMouse(editor, WM_MOUSEMOVE, x, y);
    SendMouse(editor, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    SendMouse(editor, WM_LBUTTONUP, x, y);
    Pump(60ms);
    return mShown;
  }

  std::vector<MenuEntry> ExpectedPluginMenu(bool tooltipsChecked) const
  {
    std::vector<MenuEntry> scales;
    for (int i = 0; i <= 10; ++i)
      scales.push_back(Item((std::to_wstring(50 + 25 * i) + L"%").c_str()));
    return {Item(L">> Plugin menu <<"), Separator(), Item(L"About ..."), Separator(), Item(L"Open manual ..."),
            Item(L"Changelog ..."), Item(L"Check for update ..."), Separator(), Item(L"Open data folder ..."),
            Separator(), Item(L"Tooltips", tooltipsChecked), Separator(), Item(L"Reset GUI scale"),
            Item(L"Set min GUI scale"), Separator(), Popup(L"Fixed GUI Scale", scales)};
  }

  std::unique_ptr<TestHostWindow> window;
  std::unique_ptr<host::HostedPlugin> plugin;
  MenuHostListener listener;

private:
  std::optional<ScopedDataHome> mDataHome;
  std::vector<MenuEntry> mShown;
};

TEST_P(DeliverableMenusWin, PluginMenuIsASystemMenuWithItsItemsAndTooltipsTogglesTheParameterAndTheTooltipWindow)
{
  EXPECT_EQ(plugin->ParameterValue(kTooltipsIndex), 1.0);
  ASSERT_EQ(TooltipWindowsOver(Editor()).size(), 1u) << "tooltips are on at first";

  const auto shown = ClickAndChoose(kInfoMenuX, kInfoMenuY, [](const auto& menu) {
    return std::vector<int>{PositionOf(menu, L"Tooltips")};
  });
  EXPECT_EQ(shown, ExpectedPluginMenu(true));
  EXPECT_EQ(plugin->ParameterValue(kTooltipsIndex), 0.0);
  ASSERT_FALSE(listener.automated.empty());
  EXPECT_EQ(listener.automated.back(), (std::pair<int, double>{kTooltipsIndex, 0.0})) << "the host is told";
  EXPECT_TRUE(TooltipWindowsOver(Editor()).empty());

  const auto again = ClickAndChoose(kInfoMenuX, kInfoMenuY, [](const auto& menu) {
    return std::vector<int>{PositionOf(menu, L"Tooltips")};
  });
  EXPECT_EQ(again, ExpectedPluginMenu(false));
  EXPECT_EQ(plugin->ParameterValue(kTooltipsIndex), 1.0);
  const auto tooltips = TooltipWindowsOver(Editor());
  ASSERT_EQ(tooltips.size(), 1u);

  // The tooltip shows the hovered control's.
  SendMouse(Editor(), WM_MOUSEMOVE, kGainX, kGainY);
  Pump(40ms);
  EXPECT_EQ(TooltipText(tooltips[0]), L"Gain");
  SendMouse(Editor(), WM_MOUSEMOVE, kInfoMenuX, kInfoMenuY);
  Pump(40ms);
  EXPECT_EQ(TooltipText(tooltips[0]), L"Plugin info and options");
}

TEST_P(DeliverableMenusWin, DismissingThePluginMenuChangesNothing)
{
  const auto shown = ClickAndChoose(kInfoMenuX, kInfoMenuY, [](const auto&) { return std::vector<int>{}; });
  EXPECT_EQ(shown, ExpectedPluginMenu(true));
  EXPECT_EQ(plugin->ParameterValue(kTooltipsIndex), 1.0);
  EXPECT_TRUE(listener.automated.empty());
}

TEST_P(DeliverableMenusWin, AFixedGuiScaleRescalesTheEditor)
{
  ClickAndChoose(kInfoMenuX, kInfoMenuY, [](const auto& menu) {
    const int scale = PositionOf(menu, L"Fixed GUI Scale");
    return std::vector<int>{scale, PositionOf(menu[static_cast<std::size_t>(scale)].submenu, L"150%")};
  });
  int w = 0, h = 0;
  EXPECT_TRUE(PumpUntilDone([&] { return ClientSize(Editor(), w, h) && w == 1500; }));
  EXPECT_EQ(w, kEditorW * 3 / 2);
  EXPECT_EQ(h, kEditorH * 3 / 2);
}

TEST_P(DeliverableMenusWin, AboutShowsTheAboutTextInASystemMessageBox)
{
  std::wstring shownText;
  HWND boxOwner = nullptr;
  // The box comes with the next idle tick, modal inside it.
  ClickAndChoose(
    kInfoMenuX, kInfoMenuY, [](const auto& menu) { return std::vector<int>{PositionOf(menu, L"About ...")}; },
    {[&] {
      const HWND box = TopWindowOfClass(L"#32770");
      if (!box)
        return false;
      shownText = MessageBoxText(box);
      boxOwner = GetWindow(box, GW_OWNER);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      return true;
    }});
  EXPECT_TRUE(PumpUntilDone([&] { return !shownText.empty(); }));
  Pump(60ms);
  EXPECT_EQ(TopWindowOfClass(L"#32770"), nullptr) << "closed";
  EXPECT_NE(boxOwner, nullptr);

  // Seventeen lines; the message box shows them without the last line end.
  std::string expected;
  if (auto* vst2 = dynamic_cast<host::Vst2Plugin*>(plugin.get()))
    expected = BuildAboutText(*static_cast<const IPlugVST2*>(vst2->Effect()->object)->GetPlug());
  if (!expected.empty())
  {
    // Each module has a build stamp of its own: the deliverable's is not the test program's.
    EXPECT_EQ(WithoutBuildStamp(std::string(shownText.begin(), shownText.end())), WithoutBuildStamp(expected));
  }
  EXPECT_NE(shownText.find(L"\nBuild time: "), std::wstring::npos);
  EXPECT_NE(shownText.find(L"Velquin"), std::wstring::npos);
  EXPECT_NE(shownText.find(Wide(GetParam().name)), std::wstring::npos);
}

const std::vector<std::wstring> kFactoryPresets{L"Init", L"Finish +6dB -0.1dBFS", L"More +6dB -0.1dBFS",
                                                L"Gentle +6dB -0.1dBFS", L"Drive +3dB 0dBFS"};

std::vector<MenuEntry> ExpectedPresetMenu(const std::vector<std::wstring>& user)
{
  std::vector<MenuEntry> factory;
  for (const auto& name : kFactoryPresets)
    factory.push_back(Item(name.c_str()));
  std::vector<MenuEntry> menu{Item(L">> Preset menu <<"), Separator(), Item(L"Load preset ..."),
                              Item(L"Reset to default"), Separator(), Item(L"Save preset ..."),
                              Item(L"Save as default"), Separator(), Popup(L"Factory", factory)};
  if (!user.empty())
  {
    std::vector<MenuEntry> users;
    for (const auto& name : user)
      users.push_back(Item(name.c_str()));
    menu.push_back(Separator());
    menu.push_back(Popup(L"User", users));
  }
  return menu;
}

TEST_P(DeliverableMenusWin, PresetMenuIsASystemMenuAndAFactoryPresetIsRecalled)
{
  ASSERT_EQ(plugin->ParameterValue(kGainIndex), 0.0);
  const auto shown = ClickAndChoose(kPresetMenuX, kPresetMenuY, [](const auto& menu) {
    const int factory = PositionOf(menu, L"Factory");
    return std::vector<int>{factory, PositionOf(menu[static_cast<std::size_t>(factory)].submenu, L"More +6dB -0.1dBFS")};
  });
  EXPECT_EQ(shown, ExpectedPresetMenu({}));
  EXPECT_NEAR(plugin->ParameterValue(kGainIndex), std::sqrt(6.0 / kGainMaxDb), 1e-6);
}

TEST_P(DeliverableMenusWin, SavePresetTakesTheNameTypedIntoTheSystemSaveDialogAndTheUserListShowsIt)
{
  HWND dialogOwner = nullptr;
  bool typed = false;
  ClickAndChoose(
    kPresetMenuX, kPresetMenuY, [](const auto& menu) { return std::vector<int>{PositionOf(menu, L"Save preset ...")}; },
    {[&] {
      const HWND dialog = TopWindowOfClass(L"#32770");
      if (!dialog)
        return false;
      dialogOwner = GetWindow(dialog, GW_OWNER);
      // The file name box: a combo box with an edit in the explorer-style dialog, an edit otherwise.
      if (!SetDlgItemTextW(dialog, 0x47c, L"Saved on Windows"))
        SetDlgItemTextW(dialog, 0x480, L"Saved on Windows");
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      typed = true;
      return true;
    }});
  ASSERT_TRUE(typed);
  // The system hands a dialog owned by a child window to that window's top-level window.
  EXPECT_TRUE(dialogOwner == Editor() || dialogOwner == GetAncestor(Editor(), GA_ROOT))
    << "the editor's window owns the dialog";

  const auto shown = ClickAndChoose(kPresetMenuX, kPresetMenuY, [](const auto&) { return std::vector<int>{}; });
  EXPECT_EQ(shown, ExpectedPresetMenu({L"Saved on Windows"}));
}

INSTANTIATE_TEST_SUITE_P(Formats, DeliverableMenusWin,
                         ::testing::Values(Deliverable{"VST2", VELQUIN_VST2_DELIVERABLE},
                                           Deliverable{"VST3", VELQUIN_VST3_BUNDLE}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
