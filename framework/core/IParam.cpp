/*
 * Implements a parameter's set-up, the mapping between its stored value and a normalised 0..1
 * position through a cloneable shape, and conversion between values and text. InitDouble must run
 * before the value means anything: it orders the bounds, derives the display precision from the
 * step and stores the constrained default. InitEnum builds on InitDouble and then adds display
 * texts.
 */
#include "framework/core/IParam.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace velquin {
namespace {

// Number of decimals a step has: 0.01 -> 2, 1.0 -> 0, 0.5 -> 1.
int DecimalsOf(double step)
{
  int decimals = 0;
  double scaled = std::fabs(step);
  // Multiplies by ten until the step is whole, within a tolerance relative to its size that
  // absorbs binary rounding. For example, 0.25 gives 2.5 and then 25, so 2 decimals. The count
  // stops at 6 for steps that never become whole.
  while (decimals < 6 && std::fabs(scaled - std::round(scaled)) > 1e-9 * std::max(1.0, scaled))
  {
    scaled *= 10.0;
    ++decimals;
  }
  return decimals;
}

double Clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

} // namespace

double IParam::ShapeLinear::NormalizedToValue(double normalized, const IParam& param) const
{
  return param.GetMin() + normalized * param.GetRange();
}

double IParam::ShapeLinear::ValueToNormalized(double value, const IParam& param) const
{
  // A zero range, with min equal to max, maps to 0 instead of dividing by zero.
  return param.GetRange() > 0.0 ? (value - param.GetMin()) / param.GetRange() : 0.0;
}

double IParam::ShapePowCurve::NormalizedToValue(double normalized, const IParam& param) const
{
  // With min 0, max 100 and exponent 2, a normalised 0.5 gives 0 + 0.25 * 100 = 25.
  return param.GetMin() + std::pow(normalized, mExponent) * param.GetRange();
}

double IParam::ShapePowCurve::ValueToNormalized(double value, const IParam& param) const
{
  if (param.GetRange() <= 0.0)
    return 0.0;
  // The inverse of the curve: 25 in 0..100 gives 0.25, and 0.25^(1/2) = 0.5. The clamp keeps the
  // base non-negative, because pow of a negative base with a fractional exponent is NaN.
  return std::pow(Clamp01((value - param.GetMin()) / param.GetRange()), 1.0 / mExponent);
}

IParam::IParam() : mShape(std::make_unique<ShapeLinear>()) {}

void IParam::InitDouble(const char* name, double defaultValue, double minValue, double maxValue,
                        double step, const char* label, int flags, const char* group,
                        const Shape& shape)
{
  mName = name ? name : "";
  mLabel = label ? label : "";
  mGroup = group ? group : "";
  mType = kTypeDouble;
  // Reversed bounds are accepted and swapped.
  mMin = std::min(minValue, maxValue);
  mMax = std::max(minValue, maxValue);
  // A step of zero or below becomes 0.001, which gives 3 display decimals.
  mStep = step > 0.0 ? step : 0.001;
  mFlags = flags;
  mDisplayPrecision = DecimalsOf(mStep);
  // Clones the shape, because the caller's argument is often a temporary default.
  mShape = shape.Clone();
  mDisplayTexts.clear();
  // Must come after the range, step and flags are set, because Constrain reads them. A NaN default
  // falls back to the previous mDefault.
  mDefault = Constrain(defaultValue);
  mValue.store(mDefault);
}

void IParam::InitEnum(const char* name, int defaultValue, int nEnums, const char* label,
                      int flags, const char* group, std::initializer_list<const char*> displayTexts)
{
  InitDouble(name, defaultValue, 0.0, std::max(0, nEnums - 1), 1.0, label,
             flags | kFlagStepped, group, ShapeLinear());
  // Set after InitDouble, which writes kTypeDouble.
  mType = kTypeEnum;
  // Texts get the values 0, 1, 2… in list order, and every text is kept, even beyond nEnums.
  int value = 0;
  for (const char* text : displayTexts)
    SetDisplayText(value++, text);
}

void IParam::SetDisplayText(double value, const char* text)
{
  // Duplicates are appended as well; lookups return the first match.
  mDisplayTexts.push_back({value, text ? text : ""});
}

double IParam::Constrain(double value) const
{
  if (std::isnan(value))
    value = mDefault;
  if (GetStepped() && mStep > 0.0)
    value = std::round(value / mStep) * mStep; // std::round: half away from zero
  return std::clamp(value, mMin, mMax);
}

double IParam::ToNormalized(double value) const
{
  // The value is clamped into range before the shape sees it, and the shape's result is clamped to
  // 0..1.
  return Clamp01(mShape->ValueToNormalized(std::clamp(value, mMin, mMax), *this));
}

double IParam::FromNormalized(double normalized) const
{
  return Constrain(mShape->NormalizedToValue(Clamp01(normalized), *this));
}

const char* IParam::GetDisplayText(double value) const
{
  for (const DisplayText& entry : mDisplayTexts)
    if (entry.value == value)
      return entry.text.c_str();
  return nullptr;
}

const char* IParam::GetDisplayTextAtIdx(int idx, double* value) const
{
  if (idx < 0 || idx >= NDisplayTexts())
    return nullptr;
  if (value)
    *value = mDisplayTexts[static_cast<size_t>(idx)].value;
  return mDisplayTexts[static_cast<size_t>(idx)].text.c_str();
}

bool IParam::MapDisplayText(const char* text, double& value) const
{
  if (!text)
    return false;
  for (const DisplayText& entry : mDisplayTexts)
    if (entry.text == text)
    {
      value = entry.value;
      return true;
    }
  return false;
}

std::string IParam::GetDisplay(double value) const
{
  if (GetStepped())
    value = Constrain(value);
  if (const char* text = GetDisplayText(value))
    return text;

  // A value that rounds to zero at the shown precision prints as "0.00", never "-0.00".
  const double smallest = 0.5 * std::pow(10.0, -mDisplayPrecision);
  // At 2 decimals, smallest is 0.005, so -0.004 prints as 0.00.
  if (std::fabs(value) < smallest)
    value = 0.0;
  // to_chars ignores the process locale: hosts may set one with a decimal comma.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
                                    std::chars_format::fixed, mDisplayPrecision);
  return std::string(buffer, result.ptr);
}

std::string IParam::GetDisplayWithLabel() const
{
  std::string text = GetDisplay();
  // The label is added only when a number is shown, not a display text.
  if (!mLabel.empty() && GetDisplayText(Value()) == nullptr)
    text += " " + mLabel;
  return text;
}

bool IParam::StringToValue(const char* text, double& value) const
{
  if (!text)
    return false;
  // Display texts are tried before numbers, so a text reading "10" that is mapped to 3 yields 3.
  if (MapDisplayText(text, value))
    return true;
  const char* begin = text;
  // from_chars accepts neither leading blanks nor '+', so they are skipped here. Trailing text
  // after the number is ignored, and the result is not constrained.
  while (*begin == ' ' || *begin == '\t')
    ++begin;
  if (*begin == '+')
    ++begin;
  const char* end = begin + std::strlen(begin);
  double parsed = 0.0;
  const auto result = std::from_chars(begin, end, parsed);
  if (result.ec != std::errc() || std::isnan(parsed))
    return false;
  value = parsed;
  return true;
}

} // namespace velquin
