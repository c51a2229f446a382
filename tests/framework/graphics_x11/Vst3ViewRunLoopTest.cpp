// The VST3 deliverable's editor view and the host's run loop: what the view registers with the
// run loop that the plug-in frame offers, depending on whether the host's initialisation
// context already gave the plug-in one, and that it leaves nothing registered when removed.

// GoogleTest before Xlib: Xlib's macros (Bool, None, ...) would rewrite its declarations.
#include <gtest/gtest.h>

#include "X11TestSupport.h"
#include "tests/framework/vst3/Vst3TestHost.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace velquin {
namespace {

using namespace Steinberg;
using namespace velquin::testhost;

// A host frame with a run loop whose timers and descriptors the test runs by hand.
class Frame final : public IPlugFrame, public Linux::IRunLoop
{
public:
  // Answers both the frame's iid and FUnknown's with the IPlugFrame base, and IRunLoop's iid with
  // the run-loop base, so a plug-in that queries the frame for IRunLoop reaches this same object
  // and its lists.
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid.toTUID()) || FUnknownPrivate::iidEqual(iid, FUnknown::iid.toTUID()))
      *obj = static_cast<IPlugFrame*>(this);
    else if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid.toTUID()))
      *obj = static_cast<Linux::IRunLoop*>(this);
    else
    {
      *obj = nullptr;
      return kNoInterface;
    }
    return kResultOk;
  }
  // Fixed counts: the frame lives on the test's stack, so reference counting must never free it.
  uint32 PLUGIN_API addRef() override { return 100; }
  uint32 PLUGIN_API release() override { return 100; }

  // Records each requested size and applies it to the view at once, as a host that grants every
  // resize would.
  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
  {
    resizes.push_back(*newSize);
    view->onSize(newSize);
    return kResultTrue;
  }

  // Keeps a reference on each handler until it is unregistered, so the stored pointer stays valid;
  // registering the same handler twice stores two entries.
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
  {
    handler->addRef();
    handlers.emplace_back(handler, fd);
    return kResultOk;
  }
  // Removes the first matching entry and drops the reference taken at registration; an unknown
  // handler gets kInvalidArgument. After removal, empty lists therefore show that every
  // registration was undone.
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
  {
    auto found = std::find_if(handlers.begin(), handlers.end(), [&](const auto& h) { return h.first == handler; });
    if (found == handlers.end())
      return kInvalidArgument;
    handlers.erase(found);
    handler->release();
    return kResultOk;
  }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
  {
    handler->addRef();
    timers.emplace_back(handler, ms);
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
  {
    auto found = std::find_if(timers.begin(), timers.end(), [&](const auto& t) { return t.first == handler; });
    if (found == timers.end())
      return kInvalidArgument;
    timers.erase(found);
    handler->release();
    return kResultOk;
  }

  // Walks copies of the lists because a callback may register or unregister handlers, which would
  // invalidate iterators into the live vectors. One call fires each timer once, whatever its
  // interval, then each descriptor handler as if its descriptor were readable.
  void RunAll()
  {
    for (auto [timer, ms] : std::vector(timers))
      timer->onTimer();
    for (auto [handler, fd] : std::vector(handlers))
      handler->onFDIsSet(fd);
  }

  std::vector<std::pair<Linux::ITimerHandler*, Linux::TimerInterval>> timers;
  std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> handlers;
  std::vector<ViewRect> resizes;
};

class Vst3ViewRunLoop : public ::testing::Test
{
protected:
  // Points XDG_DATA_HOME at a per-process directory, so whatever the plug-in writes there stays
  // out of the user's data and apart from parallel runs; TearDown removes it.
  void SetUp() override
  {
    const char* base = std::getenv("VELQUIN_TEST_TMP");
    // For example, with VELQUIN_TEST_TMP unset and pid 4242 this gives /tmp/vst3-view-xdg-4242.
    dataHome = std::filesystem::path(base ? base : "/tmp") / ("vst3-view-xdg-" + std::to_string(getpid()));
    std::filesystem::create_directories(dataHome);
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    // A missing bundle or X server skips the test rather than failing it.
    if (!Bundle::Get().Loaded())
      GTEST_SKIP() << Bundle::Get().Error();
    if (!server.Start())
      GTEST_SKIP() << "no X server for the window tests: " << server.Error();
    // 1000 x 270 is the size the tests later expect the view to report.
    window = std::make_unique<test::HostWindow>(1000, 270);
    ASSERT_TRUE(window->Ok());

    component = Bundle::Get().CreateComponent();
    ASSERT_NE(component, nullptr);
    // A context without a run loop: the plug-in object gets no timer of its own.
    ASSERT_EQ(component->initialize(&context), kResultOk);
    // TearDown releases this interface, so the fixture owns the reference that the query returns.
    controller = Query<Vst::IEditController>(component);
    ASSERT_NE(controller, nullptr);
  }

  // Releases the controller before the component, terminates the component before its last
  // release, and resets the window before the server stops.
  void TearDown() override
  {
    if (controller)
      controller->release();
    if (component)
    {
      component->terminate();
      component->release();
    }
    window.reset();
    server.Stop();
    std::filesystem::remove_all(dataHome);
  }

  test::XvfbServer server;
  std::unique_ptr<test::HostWindow> window;
  BareContext context;
  Vst::IComponent* component = nullptr;
  Vst::IEditController* controller = nullptr;
  std::filesystem::path dataHome;
};

TEST_F(Vst3ViewRunLoop, WithoutARunLoopFromTheHostTheViewRunsTheIdleTickAndWatchesTheConnection)
{
  IPlugView* view = controller->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  // Only X11 embedding is offered on this platform.
  EXPECT_NE(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
  // One editor per instance while a view exists.
  EXPECT_EQ(controller->createView(Vst::ViewType::kEditor), nullptr);

  Frame frame;
  // The frame is set before attached(), so the view has a run loop to register with when it
  // attaches.
  ASSERT_EQ(view->setFrame(&frame), kResultTrue);
  ASSERT_EQ(view->attached(window->ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);

  // A frame timer, the 20 ms idle timer and the X connection's descriptor.
  ASSERT_EQ(frame.timers.size(), 2u);
  EXPECT_TRUE(std::any_of(frame.timers.begin(), frame.timers.end(), [](const auto& t) { return t.second == 20; }));
  ASSERT_EQ(frame.handlers.size(), 1u);
  EXPECT_GE(frame.handlers.front().second, 0);
  // Five rounds of every timer and the descriptor handler let the view do its idle work and read
  // what the X connection delivered.
  for (int i = 0; i < 5; ++i)
    frame.RunAll();

  ViewRect size;
  ASSERT_EQ(view->getSize(&size), kResultTrue);
  EXPECT_EQ(size.getWidth(), 1000);
  EXPECT_EQ(size.getHeight(), 270);
  // Asking for 500 x 500 comes back as 1000 x 270: the view accepts only its own size.
  ViewRect asked(0, 0, 500, 500);
  EXPECT_EQ(view->checkSizeConstraint(&asked), kResultTrue);
  EXPECT_EQ(asked.getWidth(), 1000);
  EXPECT_EQ(asked.getHeight(), 270);

  auto* scale = Query<IPlugViewContentScaleSupport>(view);
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->setContentScaleFactor(2.f), kResultTrue);
  scale->release();

  // removed() must undo every registration and destroy the editor's child window, which Sync then
  // lets the host see.
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_TRUE(frame.timers.empty());
  EXPECT_TRUE(frame.handlers.empty());
  window->Sync();
  EXPECT_TRUE(window->Children().empty());
  // Clears the frame before the view is released, so the view keeps no pointer to a frame that
  // goes out of scope with this test.
  view->setFrame(nullptr);
  view->release();

  // Once the view is gone a new one can be made.
  IPlugView* next = controller->createView(Vst::ViewType::kEditor);
  EXPECT_NE(next, nullptr);
  if (next)
    next->release();
}

// Releases the view while it is still attached, without removed(): the release itself must
// unregister the timers and take the child window down.
TEST_F(Vst3ViewRunLoop, AViewReleasedWhileAttachedClosesTheEditor)
{
  IPlugView* view = controller->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  Frame frame;
  view->setFrame(&frame);
  ASSERT_EQ(view->attached(window->ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  frame.RunAll();
  view->release();
  EXPECT_TRUE(frame.timers.empty());
  window->Sync();
  EXPECT_TRUE(window->Children().empty());
}

} // namespace
} // namespace velquin
