// The host closes the editor, closes and reopens it, or deletes the plug-in while one of the
// editor's own calls is still on the stack: inside the nested loop of a menu, a message box or a
// file dialog (which dispatch the host's messages), or inside a host call that an editor handler
// made. The calls on the stack end cleanly, nothing freed is touched (the sanitizer build checks),
// no answer of a dialog reaches a plug-in that closed its editor, and the context goes once the
// outermost call has returned.

#include "GraphicsTestSupport.h"

#include "framework/graphics/DesktopServices.h"
#include "framework/graphics/EditorLifecycle.h"
#include "framework/graphics/IPopupMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace velquin;
using namespace velquin::test;

namespace {

// Shared by the plug-in, its controls and the test; outlives all of them.
struct Record
{
  std::vector<std::string> log;
  int contextsAlive = 0;
};

// A control whose handler runs one of the editor's dialogs and then, as the plug-in's controls
// do, acts on the answer through the plug-in unless the editor was closed meanwhile.
class DialogControl : public IControl
{
public:
  enum class Dialog
  {
    Menu,
    MessageBox,
    FilePrompt,
  };

  DialogControl(Dialog dialog, Record& record) : IControl(IRECT(0, 0, 50, 50), 0), mDialog(dialog), mRecord(record)
  {
    mMenu.AddItem("Item");
  }
  ~DialogControl() override { mRecord.log.push_back("control destroyed"); }

  void OnMouseDown(float, float, const IMouseMod&) override
  {
    IGraphics* g = GetUI();
    switch (mDialog)
    {
    case Dialog::Menu: g->CreatePopupMenu(*this, mMenu, mRECT); break;
    case Dialog::MessageBox: g->ShowMessageBox("text", "caption"); break;
    case Dialog::FilePrompt:
    {
      std::string path;
      g->PromptForFile(path, EFileAction::Save, "/tmp", "qvs");
      if (g->IsDetached())
      {
        mRecord.log.push_back(path.empty() ? "prompt answer dropped" : "prompt answer kept");
        return;
      }
      mRecord.log.push_back("prompt answered: " + path);
      SetValue(1.0);
      SetDirty(true); // the answer goes to the plug-in
      break;
    }
    }
    // What a control does after its dialog, closed editor or not: it redraws itself.
    SetDirty(false);
    mRecord.log.push_back("handler finished");
  }

  void OnPopupMenuSelection(IPopupMenu* menu, int) override
  {
    mRecord.log.push_back(menu ? "menu choice" : "menu dismissed");
    if (menu)
    {
      SetValue(1.0);
      SetDirty(true);
    }
  }

  void Draw(IGraphics&) override {}

private:
  Dialog mDialog;
  Record& mRecord;
  IPopupMenu mMenu;
};

// What the host does when its turn comes.
enum class HostAct
{
  Close,
  CloseAndReopen,
  DeletePlugin,
};

class Plugin;

// The test's host: owns the plug-in and acts on it from inside the editor's calls.
struct Host
{
  std::unique_ptr<Plugin> plugin;
  HostAct act = HostAct::Close;
  void Act();
};

class CountedGraphics final : public IGraphicsHeadless
{
public:
  CountedGraphics(IGEditorDelegate& delegate, Record& record) : IGraphicsHeadless(delegate, 100, 100), mRecord(record)
  {
    ++mRecord.contextsAlive;
  }
  ~CountedGraphics() override
  {
    --mRecord.contextsAlive;
    mRecord.log.push_back("context destroyed");
  }

private:
  Record& mRecord;
};

// A desktop whose file dialog lets the host act while it is open, then answers with a file.
class ActingDesktop final : public DesktopServices
{
public:
  explicit ActingDesktop(std::function<void()> whileOpen) : mWhileOpen(std::move(whileOpen)) {}
  std::string PromptForFile(EFileAction, const std::string&, const std::string&) override
  {
    mWhileOpen();
    return "/tmp/chosen.qvs";
  }
  bool HasNetworkConnection() override { return false; }
  bool OpenUrl(const std::string&) override { return false; }

private:
  std::function<void()> mWhileOpen;
};

class Plugin final : public RecordingDelegate
{
public:
  Plugin(DialogControl::Dialog dialog, Record& record, Host& host) : mRecord(record), mHost(host)
  {
    mMakeGraphicsFunc = [this]() -> IGraphics* { return new CountedGraphics(*this, mRecord); };
    mLayoutFunc = [this, dialog](IGraphics* g) {
      if (g->NControls() > 0)
        return;
      auto* headless = static_cast<IGraphicsHeadless*>(g);
      // Every dialog gives the host its turn while it is open.
      headless->SetMenuChooser([this](IPopupMenu& menu, const IRECT&) {
        mHost.Act();
        menu.SetChosenItemIdx(0);
        return &menu;
      });
      headless->SetMessageBoxHandler([this](const std::string&, const std::string&) { mHost.Act(); });
      headless->SetDesktopServices(std::make_shared<ActingDesktop>([this] { mHost.Act(); }));
      g->AttachControl(std::make_unique<DialogControl>(dialog, mRecord));
    };
  }
  ~Plugin() override
  {
    CloseEditor(*this);
    mRecord.log.push_back("plugin destroyed");
  }

  void OnParamChange(int paramIdx, int source, int sampleOffset) override
  {
    mRecord.log.push_back("plugin got the change");
    RecordingDelegate::OnParamChange(paramIdx, source, sampleOffset);
  }
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override
  {
    RecordingDelegate::BeginInformHostOfParamChangeFromUI(paramIdx);
    if (actInBeginEdit)
      mHost.Act(); // the host acts on the edit it hears of
  }
  void OnUIClose() override { mRecord.log.push_back("ui closed"); }

  bool actInBeginEdit = false;

private:
  Record& mRecord;
  Host& mHost;
};

void Host::Act()
{
  Plugin& p = *plugin;
  switch (act)
  {
  case HostAct::Close: CloseEditor(p); break;
  case HostAct::CloseAndReopen:
    CloseEditor(p);
    OpenEditor(p, nullptr);
    break;
  case HostAct::DeletePlugin: plugin.reset(); break;
  }
}

struct Case
{
  const char* name;
  DialogControl::Dialog dialog;
  HostAct act;
  // What the control logs between the host's act and its end.
  std::vector<std::string> controlLog;
};

void PrintTo(const Case& c, std::ostream* os)
{
  *os << c.name;
}

class EditorDisposal : public ::testing::TestWithParam<Case>
{
};

TEST_P(EditorDisposal, EndsTheCallsOnTheStackCleanlyAndTheContextGoesAfterTheOutermost)
{
  const Case& c = GetParam();
  Record record;
  Host host;
  host.act = c.act;
  host.plugin = std::make_unique<Plugin>(c.dialog, record, host);
  IGraphics* g = OpenEditor(*host.plugin, nullptr);
  ASSERT_NE(g, nullptr);
  record.log.clear();

  g->OnMouseDown(10, 10, {});
  // The event's own call is done: no context of the closed editor is left.
  EXPECT_EQ(record.contextsAlive, c.act == HostAct::CloseAndReopen ? 1 : 0);

  std::vector<std::string> expected;
  if (c.act == HostAct::DeletePlugin)
    expected = {"ui closed", "plugin destroyed"};
  else
    expected = {"ui closed"};
  for (const auto& line : c.controlLog)
    expected.push_back(line);
  expected.push_back("context destroyed");
  expected.push_back("control destroyed");
  EXPECT_EQ(record.log, expected) << "no answer reaches the plug-in, and the old context goes last";

  if (c.act == HostAct::CloseAndReopen)
  {
    IGraphics* reopened = host.plugin->GetUI();
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(reopened, g);
    EXPECT_EQ(reopened->NControls(), 1);
  }
  if (host.plugin)
  {
    EXPECT_TRUE(host.plugin->ChangesOnly().empty());
    host.plugin.reset();
  }
}

using D = DialogControl::Dialog;
INSTANTIATE_TEST_SUITE_P(
  HostActsInsideADialog, EditorDisposal,
  ::testing::Values(
    Case{"MenuThenClose", D::Menu, HostAct::Close, {"menu dismissed", "handler finished"}},
    Case{"MenuThenCloseAndReopen", D::Menu, HostAct::CloseAndReopen, {"menu dismissed", "handler finished"}},
    Case{"MenuThenDeletePlugin", D::Menu, HostAct::DeletePlugin, {"menu dismissed", "handler finished"}},
    Case{"MessageBoxThenClose", D::MessageBox, HostAct::Close, {"handler finished"}},
    Case{"MessageBoxThenCloseAndReopen", D::MessageBox, HostAct::CloseAndReopen, {"handler finished"}},
    Case{"MessageBoxThenDeletePlugin", D::MessageBox, HostAct::DeletePlugin, {"handler finished"}},
    Case{"FilePromptThenClose", D::FilePrompt, HostAct::Close, {"prompt answer dropped"}},
    Case{"FilePromptThenCloseAndReopen", D::FilePrompt, HostAct::CloseAndReopen, {"prompt answer dropped"}},
    Case{"FilePromptThenDeletePlugin", D::FilePrompt, HostAct::DeletePlugin, {"prompt answer dropped"}}),
  [](const auto& info) { return std::string(info.param.name); });

// The host closes (or closes and reopens) the editor from inside the edit that a click on a
// control begins: the click's handling ends without reaching the control, and the edit the host
// heard begin is ended for it.
TEST(EditorDisposalInAHostCall, ClosingFromInsideTheBeginOfAnEditEndsTheEditAndTheClick)
{
  for (const HostAct act : {HostAct::Close, HostAct::CloseAndReopen})
  {
    Record record;
    Host host;
    host.act = act;
    host.plugin = std::make_unique<Plugin>(DialogControl::Dialog::Menu, record, host);
    IGraphics* g = OpenEditor(*host.plugin, nullptr);
    ASSERT_NE(g, nullptr);
    host.plugin->actInBeginEdit = true;
    record.log.clear();
    g->OnMouseDown(10, 10, {});
    EXPECT_EQ(record.log, (std::vector<std::string>{"ui closed", "context destroyed", "control destroyed"}));
    host.plugin->actInBeginEdit = false;
    const auto& events = host.plugin->events;
    const auto count = [&](const char* what) {
      return std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.what == what; });
    };
    EXPECT_EQ(count("begin"), 1);
    EXPECT_EQ(count("end"), 1) << "the host hears the end of what it heard begin";
    EXPECT_TRUE(host.plugin->ChangesOnly().empty());
    host.plugin.reset();
  }
}

} // namespace
