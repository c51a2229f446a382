// The VST3 deliverable's editor opened and closed many times in a host-like embedding that
// varies what hosts vary: whether the frame comes before or after attached(), when the window
// that holds the editor is mapped (by the host before or after attached(), after its loop has
// run the view's timers on the unmapped window, or by a window manager at a moment of its own),
// when the host's run loop starts turning, whether it fires timers before or after descriptor
// handlers or runs those on a thread of its own, how coarse its timers are, and whether the
// plug-in object got a run loop of its own at initialisation. After the first idle tick with
// the window mapped (and the descriptor work pending then), the window must show the whole
// editor: the same picture as the headless render of a plug-in in the same state.

// GoogleTest before Xlib: Xlib's macros (Bool, None, ...) would rewrite its declarations.
#include <gtest/gtest.h>

#include "X11TestSupport.h"
#include "tests/framework/vst3/Vst3TestHost.h"
#include "tests/support/ScopedDataHome.h"

#include "core/Velquin.h"
#include "framework/graphics/EditorLifecycle.h"
#include "framework/graphics/IGraphicsHeadless.h"

#include "pluginterfaces/gui/iplugview.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace velquin {
namespace {

using namespace Steinberg;
using namespace velquin::testhost;
using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr int kEditorW = 1000;
constexpr int kEditorH = 270;
// The idle tick's interval, whether the plug-in object or the view registered it; the view's
// frame timer is shorter.
constexpr Linux::TimerInterval kIdleTimerMs = 20;
constexpr Linux::TimerInterval kCoarseTimerMs = 60;
constexpr int kOpenings = 56;

bool Is(const TUID iid, const FUID& known)
{
  return FUnknownPrivate::iidEqual(iid, known.toTUID());
}

// A host's run loop as Linux hosts run it: a timer fires once its interval has passed (never
// more often than the host's granularity allows), a descriptor handler runs only when poll()
// reports the descriptor readable, either in the same turn as the timers or on a thread of
// the host's own that does nothing else.
class RunLoop final : public Linux::IRunLoop
{
public:
  ~RunLoop() { StopDescriptorThread(); }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (Is(iid, FUnknown::iid) || Is(iid, Linux::IRunLoop::iid))
    {
      *obj = static_cast<Linux::IRunLoop*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 100; }
  uint32 PLUGIN_API release() override { return 100; }

  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
  {
    const std::lock_guard<std::mutex> lock(mMutex);
    handler->addRef();
    mHandlers.push_back({handler, fd});
    return kResultOk;
  }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
  {
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto found =
      std::find_if(mHandlers.begin(), mHandlers.end(), [&](const Handler& h) { return h.handler == handler; });
    if (found == mHandlers.end())
      return kInvalidArgument;
    mHandlers.erase(found);
    handler->release();
    return kResultOk;
  }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
  {
    handler->addRef();
    const bool idle = ms == kIdleTimerMs;
    ms = std::max(ms, mCoarsestTimerMs);
    mTimers.push_back({handler, ms, mFireNewTimersAtOnce ? Clock::now() : Clock::now() + milliseconds(ms), idle});
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
  {
    const auto found =
      std::find_if(mTimers.begin(), mTimers.end(), [&](const Timer& t) { return t.handler == handler; });
    if (found == mTimers.end())
      return kInvalidArgument;
    mTimers.erase(found);
    handler->release();
    return kResultOk;
  }

  void Configure(bool timersFirst, bool coarseTimers, bool fireNewTimersAtOnce)
  {
    mTimersFirst = timersFirst;
    mCoarsestTimerMs = coarseTimers ? kCoarseTimerMs : 0;
    mFireNewTimersAtOnce = fireNewTimersAtOnce;
  }

  // One turn of the loop, waiting at most `wait` for a descriptor or a timer. Returns the
  // number of idle ticks fired.
  int RunOnce(milliseconds wait)
  {
    Clock::time_point until = Clock::now() + wait;
    for (const Timer& t : mTimers)
      until = std::min(until, t.due);
    std::vector<Handler> ready;
    if (mDescriptorThread.joinable())
      std::this_thread::sleep_until(until);
    else
      ready = Poll(until);
    int idleTicks = mTimersFirst ? FireDueTimers() : 0;
    for (const Handler& h : ready)
    {
      if (IsRegistered(h.handler))
        h.handler->onFDIsSet(h.fd);
      h.handler->release();
    }
    if (!mTimersFirst)
      idleTicks += FireDueTimers();
    return idleTicks;
  }

  // From now on the descriptor handlers run on a thread of the loop's own.
  void StartDescriptorThread()
  {
    mStop = false;
    mDescriptorThread = std::thread([this] {
      while (!mStop.load())
      {
        const std::vector<Handler> ready = Poll(Clock::now() + milliseconds(2));
        for (const Handler& h : ready)
        {
          if (IsRegistered(h.handler))
            h.handler->onFDIsSet(h.fd);
          h.handler->release();
        }
        const std::lock_guard<std::mutex> lock(mMutex);
        mQuietPasses = ready.empty() ? mQuietPasses + 1 : 0;
        mQuietChanged.notify_all();
      }
    });
  }

  void StopDescriptorThread()
  {
    mStop = true;
    if (mDescriptorThread.joinable())
      mDescriptorThread.join();
  }

  // Until the descriptor thread has found nothing to do twice in a row: what was pending on
  // the descriptors has been handled.
  void WaitUntilDescriptorsQuiet()
  {
    if (!mDescriptorThread.joinable())
      return;
    std::unique_lock<std::mutex> lock(mMutex);
    mQuietPasses = 0;
    mQuietChanged.wait_for(lock, milliseconds(2000), [this] { return mQuietPasses >= 2; });
  }

  std::size_t HandlerCount()
  {
    const std::lock_guard<std::mutex> lock(mMutex);
    return mHandlers.size();
  }
  std::size_t TimerCount() const { return mTimers.size(); }

private:
  struct Timer
  {
    Linux::ITimerHandler* handler;
    Linux::TimerInterval ms;
    Clock::time_point due;
    bool idle;
  };
  struct Handler
  {
    Linux::IEventHandler* handler;
    Linux::FileDescriptor fd;
  };

  // The handlers whose descriptor is readable, each with a reference of ours.
  std::vector<Handler> Poll(Clock::time_point until)
  {
    std::vector<Handler> handlers;
    {
      const std::lock_guard<std::mutex> lock(mMutex);
      handlers = mHandlers;
      for (const Handler& h : handlers)
        h.handler->addRef();
    }
    std::vector<pollfd> fds;
    for (const Handler& h : handlers)
      fds.push_back({h.fd, POLLIN, 0});
    const auto timeout = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
    poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(timeout, 0)));
    std::vector<Handler> ready;
    for (std::size_t i = 0; i < handlers.size(); ++i)
    {
      if (fds[i].revents & POLLIN)
        ready.push_back(handlers[i]);
      else
        handlers[i].handler->release();
    }
    return ready;
  }

  bool IsRegistered(Linux::IEventHandler* handler)
  {
    const std::lock_guard<std::mutex> lock(mMutex);
    return std::any_of(mHandlers.begin(), mHandlers.end(), [&](const Handler& h) { return h.handler == handler; });
  }

  int FireDueTimers()
  {
    int idleTicks = 0;
    const Clock::time_point now = Clock::now();
    for (const Timer& t : std::vector(mTimers))
    {
      const auto found =
        std::find_if(mTimers.begin(), mTimers.end(), [&](const Timer& r) { return r.handler == t.handler; });
      if (found == mTimers.end() || found->due > now)
        continue;
      found->due = now + milliseconds(found->ms);
      idleTicks += t.idle ? 1 : 0;
      t.handler->onTimer();
    }
    return idleTicks;
  }

  std::vector<Timer> mTimers; // the loop's thread only
  std::mutex mMutex;          // the handlers and the descriptor thread's quiet count
  std::condition_variable mQuietChanged;
  std::vector<Handler> mHandlers;
  int mQuietPasses = 0;
  std::thread mDescriptorThread;
  std::atomic<bool> mStop{false};
  bool mFireNewTimersAtOnce = false;
  bool mTimersFirst = false;
  Linux::TimerInterval mCoarsestTimerMs = 0;
};

// The host's editor frame: hands out the run loop, agrees to every size.
class Frame final : public IPlugFrame
{
public:
  explicit Frame(RunLoop& runLoop) : mRunLoop(runLoop) {}

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (Is(iid, FUnknown::iid) || Is(iid, IPlugFrame::iid))
    {
      *obj = static_cast<IPlugFrame*>(this);
      return kResultOk;
    }
    if (Is(iid, Linux::IRunLoop::iid))
      return mRunLoop.queryInterface(iid, obj);
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 100; }
  uint32 PLUGIN_API release() override { return 100; }
  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
  {
    view->onSize(newSize);
    return kResultTrue;
  }

private:
  RunLoop& mRunLoop;
};

// An initialisation context whose only offer is the run loop: the plug-in object registers an
// idle timer of its own there.
class RunLoopContext final : public FUnknown
{
public:
  explicit RunLoopContext(RunLoop& runLoop) : mRunLoop(runLoop) {}
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (Is(iid, Linux::IRunLoop::iid))
      return mRunLoop.queryInterface(iid, obj);
    if (Is(iid, FUnknown::iid))
    {
      *obj = this;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 100; }
  uint32 PLUGIN_API release() override { return 100; }

private:
  RunLoop& mRunLoop;
};

// When the window that holds the editor is mapped.
enum class MapAt
{
  BeforeAttach,
  RightAfterAttach, // by the host, before its loop turns
  AfterLoopTurns,   // by the host, after the view's timers have run on the unmapped window
  ByWindowManager,  // from another connection, at a moment of its own while the view opens
};

struct Opening
{
  MapAt mapAt = MapAt::BeforeAttach;
  bool frameBeforeAttach = true;
  bool pluginHasRunLoop = false;  // the initialisation context offered the run loop
  bool timersFirst = false;       // the loop fires due timers before the descriptor handlers
  bool descriptorThread = false;  // the descriptor handlers run on a thread of the host's
  bool coarseTimers = false;      // the host's timers fire every 60 ms at the most
  bool fireNewTimersAtOnce = false;
  bool parentStartsSmall = false; // the host sizes its window only after attached()
  int holdLoopMs = 0;             // the host is busy: its loop does not turn for this long
  int mapDelayUs = 0;             // ByWindowManager and AfterLoopTurns

  std::string Describe() const
  {
    static constexpr std::array<const char*, 4> kMapNames = {"before attached", "right after attached",
                                                            "after loop turns", "by a window manager"};
    std::ostringstream s;
    s << "mapped " << kMapNames[static_cast<std::size_t>(mapAt)] << " (" << mapDelayUs << " us), frame "
      << (frameBeforeAttach ? "before" : "after") << " attached, plug-in run loop "
      << (pluginHasRunLoop ? "yes" : "no") << ", "
      << (descriptorThread ? "descriptors on their own thread" : timersFirst ? "timers first" : "descriptors first")
      << ", " << (coarseTimers ? "coarse" : "fine") << " timers, new timers "
      << (fireNewTimersAtOnce ? "fire at once" : "wait") << ", parent " << (parentStartsSmall ? "grows" : "sized")
      << ", loop held " << holdLoopMs << " ms";
    return s.str();
  }
};

// The first 32 cover every combination of map moment, frame order, plug-in run loop and loop
// order; the rest of each opening comes from a fixed pseudo-random sequence. A plug-in object
// with a run loop of its own runs its idle tick outside the view, on the loop's thread: the
// descriptor thread is tried with the view's own idle timer.
std::vector<Opening> Openings(int count)
{
  std::vector<Opening> openings;
  std::uint32_t seed = 20240611u;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % n);
  };
  for (int i = 0; i < count; ++i)
  {
    Opening o;
    o.mapAt = static_cast<MapAt>(i % 4);
    o.frameBeforeAttach = (i / 4) % 2 == 0;
    o.pluginHasRunLoop = (i / 8) % 2 == 1;
    o.timersFirst = (i / 16) % 2 == 1;
    o.descriptorThread = !o.pluginHasRunLoop && next(2) == 1;
    o.coarseTimers = next(3) == 0;
    o.fireNewTimersAtOnce = next(2) == 1;
    o.parentStartsSmall = next(3) == 0;
    o.holdLoopMs = next(3) == 0 ? next(30) : 0;
    o.mapDelayUs = next(8000);
    openings.push_back(o);
  }
  return openings;
}

class Vst3EditorOpening : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mDataHome.emplace("vst3-opening");
    if (!Bundle::Get().Loaded())
      GTEST_SKIP() << Bundle::Get().Error();
    if (!mServer.Start())
      GTEST_SKIP() << "no X server for the window tests: " << mServer.Error();
    mHost = std::make_unique<test::HostWindow>(kEditorW, kEditorH);
    ASSERT_TRUE(mHost->Ok());
    mWindowManager = XOpenDisplay(nullptr);
    ASSERT_NE(mWindowManager, nullptr);
    for (std::size_t i = 0; i < 2; ++i)
    {
      mComponents[i] = Bundle::Get().CreateComponent();
      ASSERT_NE(mComponents[i], nullptr);
      FUnknown* context = i == 0 ? static_cast<FUnknown*>(&mBareContext) : static_cast<FUnknown*>(&mContext);
      ASSERT_EQ(mComponents[i]->initialize(context), kResultOk);
      mControllers[i] = Query<Vst::IEditController>(mComponents[i]);
      ASSERT_NE(mControllers[i], nullptr);
    }
    // The plug-in object offered a run loop registered its idle timer at initialisation.
    ASSERT_EQ(mPluginRunLoop.TimerCount(), 1u);
  }

  void TearDown() override
  {
    for (std::size_t i = 0; i < 2; ++i)
    {
      if (mControllers[i])
        mControllers[i]->release();
      if (mComponents[i])
      {
        mComponents[i]->terminate();
        mComponents[i]->release();
      }
    }
    if (mWindowManager)
      XCloseDisplay(mWindowManager);
    mHost.reset();
    mServer.Stop();
    mDataHome.reset();
  }

  // The editor of a plug-in made here in the same state, drawn without a window.
  static PixelImage HeadlessPicture()
  {
    Velquin plug(InstanceInfo{kAPIVST3, nullptr});
    plug.SetSampleRateAndBlockSize(44100.0, 512);
    plug.OnParamReset(kReset);
    auto* ui = dynamic_cast<IGraphicsHeadless*>(OpenEditor(plug, nullptr));
    EXPECT_NE(ui, nullptr);
    if (!ui)
      return {};
    plug.OnIdleTick();
    ui->DrawDirty();
    PixelImage picture = ui->GetCanvas().Pixels();
    CloseEditor(plug);
    return picture;
  }

  // The host's window for one opening: a child of the test's top-level window, not yet mapped.
  Window MakeParent(int width, int height) const
  {
    Display* display = mHost->GetDisplay();
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    const Window parent = XCreateWindow(display, mHost->GetWindow(), 0, 0, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWBackPixel, &attributes);
    XSync(display, False);
    return parent;
  }

  void Map(Window parent) const
  {
    XMapWindow(mHost->GetDisplay(), parent);
    XSync(mHost->GetDisplay(), False);
  }

  static Window FirstChild(Display* display, Window parent)
  {
    Window root = 0, grandParent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window child = 0;
    if (XQueryTree(display, parent, &root, &grandParent, &children, &count) && count > 0)
      child = children[0];
    if (children)
      XFree(children);
    return child;
  }

  // One opening done as `o` says; returns what the editor window shows after the first idle
  // tick with the window mapped, and after the descriptor work that is pending then.
  PixelImage OpenAndShoot(const Opening& o)
  {
    RunLoop& loop = o.pluginHasRunLoop ? mPluginRunLoop : mViewRunLoop;
    loop.Configure(o.timersFirst, o.coarseTimers, o.fireNewTimersAtOnce);
    if (o.descriptorThread)
      loop.StartDescriptorThread();
    Frame frame(loop);
    Display* display = mHost->GetDisplay();

    IPlugView* view = mControllers[o.pluginHasRunLoop ? 1 : 0]->createView(Vst::ViewType::kEditor);
    EXPECT_NE(view, nullptr);
    if (!view)
      return {};
    ViewRect size;
    EXPECT_EQ(view->getSize(&size), kResultTrue);
    const Window parent =
      MakeParent(o.parentStartsSmall ? 1 : size.getWidth(), o.parentStartsSmall ? 1 : size.getHeight());
    if (o.mapAt == MapAt::BeforeAttach)
      Map(parent);

    std::thread windowManager;
    if (o.mapAt == MapAt::ByWindowManager)
      windowManager = std::thread([this, parent, delay = o.mapDelayUs] {
        std::this_thread::sleep_for(microseconds(delay));
        XMapWindow(mWindowManager, parent);
        XSync(mWindowManager, False);
      });
    if (o.frameBeforeAttach)
      view->setFrame(&frame);
    EXPECT_EQ(
      view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)), kPlatformTypeX11EmbedWindowID),
      kResultOk);
    if (!o.frameBeforeAttach)
      view->setFrame(&frame);
    if (o.parentStartsSmall)
    {
      XResizeWindow(display, parent, static_cast<unsigned>(size.getWidth()), static_cast<unsigned>(size.getHeight()));
      XSync(display, False);
    }
    if (o.mapAt == MapAt::RightAfterAttach)
      Map(parent);
    if (o.holdLoopMs > 0)
      std::this_thread::sleep_for(milliseconds(o.holdLoopMs));
    if (o.mapAt == MapAt::AfterLoopTurns)
    {
      const Clock::time_point end = Clock::now() + milliseconds(40) + microseconds(o.mapDelayUs);
      while (Clock::now() < end)
        loop.RunOnce(std::chrono::duration_cast<milliseconds>(end - Clock::now()));
      Map(parent);
    }
    if (windowManager.joinable())
      windowManager.join();

    // The window is mapped now: the loop runs up to the first idle tick, then the work that is
    // pending on the descriptors.
    const Clock::time_point deadline = Clock::now() + milliseconds(3000);
    int ticks = 0;
    while (ticks == 0 && Clock::now() < deadline)
      ticks += loop.RunOnce(milliseconds(100));
    EXPECT_GT(ticks, 0) << "no idle tick";
    XSync(display, False);
    loop.RunOnce(milliseconds(0));
    loop.WaitUntilDescriptorsQuiet();

    const Window editor = FirstChild(display, parent);
    PixelImage shot = editor ? mHost->Screenshot(editor) : PixelImage{};

    view->removed();
    view->setFrame(nullptr);
    view->release();
    loop.StopDescriptorThread();
    XDestroyWindow(display, parent);
    XSync(display, False);
    EXPECT_EQ(loop.HandlerCount(), 0u);
    return shot;
  }

  std::optional<test::ScopedDataHome> mDataHome;
  test::XvfbServer mServer;
  std::unique_ptr<test::HostWindow> mHost;
  Display* mWindowManager = nullptr;
  RunLoop mPluginRunLoop; // offered at initialisation and through the frame
  RunLoop mViewRunLoop;   // offered through the frame only
  RunLoopContext mContext{mPluginRunLoop};
  BareContext mBareContext;
  std::array<Vst::IComponent*, 2> mComponents{};
  std::array<Vst::IEditController*, 2> mControllers{};
};

TEST_F(Vst3EditorOpening, EveryOpeningShowsTheWholeEditorAfterTheFirstIdleTick)
{
  const PixelImage expected = HeadlessPicture();
  ASSERT_EQ(expected.width, kEditorW);
  ASSERT_EQ(expected.height, kEditorH);

  int incomplete = 0;
  const std::vector<Opening> openings = Openings(kOpenings);
  for (std::size_t i = 0; i < openings.size(); ++i)
  {
    SCOPED_TRACE("opening " + std::to_string(i) + ": " + openings[i].Describe());
    const PixelImage shot = OpenAndShoot(openings[i]);
    ASSERT_EQ(shot.width, kEditorW);
    ASSERT_EQ(shot.height, kEditorH);
    const int differing = test::DifferingPixels(shot, expected, 0, 0, kEditorW, kEditorH, 0);
    EXPECT_EQ(differing, 0);
    incomplete += differing > 0 ? 1 : 0;
  }
  EXPECT_EQ(incomplete, 0) << "of " << openings.size() << " openings";
}

} // namespace
} // namespace velquin
