#include "DeliverableWinTestSupport.h"

#include "tools/host/Vst2Plugin.h"
#include "tools/host/Vst3Plugin.h"

#include <commctrl.h>

#include <algorithm>

namespace velquin::test {

using namespace std::chrono_literals;

void PrintTo(const Deliverable& deliverable, std::ostream* os)
{
  *os << deliverable.name;
}

std::string DeliverableName(const ::testing::TestParamInfo<Deliverable>& info)
{
  return info.param.name;
}

std::unique_ptr<host::HostedPlugin> LoadDeliverable(const Deliverable& deliverable)
{
  const std::string path = deliverable.path;
  if (path.ends_with(".vst3"))
    return std::make_unique<host::Vst3Plugin>(path, host::HostIdentity{});
  return std::make_unique<host::Vst2Plugin>(path, host::HostIdentity{});
}

// --- A menu as the system holds it ---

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

MenuEntry Item(const wchar_t* text, bool checked)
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

namespace {

HHOOK gMenuHook = nullptr;
std::vector<std::function<bool()>> gSteps;
std::chrono::steady_clock::time_point gStepDeadline;

LRESULT CALLBACK WatchMenus(int code, WPARAM wParam, LPARAM lParam)
{
  if (code == HC_ACTION)
  {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (message->message == WM_INITMENUPOPUP)
      MenuWatch::Menus().push_back(reinterpret_cast<HMENU>(message->wParam));
  }
  return CallNextHookEx(gMenuHook, code, wParam, lParam);
}

void CALLBACK RunSteps(HWND, UINT, UINT_PTR timer, DWORD)
{
  if (gSteps.empty())
  {
    KillTimer(nullptr, timer);
    return;
  }
  // A step may start further steps, or end loops that dispatch this timer again.
  std::function<bool()> step = gSteps.front();
  if (step())
  {
    if (!gSteps.empty())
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

} // namespace

MenuWatch::MenuWatch()
{
  Menus().clear();
  gMenuHook = SetWindowsHookExW(WH_CALLWNDPROC, &WatchMenus, nullptr, GetCurrentThreadId());
}

MenuWatch::~MenuWatch()
{
  if (gMenuHook)
    UnhookWindowsHookEx(gMenuHook);
  gMenuHook = nullptr;
}

bool MenuWatch::Ok() const
{
  return gMenuHook != nullptr;
}

std::vector<HMENU>& MenuWatch::Menus()
{
  static std::vector<HMENU> menus;
  return menus;
}

void StartSteps(std::vector<std::function<bool()>> steps)
{
  gSteps = std::move(steps);
  gStepDeadline = std::chrono::steady_clock::now() + 5s;
  SetTimer(nullptr, 0, 30, &RunSteps);
}

void ClearSteps()
{
  gSteps.clear();
}

bool StepsDone()
{
  return gSteps.empty();
}

std::vector<HWND> TooltipWindowsOver(HWND owner)
{
  std::vector<HWND> found;
  for (HWND window : ThreadWindowsOfClass(TOOLTIPS_CLASSW))
  {
    // A popup's owner is the top-level window: the tool tells whose window it watches.
    TOOLINFOW info{};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    if (SendMessageW(window, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&info)) && info.hwnd == owner)
      found.push_back(window);
  }
  return found;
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

bool TooltipShowing(HWND tooltip)
{
  return IsWindowVisible(tooltip) != FALSE;
}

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

// --- The fixture ---

void DeliverableEditorFixture::SetUp()
{
  mDataHome.emplace("menus-win");
  std::string why;
  if (!WindowsCanBeShown(why))
    GTEST_SKIP() << "no windows for the editor tests: " << why;
  window = std::make_unique<TestHostWindow>(kEditorW, kEditorH);
  ASSERT_TRUE(window->Ok());
  plugin = LoadDeliverable(GetParam());
  listener.window = window.get();
  plugin->SetListener(&listener);
  ASSERT_TRUE(plugin->OpenEditor(window->ParentHandle()));
  ASSERT_NE(Editor(), nullptr);
  Pump(150ms);
  menus = std::make_unique<MenuWatch>();
  ASSERT_TRUE(menus->Ok());
}

void DeliverableEditorFixture::TearDown()
{
  menus.reset();
  ClearSteps();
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

void DeliverableEditorFixture::Pump(std::chrono::milliseconds duration)
{
  PumpFor(
    [this] {
      if (plugin)
        plugin->EditorIdle();
    },
    duration);
}

bool DeliverableEditorFixture::PumpUntilDone(const std::function<bool()>& done)
{
  return PumpUntil(
    [this] {
      if (plugin)
        plugin->EditorIdle();
    },
    done);
}

std::vector<MenuEntry> DeliverableEditorFixture::ClickAndChoose(
  int x, int y, const std::function<std::vector<int>(const std::vector<MenuEntry>&)>& choose,
  std::vector<std::function<bool()>> thenSteps)
{
  MenuWatch::Menus().clear();
  mShown.clear();
  std::vector<std::function<bool()>> steps;
  steps.push_back([this, choose] {
    const HWND menuWindow = TopWindowOfClass(L"#32768");
    if (MenuWatch::Menus().empty() || !menuWindow)
      return false;
    mShown = ReadMenu(MenuWatch::Menus().front());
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

void DeliverableEditorFixture::ShowAboutBox(std::function<bool(HWND box)> whileOpen,
                                            std::vector<std::function<bool()>> thenSteps)
{
  thenSteps.insert(thenSteps.begin(), [whileOpen] {
    const HWND box = TopWindowOfClass(L"#32770");
    return box && whileOpen(box);
  });
  ClickAndChoose(
    kInfoMenuX, kInfoMenuY, [](const auto& menu) { return std::vector<int>{PositionOf(menu, L"About ...")}; },
    std::move(thenSteps));
}

} // namespace velquin::test
