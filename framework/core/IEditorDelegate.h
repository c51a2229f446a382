#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/core/IParam.h"
#include "framework/core/Lifetime.h"
#include "framework/core/Relaxed.h"
#include "framework/core/IPlugConstants.h"

namespace velquin {

class IGraphics; // framework/graphics: this layer never needs its definition

// Receives the values that the plug-in sends to its open editor. The graphics context
// implements it and updates every control bound to the parameter, without sending anything back.
class IEditorSink
{
public:
  virtual ~IEditorSink() = default;
  virtual void SetControlValuesFromDelegate(int paramIdx, double normalizedValue) = 0;
};

// The link between the plug-in and its editor: the parameters the controls are bound to, the
// way editor changes reach the plug-in, and the way the plug-in's values reach the editor.
class IEditorDelegate
{
public:
  explicit IEditorDelegate(int nParams);
  virtual ~IEditorDelegate();
  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  int NParams() const { return static_cast<int>(mParams.size()); }
  IParam* GetParam(int paramIdx);
  const IParam* GetParam(int paramIdx) const;

  // The plug-in's change handler, called after a parameter value has been stored; the editor
  // also sends commands (indices above the parameter range) through it.
  virtual void OnParamChange(int paramIdx, int source, int sampleOffset) {}

  // Editor to plug-in, on the UI thread.
  virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) {}
  virtual void EndInformHostOfParamChangeFromUI(int paramIdx) {}
  // Stores the value and runs OnParamChange with the editor as source.
  virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue);

  // Plug-in to editor: every control bound to the parameter shows the value (no echo back).
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);

  // Editor opened: by default every parameter's value goes to its controls.
  virtual void OnUIOpen();
  virtual void OnUIClose() {}

  void AttachEditorSink(IEditorSink* sink) { mEditorSink = sink; }
  IEditorSink* GetEditorSink() const { return mEditorSink; }

  // For plug-in code that shows a dialog of the editor's (a nested message loop, in which a host
  // may delete the instance): whether the instance still exists when the dialog has returned.
  LifetimeWatch WatchLifetime() const { return mLifetime.Watch(); }

  // For a call that reaches the plug-in from elsewhere than its host (the editor's window events,
  // a timer of the system's): while the hold exists, the object through which the host reaches
  // the instance, and with it the instance, stays. A host that closes the instance from inside a
  // callback that the call made has it deleted once the call has returned. Nothing is held
  // where no host object does holds (no host, or a format without them).
  virtual CallHold HoldInstanceForCall() { return {}; }

protected:
  std::vector<std::unique_ptr<IParam>> mParams;

private:
  IEditorSink* mEditorSink = nullptr;
  Lifetime mLifetime;
};

// The editor delegate of a plug-in with a drawn editor: how to make the graphics context, how
// to lay it out, and the context while the editor is open.
class IGEditorDelegate : public IEditorDelegate
{
public:
  using MakeGraphicsFunc = std::function<IGraphics*()>;
  using LayoutFunc = std::function<void(IGraphics*)>;

  IGEditorDelegate(int nParams, bool hasUI, int editorWidth, int editorHeight);

  MakeGraphicsFunc mMakeGraphicsFunc;
  LayoutFunc mLayoutFunc;

  // The open editor's graphics context, or nullptr. Set and cleared by the editor lifecycle
  // (framework/graphics), on the UI thread.
  IGraphics* GetUI() const { return mGraphics; }
  void SetUI(IGraphics* graphics, IEditorSink* sink)
  {
    mGraphics = graphics;
    AttachEditorSink(sink);
  }

  // Whether the plug-in offers an editor at all ("has editor" setting).
  bool HasUI() const { return mHasUI.load(); }
  void SetHasUI(bool hasUI) { mHasUI.store(hasUI); }

  int GetEditorWidth() const { return mEditorWidth; }
  int GetEditorHeight() const { return mEditorHeight; }

private:
  IGraphics* mGraphics = nullptr;
  Relaxed<bool> mHasUI;
  int mEditorWidth;
  int mEditorHeight;
};

} // namespace velquin
