#pragma once

// What the tests of the built deliverables' editors under Windows share: a deliverable to load,
// system menus read back through their handles and chosen with the keyboard, steps that run from
// a thread timer inside the system's modal loops (menus, message boxes, file dialogs), and a
// fixture with a host window, the loaded plug-in and its editor.

#include "WinTestSupport.h"

#include "framework/core/IPlugConstants.h"
#include "tests/support/ScopedDataHome.h"
#include "tools/host/HostedPlugin.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace velquin::test {

inline constexpr int kEditorW = 1000;
inline constexpr int kEditorH = 270;
// The plug-in menu icon (86, 18, 110, 42) and the preset caption's click area (400, 8, 600, 30),
// in points.
inline constexpr int kInfoMenuX = 98, kInfoMenuY = 30;
inline constexpr int kPresetMenuX = 500, kPresetMenuY = 19;

struct Deliverable
{
  const char* name;
  const char* path;
  EAPI api;
};

void PrintTo(const Deliverable& deliverable, std::ostream* os);
std::string DeliverableName(const ::testing::TestParamInfo<Deliverable>& info);
std::unique_ptr<host::HostedPlugin> LoadDeliverable(const Deliverable& deliverable);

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

void PrintTo(const MenuEntry& e, std::ostream* os);
MenuEntry Item(const wchar_t* text, bool checked = false);
MenuEntry Separator();
MenuEntry Popup(const wchar_t* text, std::vector<MenuEntry> items);
std::vector<MenuEntry> ReadMenu(HMENU menu);
// Keys that choose the entry at the path: down to it (the top menu opens with nothing selected,
// a submenu opened by the keyboard with its first entry), right into a submenu, return.
std::vector<UINT> KeysFor(const std::vector<MenuEntry>& top, const std::vector<int>& path);
int PositionOf(const std::vector<MenuEntry>& menu, const wchar_t* text);

// --- Acting from inside the system's modal loops ---

// The menus that the thread's windows hear of, while a MenuWatch exists.
class MenuWatch
{
public:
  MenuWatch();
  ~MenuWatch();
  MenuWatch(const MenuWatch&) = delete;
  MenuWatch& operator=(const MenuWatch&) = delete;
  bool Ok() const;
  static std::vector<HMENU>& Menus();
};

// Steps run by a thread timer, which the menu, message box and dialog loops dispatch: each step
// is retried every tick until it reports done, then the next one runs. A step whose window never
// comes fails the test after a while and ends whatever is modal.
void StartSteps(std::vector<std::function<bool()>> steps);
void ClearSteps();
bool StepsDone();

std::vector<HWND> TooltipWindowsOver(HWND owner);
std::wstring TooltipText(HWND tooltip);
// The system's tooltip window shows a tip now.
bool TooltipShowing(HWND tooltip);
// The longest text of the message box's static controls: its message.
std::wstring MessageBoxText(HWND box);
std::wstring Wide(const std::string& utf8);

// What the plug-in tells the host; the host window follows the editor's size requests. A test
// may have the host act from inside an edit it hears begin, a value it hears automated or a size
// request, as some hosts do.
class MenuHostListener : public host::HostListener
{
public:
  void OnParameterAutomated(int index, double normalized) override
  {
    automated.emplace_back(index, normalized);
    if (onAutomated)
      std::exchange(onAutomated, nullptr)();
  }
  void OnBeginEdit(int) override
  {
    ++begun;
    if (onBeginEdit)
      std::exchange(onBeginEdit, nullptr)();
  }
  void OnEndEdit(int) override { ++ended; }
  void OnResizeRequest(int width, int height) override
  {
    if (window)
      window->Resize(width, height);
    if (onResize)
      std::exchange(onResize, nullptr)();
  }
  TestHostWindow* window = nullptr;
  std::vector<std::pair<int, double>> automated;
  int begun = 0, ended = 0;
  std::function<void()> onBeginEdit;
  std::function<void()> onAutomated;
  std::function<void()> onResize;
};

// A host window with the deliverable's editor open in it, and menus that the test chooses from.
class DeliverableEditorFixture : public ::testing::TestWithParam<Deliverable>
{
protected:
  void SetUp() override;
  void TearDown() override;

  HWND Editor() const { return window->FirstChild(); }
  void Pump(std::chrono::milliseconds duration);
  bool PumpUntilDone(const std::function<bool()>& done);

  // Clicks at the point (points at scale 1) and, while the menu that opens is up, reads it and
  // chooses the entry that `choose` picks from what it read (an empty path cancels). Steps that
  // follow run inside the loops that the choice starts. Returns what the menu showed.
  std::vector<MenuEntry> ClickAndChoose(int x, int y,
                                        const std::function<std::vector<int>(const std::vector<MenuEntry>&)>& choose,
                                        std::vector<std::function<bool()>> thenSteps = {});
  // Chooses "About ..." in the plug-in menu. The box comes with the next idle tick, modal inside
  // it; `whileOpen` runs with it from a timer until it answers true (it closes the box, or the
  // host acts). Steps that follow run after it.
  void ShowAboutBox(std::function<bool(HWND box)> whileOpen, std::vector<std::function<bool()>> thenSteps = {});

  const std::string& DataHome() const { return mDataHome->Path(); }

  std::unique_ptr<TestHostWindow> window;
  std::unique_ptr<host::HostedPlugin> plugin;
  MenuHostListener listener;
  std::unique_ptr<MenuWatch> menus;

private:
  std::optional<ScopedDataHome> mDataHome;
  std::vector<MenuEntry> mShown;
};

} // namespace velquin::test
