#pragma once

#include "framework/graphics/IControl.h"
#include "framework/graphics/TextEditModel.h"

#include <memory>
#include <string>

namespace velquin {

// The in-place text field that IGraphics::PromptUserInput opens over a control: typed in the
// control's text style with the style's text-entry colours. Enter confirms, Escape cancels,
// a click elsewhere confirms.
class ITextEntryControl : public IControl
{
public:
  ITextEntryControl();
  ~ITextEntryControl() override;

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override;

  // Shows the field over bounds with the text selected; maxLength limits the characters
  // (0 = no limit).
  void Begin(const IRECT& bounds, const IText& style, const std::string& text, int maxLength);
  bool IsEditing() const { return mEditing; }
  std::string GetString() const { return mModel.GetUtf8(); }

  // Keys while editing; Enter and Escape end the entry.
  bool OnKeyDown(const IKeyPress& key);
  // Ends the entry and hands the text to the graphics context (commit) or drops it.
  void End(bool commit);

private:
  float TextStartX() const;

  TextEditModel mModel;
  bool mEditing = false;
};

} // namespace velquin
