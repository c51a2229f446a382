#include "framework/graphics/ITextEntryControl.h"

#include "framework/graphics/IGraphics.h"

#include <algorithm>

namespace velquin {

namespace {

constexpr float kCaretWidth = 1.f;
const IColor kSelectionColor{255, 160, 190, 240};

} // namespace

ITextEntryControl::ITextEntryControl()
  : IControl(IRECT()), mModel([this](std::u32string_view line) {
      return GetUI() ? GetUI()->MeasureCaretOffsets(mText, line) : std::vector<float>(line.size() + 1, 0.f);
    })
{
  mHide = true;
}

ITextEntryControl::~ITextEntryControl() = default;

void ITextEntryControl::Begin(const IRECT& bounds, const IText& style, const std::string& text, int maxLength)
{
  SetTargetAndDrawRECTs(bounds);
  mText = style;
  mModel.Reset(text, maxLength);
  mEditing = true;
  Hide(false);
  SetDirty(false);
}

float ITextEntryControl::TextStartX() const
{
  const float width = mModel.Offsets().back();
  if (mText.mAlign == EAlign::Center)
    return mRECT.MW() - 0.5f * width;
  if (mText.mAlign == EAlign::Far)
    return mRECT.R - width;
  return mRECT.L;
}

void ITextEntryControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (!mEditing)
    return;
  mModel.Click(x - TextStartX());
  SetDirty(false);
}

void ITextEntryControl::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  if (!mEditing)
    return;
  mModel.Drag(x - TextStartX());
  SetDirty(false);
}

void ITextEntryControl::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  if (!mEditing)
    return;
  mModel.SelectAll();
  SetDirty(false);
}

bool ITextEntryControl::OnKeyDown(const IKeyPress& key)
{
  if (!mEditing)
    return false;
  if (key.key == EKey::Enter)
  {
    End(true);
    return true;
  }
  if (key.key == EKey::Escape)
  {
    End(false);
    return true;
  }
  mModel.Key(key);
  SetDirty(false);
  return true;
}

void ITextEntryControl::End(bool commit)
{
  if (!mEditing)
    return;
  mEditing = false;
  Hide(true);
  SetDirty(false);
  if (GetUI())
    GetUI()->EndTextEntry(commit, mModel.GetUtf8());
}

void ITextEntryControl::Draw(IGraphics& g)
{
  if (!mEditing)
    return;
  g.FillRect(mText.mTextEntryBGColor, mRECT);

  const std::vector<float>& offsets = mModel.Offsets();
  const float x0 = TextStartX();
  IRECT lineBox = mRECT;
  g.MeasureText(mText, "0", lineBox);
  const float top = lineBox.T;
  const float bottom = lineBox.B;

  const int selStart = mModel.SelectionStart();
  const int selEnd = mModel.SelectionEnd();
  if (selEnd > selStart)
  {
    const IRECT sel(x0 + offsets[static_cast<std::size_t>(selStart)], top,
                    x0 + offsets[static_cast<std::size_t>(selEnd)], bottom);
    g.FillRect(kSelectionColor, sel.Intersect(mRECT));
  }

  IText style = mText;
  style.mFGColor = mText.mTextEntryFGColor;
  style.mAlign = EAlign::Near;
  const std::string text = mModel.GetUtf8();
  if (!text.empty())
    g.DrawText(style, text.c_str(), IRECT(x0, mRECT.T, x0 + offsets.back() + 1.f, mRECT.B));

  if (selEnd == selStart)
  {
    const int cursor = std::clamp(mModel.Cursor(), 0, static_cast<int>(offsets.size()) - 1);
    const float cx = x0 + offsets[static_cast<std::size_t>(cursor)];
    g.FillRect(mText.mTextEntryFGColor, IRECT(cx, top, cx + kCaretWidth, bottom).Intersect(mRECT));
  }
}

} // namespace velquin
