#pragma once

#include "framework/core/IPlugConstants.h"
#include "framework/graphics/IBlend.h"
#include "framework/graphics/IInput.h"
#include "framework/graphics/IRECT.h"
#include "framework/graphics/IText.h"

#include <functional>
#include <string>

namespace velquin {

class IControl;
class IEditorDelegate;
class IGraphics;
class IParam;
class IPopupMenu;

// Runs after a control has sent a value (SetDirty with the trigger flag).
using IActionFunction = std::function<void(IControl*)>;

// An element of the editor: a rectangle, an optional parameter, a value 0..1 and the event and
// drawing operations the graphics context calls on the UI thread. The graphics context owns
// every attached control.
class IControl
{
public:
  explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction actionFunc = nullptr);
  virtual ~IControl();
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // The overridable operations, in the order that derived classes rely on.
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod) {}
  virtual void OnMouseUp(float x, float y, const IMouseMod& mod) {}
  virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) {}
  // By default a double click acts as another mouse-down.
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  // d: whole wheel notches, positive away from the user.
  virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) {}
  // Called for every pointer movement over the control; sets the mouse-over flag and redraws
  // when it changes.
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOut();
  virtual void OnRescale() {}
  virtual void OnResize() {}
  virtual void OnInit() {}
  // The menu or submenu in which an item was chosen (its GetChosenItemIdx), or nullptr when
  // the menu was dismissed.
  virtual void OnPopupMenuSelection(IPopupMenu* selectedMenu, int valIdx) {}
  virtual void Draw(IGraphics& g) = 0;
  // A confirmed text entry: the normalised value typed for the control's parameter.
  virtual void SetValueFromUserInput(double value, int valIdx = 0);
  virtual void SetValueToDefault(int valIdx = kNoValIdx);
  virtual void SetValue(double value, int valIdx = 0);
  // Marks the control for redraw. With the trigger flag the value is also clamped to 0..1 and
  // sent: the bound parameter receives it as an editor change, the other controls of that
  // parameter show it, and the action function runs.
  virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);

  double GetValue(int valIdx = 0) const { return mValue; }
  int NVals() const { return 1; }
  int GetValIdxForPos(float x, float y) const { return 0; }

  int GetParamIdx(int valIdx = 0) const { return mParamIdx; }
  void SetParamIdx(int paramIdx) { mParamIdx = paramIdx; }
  // The bound parameter, or nullptr when there is none or the control is not attached.
  const IParam* GetParam(int valIdx = 0) const;

  const IRECT& GetRECT() const { return mRECT; }
  void SetRECT(const IRECT& bounds) { mRECT = bounds; }
  // Where the pointer counts as over the control.
  const IRECT& GetTargetRECT() const { return mTargetRECT; }
  void SetTargetRECT(const IRECT& bounds) { mTargetRECT = bounds; }
  void SetTargetAndDrawRECTs(const IRECT& bounds) { mRECT = mTargetRECT = bounds; }

  int GetTag() const { return mTag; }
  const IText& GetText() const { return mText; }
  void SetText(const IText& text) { mText = text; }
  const IBlend& GetBlend() const { return mBlend; }
  void SetBlend(const IBlend& blend) { mBlend = blend; }
  const std::string& GetTooltip() const { return mTooltip; }
  void SetTooltip(const char* text) { mTooltip = text ? text : ""; }
  int GetTextEntryLength() const { return mTextEntryLength; }
  void SetTextEntryLength(int length) { mTextEntryLength = length; }
  void SetActionFunction(IActionFunction actionFunc) { mActionFunc = std::move(actionFunc); }

  bool IsHidden() const { return mHide; }
  virtual void Hide(bool hide);
  bool IsDisabled() const { return mDisabled; }
  virtual void SetDisabled(bool disable);
  bool GetIgnoreMouse() const { return mIgnoreMouse; }
  void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
  bool GetPromptDisabled() const { return mDisablePrompt; }
  void DisablePrompt(bool disable) { mDisablePrompt = disable; }
  bool GetDblAsSingleClick() const { return mDblAsSingleClick; }
  void SetDblAsSingleClick(bool single) { mDblAsSingleClick = single; }
  bool GetMouseIsOver() const { return mMouseIsOver; }

  bool IsDirty() const { return mDirty; }
  void ClearDirty() { mDirty = false; }

  // Set when the control is attached; nullptr before.
  IGraphics* GetUI() const { return mGraphics; }
  IEditorDelegate* GetDelegate() const { return mDelegate; }

protected:
  IRECT mRECT;
  IRECT mTargetRECT;
  int mParamIdx = kNoParameter;
  double mValue = 0.0;
  int mTag = kNoTag;
  IText mText;
  IBlend mBlend;
  std::string mTooltip;
  int mTextEntryLength = 8;
  IActionFunction mActionFunc;
  bool mHide = false;
  bool mDisabled = false;
  bool mIgnoreMouse = false;
  bool mDisablePrompt = true;
  bool mDblAsSingleClick = false;
  bool mMouseIsOver = false;
  bool mDirty = true;

private:
  friend class IGraphics;

  IGraphics* mGraphics = nullptr;
  IEditorDelegate* mDelegate = nullptr;
  // What the latest Draw covered, in points; a redraw repaints at least this much so that
  // drawing beyond the rectangle (a value box wider than a knob) never leaves traces.
  IRECT mPaintedBounds;
};

} // namespace velquin
