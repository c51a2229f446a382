#pragma once

#include "framework/graphics/IInput.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velquin {

// The editing model of a one-line text field: text, caret, selection and undo, driven by keys
// and pointer positions. Positions are in the same unit as the measure function's offsets.
class TextEditModel
{
public:
  // Returns the left edge of every character boundary of a line (size + 1 entries).
  using MeasureFunc = std::function<std::vector<float>(std::u32string_view)>;

  explicit TextEditModel(MeasureFunc measure);
  ~TextEditModel();
  TextEditModel(const TextEditModel&) = delete;
  TextEditModel& operator=(const TextEditModel&) = delete;

  // Replaces the text (cut to maxLength characters; 0 = no limit) and selects all of it.
  void Reset(const std::string& utf8, int maxLength);

  std::string GetUtf8() const;
  const std::u32string& GetText() const;
  int Cursor() const;
  int SelectionStart() const; // equal to SelectionEnd when nothing is selected
  int SelectionEnd() const;
  // Offsets of the character boundaries of the current text.
  const std::vector<float>& Offsets() const;

  // Editing keys and typed text. False for keys the model does not use (Enter, Escape, Tab).
  bool Key(const IKeyPress& key);
  // Pointer positions relative to the start of the text.
  void Click(float x);
  void Drag(float x);
  void SelectAll();

private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

} // namespace velquin
