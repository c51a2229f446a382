#pragma once

#include "framework/core/IEditorDelegate.h"
#include "framework/graphics/BitmapStore.h"
#include "framework/graphics/Canvas.h"
#include "framework/graphics/DesktopServices.h"
#include "framework/graphics/FontStore.h"
#include "framework/graphics/IBitmap.h"
#include "framework/graphics/IBlend.h"
#include "framework/graphics/IColor.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/IInput.h"
#include "framework/graphics/IRECT.h"
#include "framework/graphics/IText.h"
#include "framework/graphics/ResourceLookup.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velquin {

class ICornerResizerControl;
class IPopupMenu;
class ITextEntryControl;

// How dragging the corner resize grip changes the editor: its draw scale or its size in points.
enum class EUIResizerMode
{
  Scale = 0,
  Size = 1,
};

inline constexpr float kMinDrawScale = 0.5f;
inline constexpr float kMaxDrawScale = 3.f;
inline constexpr float kMinScreenScale = 0.5f;
inline constexpr float kMaxScreenScale = 8.f;

// Family that tooltips and text entry fall back to.
inline constexpr const char* kDefaultFontFamily = "Roboto-Regular";

// The editor's graphics context: owns the controls, routes the pointer and keyboard to them,
// draws them in software into an RGBA canvas at a draw scale, and offers the dialogs, menus
// and services that controls use. A back end (headless, or a window) derives from it, feeds it
// events in editor points and shows the canvas. Everything runs on the UI thread.
class IGraphics : public IEditorSink
{
public:
  IGraphics(IGEditorDelegate& delegate, int width, int height, int fps = 60, float scale = 1.f);
  ~IGraphics() override;
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // The plug-in; only while the context is not detached (IsDetached).
  IGEditorDelegate& GetDelegate() const { return *mDelegate; }

  // --- Lifetime ---

  // Ends the editor, as the editor lifecycle's close does: a nested loop of ours that is running
  // (a menu, a message box, a file dialog) ends as if dismissed or cancelled, the window closes
  // and the context lets go of the plug-in. The context is deleted now or, while calls into it
  // are still on the stack (the close came from a message that one of them dispatched, or from a
  // host call that one of them made), once the outermost of them has returned.
  void Dispose();
  // True once Dispose let go of the plug-in while calls into the context were still running:
  // they finish without reaching the plug-in, which may be gone too. A control whose dialog has
  // returned checks it before it acts on the dialog's answer.
  bool IsDetached() const { return mDelegate == nullptr; }

  // --- Window and drawing context (the back end) ---

  // Creates the window (if any) and the drawing context. True when drawing is possible.
  virtual bool OpenWindow(void* parent) = 0;
  virtual void CloseWindow() = 0;
  // Whether the context still shows in that host window: false once the host destroyed the
  // window (and ours in it) or when it is another one. A context without a window answers true.
  virtual bool ShowsIn(void* parentWindow) const { return true; }
  bool DrawingContextReady() const { return mDrawingContextReady; }
  // A windowed back end's connection to the window system, for hosts that watch it in their run
  // loop: -1 when there is none.
  virtual int PlatformEventFd() const { return -1; }
  // Handles what the window system sent (pointer, keys, exposure) and redraws what is dirty,
  // at most at the frame rate. Called on the UI thread by the format's idle or timer calls.
  virtual void ProcessPlatformEvents() {}
  int FPS() const { return mFPS; }

  // --- Resources ---

  // Where packed bitmaps and fonts come from; the deliverables hand in their packed resources.
  void SetResourceLookup(ResourceLookup lookup);
  // Registers a font family from a packed TTF file. False when it cannot be loaded.
  bool LoadFont(const char* family, const char* fileName);
  // A bitmap by its requested name, from the packed image of twice its size; sizes in points.
  // Invalid (drawing nothing) when the resource is missing.
  IBitmap LoadBitmap(const char* name, int nFrames = 1, bool framesAreHorizontal = false);

  // --- Drawing, in editor points, for use inside IControl::Draw ---

  // Draws frame `frame` (counted from 1, clamped) with its top-left corner at the rectangle's,
  // cut to the rectangle.
  void DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int frame = 1, const IBlend* blend = nullptr);
  void FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr);
  // Returns the width of the text; bounds becomes the text's box placed inside the given
  // bounds by the style's alignment. Lines are separated by '\n'.
  float MeasureText(const IText& text, const char* str, IRECT& bounds) const;
  void DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend = nullptr);
  // Left edge of every character boundary of one line of text, in points from its start.
  std::vector<float> MeasureCaretOffsets(const IText& text, std::u32string_view line) const;

  // --- Controls ---

  // Attach order is draw order (later controls cover earlier ones) and gives the index.
  // Calls the control's OnInit and shows the value of its parameter. Returns the control.
  IControl* AttachControl(std::unique_ptr<IControl> control, int tag = kNoTag);
  // The one corner resize grip, kept apart from the control list (it has no index) and drawn
  // above it. Sets the resize mode; a second grip is discarded.
  void AttachCornerResizer(std::unique_ptr<ICornerResizerControl> control, EUIResizerMode mode,
                           bool layoutOnResize);
  // The in-place text entry that PromptUserInput opens; a default one when none is given.
  void AttachTextEntryControl(std::unique_ptr<ITextEntryControl> control = nullptr);

  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) const;
  IControl* GetControlWithTag(int tag) const;
  // Index of an attached control, or -1 (also for the grip and the text entry).
  int GetControlIdx(const IControl* control) const;
  ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }
  ITextEntryControl* GetTextEntryControl() const { return mTextEntry.get(); }
  void RemoveAllControls();

  // --- Size and scale ---

  int Width() const { return mWidth; }   // points
  int Height() const { return mHeight; } // points
  IRECT GetBounds() const { return {0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)}; }
  // The user's scale of the editor (its "GUI Scale"), 0.5 to 3.
  float GetDrawScale() const { return mDrawScale; }
  // Device pixels per point at draw scale 1: the screen's, as the window system or the host
  // reports it (1 at 96 DPI on Windows; 1 where the system scales the window itself).
  float GetScreenScale() const { return mScreenScale; }
  // Device pixels per point: what the editor is drawn at, text and bitmaps included.
  float GetTotalScale() const { return mDrawScale * mScreenScale; }
  int WindowWidth() const;  // pixels
  int WindowHeight() const; // pixels

  // The host tells the scale of its screen (VST3's content scale): it holds from now on, over
  // what the window system reports. The window and the host's follow, as after a Resize.
  void SetScreenScaleFromHost(float scale);
  // What the window system reports of the screen's scale (the back end calls it): nothing changes
  // once the host has told its own. Before the window exists (nothing is shown or told then) or
  // while it is open.
  void SetScreenScaleFromSystem(float scale);

  // Orders the two values and limits both to 0.5..3.0; the current scale is brought inside.
  void SetScaleConstraints(float lo, float hi);
  float GetMinScale() const { return mMinScale; }
  float GetMaxScale() const { return mMaxScale; }
  // Limits for dragging the editor's size (points); none by default.
  void SetSizeConstraints(int minW, int maxW, int minH, int maxH);

  // Changes the size in points and the draw scale (clamped to the limits). When anything
  // changes: the grip's OnRescale, every control's OnResize, the host and window are told, all
  // is redrawn and, if the grip asked for it, the layout function runs again.
  void Resize(int width, int height, float scale);

  EUIResizerMode GetResizerMode() const { return mResizerMode; }
  void SetResizerMode(EUIResizerMode mode) { mResizerMode = mode; }
  bool GetResizingInProgress() const { return mResizingInProgress; }
  // From the grip's mouse-down: the following drag resizes or rescales the editor, until the
  // button is released.
  void StartResizeGesture();

  // --- Editor settings ---

  void EnableTooltips(bool enable);
  bool TooltipsEnabled() const { return mTooltipsEnabled; }
  bool TooltipShown() const { return mTooltipShown; }
  void EnableMultiTouch(bool enable) { mMultiTouch = enable; }
  bool MultiTouchEnabled() const { return mMultiTouch; }
  // Mouse-over and mouse-out events reach the controls only while this is on.
  void EnableMouseOver(bool enable);
  bool MouseOverEnabled() const { return mMouseOverEnabled; }
  // Index of the control under the pointer, or -1.
  int GetMouseOver() const { return mMouseOverIdx; }
  void SetMouseOverIdx(int idx) { mMouseOverIdx = idx; }

  // --- Pointer ---

  // Hides or shows the pointer; a locked pointer stays where it was hidden while drag
  // movements still arrive.
  void HideMouseCursor(bool hide = true, bool lock = true);
  bool CursorHidden() const { return mCursorHidden; }
  bool CursorLocked() const { return mCursorLocked; }
  // Returns the previous shape.
  ECursor SetMouseCursor(ECursor cursor);
  ECursor GetMouseCursor() const { return mCursor; }
  // Ends a drag: the captured control gets no more drag or release events.
  void ReleaseMouseCapture();

  // --- Dialogs and services ---

  // Opens the in-place text entry over bounds with the parameter's display text, in the
  // control's text style. Confirming passes the typed value, normalised, to the control's
  // SetValueFromUserInput. Does nothing for a control without a parameter.
  void PromptUserInput(IControl& control, const IRECT& bounds, int valIdx = 0);
  // Shows the menu modally for the control; the menu or submenu in which an item was chosen,
  // or nullptr, reaches the control's OnPopupMenuSelection.
  void CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx = 0);
  // True while a menu is shown.
  bool ShowingPopupMenu() const { return mShowingPopupMenu; }
  // True while a menu, message box or file dialog of ours runs its nested loop.
  bool InModalLoop() const { return mModalLoops > 0; }
  // A modal message box with one OK button.
  void ShowMessageBox(const char* text, const char* caption);
  // Modal file dialog: path receives the chosen file, or becomes empty on cancel. A saved file
  // gets the extension when the user typed none.
  void PromptForFile(std::string& path, EFileAction action, const std::string& folder, const std::string& extension);
  // Opens a web (http, https) or file address in the user's default program, only when the
  // system reports a network connection. False when nothing was opened.
  bool OpenURL(const char* url);
  void SetDesktopServices(std::shared_ptr<DesktopServices> services);

  // --- Events from the back end, in editor points ---

  void OnMouseDown(float x, float y, const IMouseMod& mod);
  void OnMouseUp(float x, float y, const IMouseMod& mod);
  // Pointer movement: a drag while a button is held, otherwise mouse-over tracking.
  void OnMouseMove(float x, float y, const IMouseMod& mod);
  void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  // wheelDelta in the system's units, 120 per notch; controls receive whole notches.
  void OnMouseWheel(float x, float y, const IMouseMod& mod, int wheelDelta);
  // The pointer left the editor.
  void OnMouseOut();
  // True when the key was used (by the text entry).
  bool OnKeyDown(const IKeyPress& key);
  // The back end's frame timer: tooltips follow the clock, then dirty regions are redrawn.
  // Returns the canvas areas that changed.
  std::vector<PixelRect> OnTimer(double nowSeconds);

  // --- Drawing passes ---

  // Redraws every dirty region and returns the canvas areas that changed.
  std::vector<PixelRect> DrawDirty();
  // Redraws everything at the next pass.
  void SetAllControlsDirty();
  const Canvas& GetCanvas() const { return mCanvas; }
  // What the latest pass redrew.
  const std::vector<PixelRect>& LastRedrawnRegions() const { return mLastRedrawn; }

  // --- Called by controls ---

  // SetDirty with the trigger flag: sends the control's value to its parameter as an editor
  // change and shows it on the other controls of that parameter.
  void SendControlValueFromUI(IControl& control);
  // The text entry was confirmed (or cancelled, with commit false).
  void EndTextEntry(bool commit, const std::string& text);

  // IEditorSink: the plug-in sends a value; every control bound to the parameter shows it.
  void SetControlValuesFromDelegate(int paramIdx, double normalizedValue) override;

protected:
  // Back-end hooks. The defaults suit a context without a window.
  virtual void PlatformResize(int widthPx, int heightPx) {}
  virtual void PlatformSetCursor(ECursor cursor) {}
  virtual void PlatformHideCursor(bool hide, bool lock) {}
  // Shows the menu modally; sets the chosen position on the menu or submenu in which an item
  // was chosen and returns that menu, or nullptr when dismissed.
  virtual IPopupMenu* PlatformShowPopupMenu(IPopupMenu& menu, const IRECT& bounds) = 0;
  virtual void PlatformShowMessageBox(const std::string& text, const std::string& caption) = 0;
  // A back end whose system shows tooltips in a window of its own answers true: nothing is then
  // drawn for them, and the hooks below keep the system's tooltip in step.
  virtual bool PlatformShowsTooltips() const { return false; }
  // The tooltip switch changed: the system's tooltip window goes, and a new one is made when
  // tooltips are on and the editor's window exists.
  virtual void PlatformRebuildTooltips() {}
  // The tooltip of the control under the pointer, or empty: none, or tooltips are off.
  virtual void PlatformUpdateTooltip(const std::string& text) {}
  // The window that owns the system's dialogs (its native handle), or null.
  virtual void* PlatformDialogOwner() const { return nullptr; }
  // For a back end that has just made its tooltip window: hands it the current text.
  void ResendPlatformTooltip();
  // A menu, message box or file dialog starts or ends its nested loop (they nest).
  virtual void PlatformModalLoopStarts() {}
  virtual void PlatformModalLoopEnds() {}
  // Dispose: every nested loop of ours that runs now is to end, as if dismissed or cancelled.
  virtual void PlatformEndModalLoops() {}

  // Held by every call that enters the context from outside (the window system, the format's
  // idle, the plug-in): a Dispose meanwhile leaves the deletion to the outermost one. The
  // outermost one also holds the plug-in instance, which a host may close from inside a callback
  // that a handler made: the instance then goes after the context. Declare it first in the
  // function, and touch nothing of the context once it has gone.
  class EntryScope
  {
  public:
    explicit EntryScope(IGraphics& graphics);
    ~EntryScope();
    EntryScope(const EntryScope&) = delete;
    EntryScope& operator=(const EntryScope&) = delete;

  private:
    IGraphics& mGraphics;
    // Let go of after the context's deletion: a member outlives the destructor's body.
    CallHold mInstanceHold;
  };

  void SetDrawingContextReady(bool ready);
  // The registered fonts, for back ends that draw windows of their own (menus, message boxes).
  FontStore& GetFontStore() { return mFonts; }

private:
  struct DrawTarget;

  IControl* HitTest(float x, float y) const;
  void SetupControl(IControl& control, int tag);
  void UpdateMouseOver(float x, float y, const IMouseMod& mod);
  void ClearMouseOver();
  void SetMouseOverControl(IControl* control, float x, float y, const IMouseMod& mod);
  void DragResize(float x, float y);
  void EndResizeGesture();
  void BeginGesture(const IControl& control);
  void EndGesture();
  void UpdatePeers(const IControl& sender, int paramIdx, double value);
  void HideTooltip();
  void SyncPlatformTooltip();
  IRECT TooltipRect() const;
  void DrawTooltip();
  void Invalidate(const IRECT& bounds);
  PixelRect ToPixels(const IRECT& bounds) const;
  void AddPainted(const IRECT& bounds);
  void DrawControl(IControl& control);
  void ForEachControl(const std::function<void(IControl&)>& f);
  void Detach();
  void ApplyScreenScale(float scale);

  // Around the nested loop of a menu, message box or file dialog.
  class ModalLoopScope
  {
  public:
    explicit ModalLoopScope(IGraphics& graphics) : mGraphics(graphics)
    {
      ++mGraphics.mModalLoops;
      mGraphics.PlatformModalLoopStarts();
    }
    ~ModalLoopScope()
    {
      --mGraphics.mModalLoops;
      mGraphics.PlatformModalLoopEnds();
    }
    ModalLoopScope(const ModalLoopScope&) = delete;
    ModalLoopScope& operator=(const ModalLoopScope&) = delete;

  private:
    IGraphics& mGraphics;
  };

  // Null once detached.
  IGEditorDelegate* mDelegate;
  int mEntryDepth = 0;
  bool mDisposePending = false;
  int mModalLoops = 0;
  int mWidth;
  int mHeight;
  int mFPS;
  float mDrawScale;
  float mScreenScale = 1.f;
  bool mScreenScaleFromHost = false;
  float mMinScale = kMinDrawScale;
  float mMaxScale = kMaxDrawScale;
  int mMinWidth = 0, mMaxWidth = 0, mMinHeight = 0, mMaxHeight = 0;
  bool mDrawingContextReady = false;

  BitmapStore mBitmaps;
  FontStore mFonts;
  ResourceLookup mLookup;
  Canvas mCanvas;
  std::shared_ptr<DesktopServices> mDesktop;

  std::vector<std::unique_ptr<IControl>> mControls;
  std::unique_ptr<ICornerResizerControl> mCornerResizer;
  std::unique_ptr<ITextEntryControl> mTextEntry;
  bool mLayoutOnResize = false;
  EUIResizerMode mResizerMode = EUIResizerMode::Scale;

  // Pointer state.
  IControl* mCapturedControl = nullptr;
  int mGestureParamIdx = kNoParameter;
  IControl* mMouseOverControl = nullptr;
  int mMouseOverIdx = -1;
  bool mMouseOverEnabled = false;
  float mLastX = 0.f, mLastY = 0.f;
  bool mCursorHidden = false;
  bool mCursorLocked = false;
  ECursor mCursor = ECursor::Arrow;
  bool mMultiTouch = true;

  // Resize gesture: pointer and editor state when it started.
  bool mResizingInProgress = false;
  bool mResizeStartKnown = false;
  float mResizeStartPxX = 0.f, mResizeStartPxY = 0.f;
  float mResizeStartScale = 1.f;
  int mResizeStartW = 0, mResizeStartH = 0;

  // Text entry target.
  IControl* mTextEntryTarget = nullptr;
  int mTextEntryValIdx = 0;

  // Tooltips, drawn by us.
  bool mTooltipsEnabled = false;
  bool mTooltipShown = false;
  IControl* mTooltipControl = nullptr;
  double mNow = 0.0;
  double mLastPointerMoveTime = 0.0;
  IRECT mTooltipBounds;
  // What the back end's own tooltip was last given.
  std::string mPlatformTooltipText;

  bool mShowingPopupMenu = false;

  // Drawing pass.
  std::vector<IRECT> mInvalidated; // points
  std::vector<PixelRect> mLastRedrawn;
  IControl* mDrawingControl = nullptr;
};

} // namespace velquin
