#include "framework/vst3/Vst3EditorView.h"

#include "framework/graphics/EditorLifecycle.h"
#include "framework/graphics/IGraphics.h"
#include "framework/vst3/IPlugVST3.h"
#include "framework/vst3/Vst3ViewPlatform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>

namespace velquin {

using namespace Steinberg;

namespace {

bool IidIs(const TUID iid, const FUID& known)
{
  return FUnknownPrivate::iidEqual(iid, known.toTUID());
}

} // namespace

namespace vst3detail {

// A timer or descriptor callback registered with the host's run loop. The host holds its own
// reference; the view detaches it before it goes away, so a late call does nothing. A call
// that is running when the view detaches it (on another thread of the host's) is waited for.
class RunLoopCallback final : public Linux::ITimerHandler, public Linux::IEventHandler
{
public:
  explicit RunLoopCallback(std::function<void()> callback) : mCallback(std::move(callback)) {}

  void Detach()
  {
    const std::lock_guard<std::recursive_mutex> lock(mLock);
    mCallback = nullptr;
  }

  void PLUGIN_API onTimer() override { Run(); }
  void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override { Run(); }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (!obj)
      return kInvalidArgument;
    if (IidIs(iid, FUnknown::iid) || IidIs(iid, Linux::ITimerHandler::iid))
      *obj = static_cast<Linux::ITimerHandler*>(this);
    else if (IidIs(iid, Linux::IEventHandler::iid))
      *obj = static_cast<Linux::IEventHandler*>(this);
    else
    {
      *obj = nullptr;
      return kNoInterface;
    }
    addRef();
    return kResultOk;
  }

  uint32 PLUGIN_API addRef() override { return static_cast<uint32>(mRefCount.fetch_add(1) + 1); }

  uint32 PLUGIN_API release() override
  {
    const int32 count = mRefCount.fetch_sub(1) - 1;
    if (count == 0)
      delete this;
    return static_cast<uint32>(count);
  }

private:
  void Run()
  {
    // The callback may close the view, which detaches us and drops the references that keep
    // us alive: hold one of our own meanwhile.
    addRef();
    {
      const std::lock_guard<std::recursive_mutex> lock(mLock);
      if (mCallback)
      {
        const std::function<void()> callback = mCallback;
        callback();
      }
    }
    release();
  }

  std::atomic<int32> mRefCount{1};
  std::recursive_mutex mLock;
  std::function<void()> mCallback;
};

} // namespace vst3detail

using vst3detail::RunLoopCallback;

namespace {

void DropCallback(Linux::IRunLoop* runLoop, RunLoopCallback*& callback, bool isTimer)
{
  if (!callback)
    return;
  if (runLoop)
  {
    if (isTimer)
      runLoop->unregisterTimer(callback);
    else
      runLoop->unregisterEventHandler(callback);
  }
  callback->Detach();
  callback->release();
  callback = nullptr;
}

} // namespace

Vst3EditorView::Vst3EditorView(IPlugVST3& owner) : mOwner(owner)
{
  mOwner.addRef();
  mOwner.SetEditorView(this);
}

Vst3EditorView::~Vst3EditorView()
{
  if (mAttached)
    removed();
  if (mOwner.GetEditorView() == this)
    mOwner.SetEditorView(nullptr);
  mOwner.release();
}

tresult PLUGIN_API Vst3EditorView::queryInterface(const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  if (IidIs(iid, FUnknown::iid) || IidIs(iid, IPlugView::iid))
    *obj = static_cast<IPlugView*>(this);
  else if (IidIs(iid, IPlugViewContentScaleSupport::iid))
    *obj = static_cast<IPlugViewContentScaleSupport*>(this);
  else
  {
    *obj = nullptr;
    return kNoInterface;
  }
  addRef();
  return kResultOk;
}

uint32 PLUGIN_API Vst3EditorView::addRef()
{
  return static_cast<uint32>(mRefCount.fetch_add(1) + 1);
}

uint32 PLUGIN_API Vst3EditorView::release()
{
  const int32 count = mRefCount.fetch_sub(1) - 1;
  if (count == 0)
    delete this;
  return static_cast<uint32>(count);
}

tresult PLUGIN_API Vst3EditorView::isPlatformTypeSupported(FIDString type)
{
  return type && std::strcmp(type, NativeViewPlatformType()) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API Vst3EditorView::attached(void* parent, FIDString type)
{
  const std::lock_guard<std::recursive_mutex> lock(mEditorLock);
  if (mAttached || !parent || isPlatformTypeSupported(type) != kResultTrue)
    return kResultFalse;
  if (!OpenEditor(mOwner.GetPlug(), parent, HostScreenScale()))
    return kResultFalse;
  mAttached = true;
  StartRunLoop();
  StartOwnTimerIfNeeded();
  ProcessEditorEvents(mOwner.GetPlug()); // the first picture, before the first timer tick
  return kResultOk;
}

tresult PLUGIN_API Vst3EditorView::removed()
{
  const std::lock_guard<std::recursive_mutex> lock(mEditorLock);
  if (!mAttached)
    return kResultFalse;
  StopRunLoop();
  mOwnIdleTimer.Stop();
  CloseEditorIfOpen();
  mAttached = false;
  mRemoved = true;
  return kResultOk;
}

void Vst3EditorView::CloseEditorIfOpen()
{
  CloseEditor(mOwner.GetPlug());
}

void Vst3EditorView::StartRunLoop()
{
  if (!mFrame || mRunLoop)
    return;
  Linux::IRunLoop* runLoop = nullptr;
  if (mFrame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) != kResultOk || !runLoop)
    return; // a host without a run loop gives the editor no time: it stays as first drawn
  mRunLoop = runLoop;

  IGEditorDelegate& plug = mOwner.GetPlug();
  const IGraphics* graphics = plug.GetUI();
  const int fps = graphics ? graphics->FPS() : 60;
  const auto frameMs = static_cast<uint32>(std::max(1, 1000 / std::max(fps, 1)));

  mFrameTimer = new RunLoopCallback([this] { OnFrameTimer(); });
  if (mRunLoop->registerTimer(mFrameTimer, frameMs) != kResultOk)
    DropCallback(nullptr, mFrameTimer, true);

  if (!mOwner.HasIdleTimer())
  {
    mIdleTimer = new RunLoopCallback([this] { OnIdleTimer(); });
    if (mRunLoop->registerTimer(mIdleTimer, kIdleTimerMs) != kResultOk)
      DropCallback(nullptr, mIdleTimer, true);
  }

  const int fd = EditorEventFd(plug);
  if (fd >= 0)
  {
    mEventHandler = new RunLoopCallback([this] { OnFrameTimer(); });
    if (mRunLoop->registerEventHandler(mEventHandler, fd) != kResultOk)
      DropCallback(nullptr, mEventHandler, false);
  }
}

void Vst3EditorView::StartOwnTimerIfNeeded()
{
  // The host's run loop, or the plug-in object's timer from it, gives the time where there is one.
  if (!mAttached || mRunLoop || mOwner.HasIdleTimer())
  {
    mOwnIdleTimer.Stop();
    return;
  }
  if (!mOwnIdleTimer.Running())
    mOwnIdleTimer.Start(kIdleTimerMs, [this] { OnIdleTimer(); });
}

void Vst3EditorView::StopRunLoop()
{
  DropCallback(mRunLoop, mFrameTimer, true);
  DropCallback(mRunLoop, mIdleTimer, true);
  DropCallback(mRunLoop, mEventHandler, false);
  if (mRunLoop)
  {
    mRunLoop->release();
    mRunLoop = nullptr;
  }
}

void Vst3EditorView::OnFrameTimer()
{
  // Handlers may call the host, which may remove and release the view from there.
  const KeepAlive keep(*this);
  // A host that runs this from another thread while the view is busy: the work in progress
  // covers it, and a descriptor with unread events stays readable for the next call.
  const std::unique_lock<std::recursive_mutex> lock(mEditorLock, std::try_to_lock);
  if (!lock.owns_lock() || !mAttached)
    return;
  ProcessEditorEvents(mOwner.GetPlug());
}

void Vst3EditorView::OnIdleTimer()
{
  // The tick may show the About box, whose loop dispatches the host's messages: the host may
  // remove and release the view (and the plug-in object) before it returns.
  const KeepAlive keep(*this);
  const std::unique_lock<std::recursive_mutex> lock(mEditorLock, std::try_to_lock);
  if (!lock.owns_lock() || !mAttached)
    return;
  // The plug-in object may have got a timer of its own from the host meanwhile: one tick only.
  if (!mOwner.HasIdleTimer())
    mOwner.OnIdleTick();
  // What the tick changed is on screen when it ends, also in hosts whose frame timer is
  // coarser than ours or late to start.
  ProcessEditorEvents(mOwner.GetPlug());
}

bool Vst3EditorView::RequestResize(int width, int height)
{
  if (!mFrame || !mAttached || mInResizeRequest)
    return false;
  // The host may remove and release the view from inside its answer.
  const KeepAlive keep(*this);
  ViewRect rect(0, 0, width, height);
  mInResizeRequest = true;
  const bool agreed = mFrame->resizeView(this, &rect) == kResultTrue;
  mInResizeRequest = false;
  return agreed;
}

tresult PLUGIN_API Vst3EditorView::onWheel(float)
{
  return kResultFalse; // the wheel reaches the window directly
}

tresult PLUGIN_API Vst3EditorView::onKeyDown(char16, int16, int16)
{
  return kResultFalse; // the editor uses keys only for its text entry, which takes the focus itself
}

tresult PLUGIN_API Vst3EditorView::onKeyUp(char16, int16, int16)
{
  return kResultFalse;
}

tresult PLUGIN_API Vst3EditorView::getSize(ViewRect* size)
{
  if (!size)
    return kInvalidArgument;
  int width = 0, height = 0;
  if (!GetEditorWindowSize(mOwner.GetPlug(), width, height, HostScreenScale()))
    return kResultFalse;
  *size = ViewRect(0, 0, width, height);
  return kResultTrue;
}

tresult PLUGIN_API Vst3EditorView::onSize(ViewRect* newSize)
{
  // The editor sets its own size (scale) and asks the host to follow; a host's other size
  // leaves the editor as it is.
  return newSize ? kResultTrue : kInvalidArgument;
}

tresult PLUGIN_API Vst3EditorView::onFocus(TBool)
{
  return kResultTrue;
}

tresult PLUGIN_API Vst3EditorView::setFrame(IPlugFrame* frame)
{
  const std::lock_guard<std::recursive_mutex> lock(mEditorLock);
  mFrame = frame;
  if (!frame)
  {
    StopRunLoop();
    StartOwnTimerIfNeeded();
  }
  else if (mAttached)
  {
    StartRunLoop();
    StartOwnTimerIfNeeded();
    // What arrived before the connection was watched (the window's exposure) is handled now,
    // not at the first timer tick.
    ProcessEditorEvents(mOwner.GetPlug());
  }
  return kResultTrue;
}

tresult PLUGIN_API Vst3EditorView::canResize()
{
  return kResultFalse; // the corner grip rescales; the host window follows through resizeView
}

tresult PLUGIN_API Vst3EditorView::checkSizeConstraint(ViewRect* rect)
{
  if (!rect)
    return kInvalidArgument;
  int width = 0, height = 0;
  if (!GetEditorWindowSize(mOwner.GetPlug(), width, height, HostScreenScale()))
    return kResultFalse;
  *rect = ViewRect(rect->left, rect->top, rect->left + width, rect->top + height);
  return kResultTrue;
}

tresult PLUGIN_API Vst3EditorView::setContentScaleFactor(ScaleFactor factor)
{
  if (!(factor > 0.f) || std::isinf(factor))
    return kInvalidArgument;
  // The screen's scale, before or after the view is attached: where the editor follows it, it is
  // drawn at it times the user's "GUI Scale", and the host hears of the new size through
  // resizeView. Hosts whose windows the system scales (not DPI aware) give none, or 1.
  const std::lock_guard<std::recursive_mutex> lock(mEditorLock);
  mContentScale = factor;
  mContentScaleGiven = ViewFollowsHostContentScale();
  if (!mContentScaleGiven)
    return kResultTrue; // recorded only
  if (IGraphics* graphics = mAttached ? mOwner.GetPlug().GetUI() : nullptr)
    graphics->SetScreenScaleFromHost(factor);
  return kResultTrue;
}

} // namespace velquin
