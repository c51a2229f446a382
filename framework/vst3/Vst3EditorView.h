#pragma once

#include "framework/vst3/Vst3ViewTimer.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <atomic>
#include <mutex>

namespace velquin {

class IPlugVST3;

namespace vst3detail {
class RunLoopCallback;
} // namespace vst3detail

// The plug-in's editor as a VST3 view, for hosts that embed it in an X11 window (Linux) or an
// HWND (Windows). While it is attached to a Linux host, the host's run loop (from the plug-in
// frame) drives it: a frame timer handles the window's events and redraws what is dirty, the X11
// connection's descriptor wakes it when events arrive, and a 20 ms timer runs the framework's
// idle tick (unless the plug-in object already has one from the host) and then services the
// window too. Windows hosts offer no run loop: there the host's message loop brings the window's
// own timer, and a timer of the view's runs the idle tick. The editor asks for another size through the frame. The view's calls
// and its run-loop callbacks take turns: a host that runs some of them on another thread never
// has two of them drawing or talking to the window system at once.
class Vst3EditorView final : public Steinberg::IPlugView, public Steinberg::IPlugViewContentScaleSupport
{
public:
  using tresult = Steinberg::tresult;

  static constexpr Steinberg::uint32 kIdleTimerMs = 20;

  // Holds a reference to the plug-in object for as long as the view exists.
  explicit Vst3EditorView(IPlugVST3& owner);
  ~Vst3EditorView();
  Vst3EditorView(const Vst3EditorView&) = delete;
  Vst3EditorView& operator=(const Vst3EditorView&) = delete;

  // The editor wants the host window to have this size (pixels); true when the host agreed.
  bool RequestResize(int width, int height);
  // The scale factor the host last gave (1 until then).
  float GetContentScale() const { return mContentScale; }
  // The host has removed the view from its window: it is done with it.
  bool WasRemoved() const { return mRemoved; }

  // FUnknown.
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  // IPlugView.
  tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
  tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
  tresult PLUGIN_API removed() override;
  tresult PLUGIN_API onWheel(float distance) override;
  tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
  tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
  tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
  tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
  tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
  tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
  tresult PLUGIN_API canResize() override;
  tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

  // IPlugViewContentScaleSupport.
  tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

private:
  // A reference of the view's own for a callback in progress: a host that releases the view
  // from inside it leaves the deletion to the callback's end.
  class KeepAlive
  {
  public:
    explicit KeepAlive(Vst3EditorView& view) : mView(view) { mView.addRef(); }
    ~KeepAlive() { mView.release(); }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

  private:
    Vst3EditorView& mView;
  };

  void StartRunLoop();
  void StopRunLoop();
  // The view's own idle timer, while attached to a host that gave no run loop.
  void StartOwnTimerIfNeeded();
  void OnFrameTimer();
  void OnIdleTimer();
  void CloseEditorIfOpen();
  // What the editor takes as its screen's scale from us: the host's, once it gave one.
  float HostScreenScale() const { return mContentScaleGiven ? mContentScale : 0.f; }

  std::atomic<Steinberg::int32> mRefCount{1};
  // Held while the view opens, closes or changes its run loop and while a run-loop callback
  // works; a callback that finds it taken skips its turn. The size queries stay outside it: a
  // host may answer our resize request on another thread that asks them meanwhile.
  std::recursive_mutex mEditorLock;
  IPlugVST3& mOwner;
  Steinberg::IPlugFrame* mFrame = nullptr; // not owned: the host keeps it alive while set
  Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
  vst3detail::RunLoopCallback* mFrameTimer = nullptr;
  vst3detail::RunLoopCallback* mIdleTimer = nullptr;
  vst3detail::RunLoopCallback* mEventHandler = nullptr;
  Vst3ViewTimer mOwnIdleTimer;
  bool mAttached = false;
  bool mRemoved = false;
  bool mInResizeRequest = false;
  float mContentScale = 1.f;
  bool mContentScaleGiven = false;
};

} // namespace velquin
