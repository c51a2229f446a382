// The built deliverables' menus, About box and save dialog are nested loops of the system's that
// also deliver the host's messages, and with an owner window only that window is disabled: the
// host stays usable. Here the host acts from a timer while such a loop runs (it closes the editor,
// closes and reopens it, or deletes the instance, as a user closing the project would): the loop
// ends, nothing is saved halfway, and what the host does next works. Also: the system's tooltip
// stays hidden while a loop of ours runs, and one instance's About box stops no other instance.

#include <gtest/gtest.h>

#include "DeliverableWinTestSupport.h"

#include "tests/support/EditorDeletionCases.h"

#include <commctrl.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <functional>
#include <vector>

using namespace velquin;
using namespace velquin::test;
using namespace std::chrono_literals;

namespace {

// The left VU meter (307, 94, 495, 210), the Gain knob's centre and the corner grip, in points.
constexpr int kMeterL = 307, kMeterT = 94, kMeterR = 495, kMeterB = 210;
constexpr int kGainX = 101, kGainY = 145;
constexpr int kGripX = 992, kGripY = 262;
constexpr int kGainIndex = 3;

enum class Loop
{
  PresetMenu,
  AboutBox,
  SaveDialog,
};

enum class HostAct
{
  CloseEditor,
  CloseAndReopenEditor,
  DeleteInstance,
};

const char* Name(Loop loop)
{
  switch (loop)
  {
  case Loop::PresetMenu: return "PresetMenu";
  case Loop::AboutBox: return "AboutBox";
  case Loop::SaveDialog: return "SaveDialog";
  }
  return "";
}

const char* Name(HostAct act)
{
  switch (act)
  {
  case HostAct::CloseEditor: return "CloseEditor";
  case HostAct::CloseAndReopenEditor: return "CloseAndReopenEditor";
  case HostAct::DeleteInstance: return "DeleteInstance";
  }
  return "";
}

constexpr const wchar_t* kUnsavedName = L"Never saved";

bool SavedAnywhere(const std::string& folder, const std::string& fileName)
{
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::u8path(folder), error))
    if (entry.path().filename() == std::filesystem::u8path(fileName))
      return true;
  return false;
}

class HostActsDuringALoop : public DeliverableEditorFixture
{
protected:
  void Act(HostAct act)
  {
    switch (act)
    {
    case HostAct::CloseEditor: plugin->CloseEditor(); break;
    case HostAct::CloseAndReopenEditor:
      plugin->CloseEditor();
      reopened = plugin->OpenEditor(window->ParentHandle());
      break;
    case HostAct::DeleteInstance:
      plugin->SetListener(nullptr);
      plugin.reset();
      break;
    }
    acted = true;
  }

  // Starts the loop; `whileOpen` runs from a timer once the loop's window is up.
  void RunLoop(Loop loop, std::function<void()> whileOpen)
  {
    auto actWhenUp = [whileOpen](const wchar_t* className) {
      return [whileOpen, className] {
        if (!TopWindowOfClass(className))
          return false;
        whileOpen();
        return true;
      };
    };
    auto loopEnded = [](const wchar_t* className) {
      return [className] { return TopWindowOfClass(className) == nullptr; };
    };
    switch (loop)
    {
    case Loop::PresetMenu:
      // No choice: the host acts while the menu waits for one.
      StartSteps({actWhenUp(L"#32768"), loopEnded(L"#32768")});
      SendMouse(Editor(), WM_MOUSEMOVE, kPresetMenuX, kPresetMenuY);
      SendMouse(Editor(), WM_LBUTTONDOWN, kPresetMenuX, kPresetMenuY, MK_LBUTTON);
      SendMouse(Editor(), WM_LBUTTONUP, kPresetMenuX, kPresetMenuY);
      break;
    case Loop::AboutBox:
      ShowAboutBox(
        [whileOpen](HWND) {
          whileOpen();
          return true;
        },
        {loopEnded(L"#32770")});
      break;
    case Loop::SaveDialog:
      ClickAndChoose(
        kPresetMenuX, kPresetMenuY,
        [](const auto& menu) { return std::vector<int>{PositionOf(menu, L"Save preset ...")}; },
        {[whileOpen] {
           const HWND dialog = TopWindowOfClass(L"#32770");
           if (!dialog)
             return false;
           // The user has typed a name and not yet confirmed when the host acts.
           if (!SetDlgItemTextW(dialog, 0x47c, kUnsavedName))
             SetDlgItemTextW(dialog, 0x480, kUnsavedName);
           whileOpen();
           return true;
         },
         loopEnded(L"#32770")});
      break;
    }
    EXPECT_TRUE(PumpUntilDone([] { return StepsDone(); })) << "the loop ended";
  }

  // The editor still takes a drag of the Gain knob.
  void ExpectADragToRaiseGain()
  {
    const double before = plugin->ParameterValue(kGainIndex);
    SendMouse(Editor(), WM_MOUSEMOVE, kGainX, kGainY);
    SendMouse(Editor(), WM_LBUTTONDOWN, kGainX, kGainY, MK_LBUTTON);
    for (int i = 1; i <= 4; ++i)
      SendMouse(Editor(), WM_MOUSEMOVE, kGainX, kGainY - 10 * i, MK_LBUTTON);
    SendMouse(Editor(), WM_LBUTTONUP, kGainX, kGainY - 40);
    Pump(60ms);
    EXPECT_GT(plugin->ParameterValue(kGainIndex), before);
  }

  bool acted = false;
  bool reopened = false;
};

std::vector<std::tuple<Loop, HostAct>> AllCases()
{
  std::vector<std::tuple<Loop, HostAct>> cases;
  for (const Loop loop : {Loop::PresetMenu, Loop::AboutBox, Loop::SaveDialog})
    for (const HostAct act : {HostAct::CloseEditor, HostAct::CloseAndReopenEditor, HostAct::DeleteInstance})
      cases.emplace_back(loop, act);
  return cases;
}

using DeliverableHostActs = HostActsDuringALoop;

TEST_P(DeliverableHostActs, WhileAnyLoopOfTheEditorRunsTheLoopEndsAndNothingIsSavedHalfway)
{
  for (const auto& [loop, act] : AllCases())
  {
    SCOPED_TRACE(std::string(Name(loop)) + " then " + Name(act));
    // Each case starts from an open editor in a plug-in of its own.
    if (!plugin)
    {
      plugin = LoadDeliverable(GetParam());
      plugin->SetListener(&listener);
    }
    if (!plugin->EditorOpen())
    {
      ASSERT_TRUE(plugin->OpenEditor(window->ParentHandle()));
    }
    Pump(100ms);
    acted = reopened = false;

    RunLoop(loop, [this, act] { Act(act); });
    Pump(100ms);
    EXPECT_TRUE(acted);
    EXPECT_EQ(TopWindowOfClass(L"#32768"), nullptr);
    EXPECT_EQ(TopWindowOfClass(L"#32770"), nullptr);
    EXPECT_FALSE(SavedAnywhere(DataHome(), "Never saved.qvs")) << "the dialog's answer came after the editor closed";

    switch (act)
    {
    case HostAct::CloseEditor:
      EXPECT_FALSE(plugin->EditorOpen());
      EXPECT_TRUE(window->Children().empty());
      break;
    case HostAct::CloseAndReopenEditor:
    {
      EXPECT_TRUE(reopened);
      ASSERT_EQ(window->Children().size(), 1u);
      // The new editor works: its plug-in menu opens and closes again.
      const auto shown = ClickAndChoose(kInfoMenuX, kInfoMenuY, [](const auto&) { return std::vector<int>{}; });
      EXPECT_FALSE(shown.empty());
      EXPECT_TRUE(PumpUntilDone([] { return StepsDone(); }));
      break;
    }
    case HostAct::DeleteInstance:
      EXPECT_EQ(plugin, nullptr);
      EXPECT_TRUE(window->Children().empty());
      break;
    }
  }
}

// The host closes the editor, or closes and reopens it, from inside the edit that a click on a
// knob begins: the click's handling ends cleanly, the host hears the edit end, and a reopened
// editor takes the next drag.
TEST_P(DeliverableHostActs, ClosingOrReopeningFromInsideAnEditTheHostHearsBeginEndsTheClickCleanly)
{
  for (const bool reopen : {false, true})
  {
    SCOPED_TRACE(reopen ? "reopen" : "close");
    if (!plugin->EditorOpen())
    {
      ASSERT_TRUE(plugin->OpenEditor(window->ParentHandle()));
    }
    Pump(100ms);
    listener.begun = listener.ended = 0;
    listener.onBeginEdit = [&] {
      plugin->CloseEditor();
      if (reopen)
        plugin->OpenEditor(window->ParentHandle());
    };
    const HWND editor = Editor();
    SendMouse(editor, WM_MOUSEMOVE, kGainX, kGainY);
    SendMouse(editor, WM_LBUTTONDOWN, kGainX, kGainY, MK_LBUTTON);
    SendMouse(editor, WM_MOUSEMOVE, kGainX, kGainY - 30, MK_LBUTTON);
    SendMouse(editor, WM_LBUTTONUP, kGainX, kGainY - 30);
    Pump(100ms);
    EXPECT_EQ(listener.begun, 1);
    EXPECT_EQ(listener.ended, 1) << "the host hears the end of the edit it heard begin";
    EXPECT_EQ(plugin->EditorOpen(), reopen);
    EXPECT_EQ(window->Children().size(), reopen ? 1u : 0u);
    if (!reopen)
      continue;
    ExpectADragToRaiseGain();
  }
}

// The host deletes the instance (and unloads its module) from inside what one of the editor's
// handlers tells it: the handler's work ends cleanly, the editor's window is gone, nothing is
// left open, and a newly loaded instance works as the first did.
TEST_P(DeliverableHostActs, DeletingTheInstanceFromInsideWhatAnEditorsHandlerTellsTheHostEndsItCleanly)
{
  for (const DeletionCase& c : kDeletionCases)
  {
    SCOPED_TRACE(c.name);
    if (!plugin)
    {
      plugin = LoadDeliverable(GetParam());
      plugin->SetListener(&listener);
      ASSERT_TRUE(plugin->OpenEditor(window->ParentHandle()));
    }
    Pump(100ms);
    bool deleted = false;
    DeleteTheInstanceWhenTheHostHears(c.hears, listener, plugin, deleted);

    const HWND editor = Editor();
    auto drag = [&](int x, int y, int dx, int dy) {
      SendMouse(editor, WM_MOUSEMOVE, x, y);
      SendMouse(editor, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
      Pump(20ms);
      // The window goes with the instance: what is sent to it afterwards reaches nothing.
      for (int i = 1; i <= 5 && !deleted; ++i)
      {
        SendMouse(editor, WM_MOUSEMOVE, x + dx * i, y + dy * i, MK_LBUTTON);
        Pump(20ms);
      }
      SendMouse(editor, WM_LBUTTONUP, x + dx * 5, y + dy * 5);
    };
    switch (c.act)
    {
    case EditorAct::DragGainKnob: drag(kGainX, kGainY, 0, -10); break;
    case EditorAct::ChooseTooltips:
    case EditorAct::ChooseMinGuiScale:
    {
      const wchar_t* entry = c.act == EditorAct::ChooseTooltips ? L"Tooltips" : L"Set min GUI scale";
      ClickAndChoose(kInfoMenuX, kInfoMenuY,
                     [entry](const auto& menu) { return std::vector<int>{PositionOf(menu, entry)}; });
      break;
    }
    case EditorAct::DragCornerGrip: drag(kGripX, kGripY, 20, 0); break;
    }
    ASSERT_TRUE(PumpUntilDone([&] { return deleted; })) << "the host heard what it was to answer";
    Pump(100ms);
    EXPECT_EQ(plugin, nullptr);
    EXPECT_FALSE(IsWindow(editor)) << "the editor's window went with the instance";
    EXPECT_TRUE(window->Children().empty());
    EXPECT_EQ(TopWindowOfClass(L"#32768"), nullptr);
    // The host unloaded the module from inside the handler: it stayed loaded until the handler
    // had returned, and is gone now. The VST3 loader keeps its module loaded for good, and once
    // one of the editor's menus has been open the VST2 module stays loaded under wine even when
    // the host deletes the instance outside any handler: neither tells anything here.
    if (GetParam().api == kAPIVST2 && c.act != EditorAct::ChooseTooltips && c.act != EditorAct::ChooseMinGuiScale)
    {
      EXPECT_TRUE(PumpUntilDone([&] { return GetModuleHandleW(Wide(GetParam().path).c_str()) == nullptr; }))
        << "nothing keeps the module loaded";
    }
    listener.onBeginEdit = listener.onAutomated = listener.onResize = nullptr;
  }

  plugin = LoadDeliverable(GetParam());
  plugin->SetListener(&listener);
  ASSERT_TRUE(plugin->OpenEditor(window->ParentHandle()));
  Pump(100ms);
  ExpectADragToRaiseGain();
}

// Hovering a control shows its tooltip after the system's delay; a menu or the About box that
// the user opens meanwhile must not have it shown over them.
TEST_P(DeliverableHostActs, TheTooltipStaysHiddenWhileAMenuOrTheAboutBoxIsOpen)
{
  const std::vector<HWND> tooltips = TooltipWindowsOver(Editor());
  ASSERT_EQ(tooltips.size(), 1u);
  const HWND tooltip = tooltips[0];
  int shownDuringLoops = 0;
  int checks = 0;
  auto watchFor = [&](std::chrono::milliseconds duration, const wchar_t* className) {
    auto until = std::make_shared<std::chrono::steady_clock::time_point>();
    return [&, duration, className, until] {
      if (!TopWindowOfClass(className))
        return false;
      if (*until == std::chrono::steady_clock::time_point{})
        *until = std::chrono::steady_clock::now() + duration;
      ++checks;
      if (TooltipShowing(tooltip))
        ++shownDuringLoops;
      if (std::chrono::steady_clock::now() < *until)
        return false;
      if (std::wstring(className) == L"#32768")
        EndMenu();
      else
        PostMessageW(TopWindowOfClass(className), WM_COMMAND, IDOK, 0);
      return true;
    };
  };

  // The pointer rests on the preset caption until its tooltip shows, then clicks it.
  POINT atCaption{kPresetMenuX, kPresetMenuY};
  ClientToScreen(Editor(), &atCaption);
  SetCursorPos(atCaption.x, atCaption.y);
  SendMouse(Editor(), WM_MOUSEMOVE, kPresetMenuX, kPresetMenuY);
  ASSERT_TRUE(PumpUntilDone([&] { return TooltipShowing(tooltip); })) << "the tooltip shows while nothing is open";
  StartSteps({watchFor(1500ms, L"#32768")});
  SendMouse(Editor(), WM_LBUTTONDOWN, kPresetMenuX, kPresetMenuY, MK_LBUTTON);
  SendMouse(Editor(), WM_LBUTTONUP, kPresetMenuX, kPresetMenuY);
  EXPECT_TRUE(PumpUntilDone([] { return StepsDone(); }));

  ShowAboutBox([step = watchFor(1500ms, L"#32770")](HWND) { return step(); });
  EXPECT_TRUE(PumpUntilDone([] { return StepsDone(); }));
  EXPECT_GT(checks, 20);
  EXPECT_EQ(shownDuringLoops, 0);

  // Afterwards tooltips work as before.
  SendMouse(Editor(), WM_MOUSEMOVE, kInfoMenuX, kInfoMenuY);
  Pump(40ms);
  EXPECT_EQ(TooltipText(tooltip), L"Plugin info and options");
}

// Two instances of the deliverable: while the first shows its About box, the second's meters go
// on moving with the audio it processes, driven by the idle timer alone (the host sends no idle
// calls from inside the box). The offline host's VST3 loader offers a run loop of its own, which
// Windows hosts do not: the VST3 deliverable's case is in the view tests, with a bare host.
using Vst2InstancesOnOneTimer = HostActsDuringALoop;

TEST_P(Vst2InstancesOnOneTimer, OneInstancesAboutBoxStopsNoOtherInstancesMeters)
{
  TestHostWindow secondWindow(kEditorW, kEditorH);
  ASSERT_TRUE(secondWindow.Ok());
  std::unique_ptr<host::HostedPlugin> second = LoadDeliverable(GetParam());
  ASSERT_TRUE(second->OpenEditor(secondWindow.ParentHandle()));
  second->Activate({48000.0, 512, host::SamplePrecision::Float32});
  const HWND secondEditor = secondWindow.FirstChild();
  ASSERT_NE(secondEditor, nullptr);

  std::vector<float> left(512), right(512), outLeft(512), outRight(512);
  float* in[] = {left.data(), right.data()};
  float* out[] = {outLeft.data(), outRight.data()};
  double phase = 0.0;
  auto process = [&](float amplitude) {
    for (std::size_t i = 0; i < left.size(); ++i)
    {
      left[i] = right[i] = amplitude * static_cast<float>(std::sin(phase));
      phase += 2.0 * 3.14159265358979 * 1000.0 / 48000.0;
    }
    second->Process(in, out, 512);
  };
  for (int i = 0; i < 10; ++i)
    process(0.f);
  PumpFor([&] { second->EditorIdle(); }, 300ms);
  const PixelImage silent = Screenshot(secondEditor);

  int changedDuringBox = -1;
  int blocks = 0;
  ShowAboutBox([&](HWND box) {
    // A loud tone for 600 ms, as the host's audio thread would deliver it.
    process(0.9f);
    process(0.9f);
    if (++blocks < 20)
      return false;
    changedDuringBox = DifferingPixels(silent, Screenshot(secondEditor), kMeterL, kMeterT, kMeterR, kMeterB, 8);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return true;
  });
  EXPECT_TRUE(PumpUntilDone([] { return StepsDone(); }));
  EXPECT_GT(changedDuringBox, 200) << "the second instance's needles moved while the first one's box was open";
  second->Deactivate();
  second->CloseEditor();
}

INSTANTIATE_TEST_SUITE_P(Formats, Vst2InstancesOnOneTimer,
                         ::testing::Values(Deliverable{"VST2", VELQUIN_VST2_DELIVERABLE, kAPIVST2}), DeliverableName);

INSTANTIATE_TEST_SUITE_P(Formats, DeliverableHostActs,
                         ::testing::Values(Deliverable{"VST2", VELQUIN_VST2_DELIVERABLE, kAPIVST2},
                                           Deliverable{"VST3", VELQUIN_VST3_BUNDLE, kAPIVST3}),
                         DeliverableName);

} // namespace
