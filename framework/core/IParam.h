#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Relaxed.h"

namespace velquin {

// One plug-in parameter: definition (name, range, step, label, flags, group, curve, display
// texts) and its current value. Definitions are made once on the constructing thread; the value
// is read and written from any thread, always whole (relaxed atomic).
class IParam
{
public:
  enum EParamType { kTypeNone, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };

  enum EFlags
  {
    kFlagsNone = 0,
    kFlagCannotAutomate = 1 << 0,
    kFlagStepped = 1 << 1,
  };

  // Maps a normalised 0..1 value to the parameter's range and back.
  struct Shape
  {
    virtual ~Shape() = default;
    virtual std::unique_ptr<Shape> Clone() const = 0;
    virtual double NormalizedToValue(double normalized, const IParam& param) const = 0;
    virtual double ValueToNormalized(double value, const IParam& param) const = 0;
  };

  struct ShapeLinear : Shape
  {
    std::unique_ptr<Shape> Clone() const override { return std::make_unique<ShapeLinear>(*this); }
    double NormalizedToValue(double normalized, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
  };

  // value = min + n^exponent * (max - min); gives more travel to one end of the range.
  struct ShapePowCurve : Shape
  {
    explicit ShapePowCurve(double exponent) : mExponent(exponent) {}
    std::unique_ptr<Shape> Clone() const override { return std::make_unique<ShapePowCurve>(*this); }
    double NormalizedToValue(double normalized, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
    double mExponent;
  };

  IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void InitDouble(const char* name, double defaultValue, double minValue, double maxValue,
                  double step, const char* label = "", int flags = kFlagsNone,
                  const char* group = "", const Shape& shape = ShapeLinear());

  // An integer parameter 0..nEnums-1, step 1, stepped; display texts in value order.
  void InitEnum(const char* name, int defaultValue, int nEnums, const char* label = "",
                int flags = kFlagsNone, const char* group = "",
                std::initializer_list<const char*> displayTexts = {});

  void SetDisplayText(double value, const char* text);

  // Value, in the parameter's own unit.
  double Value() const { return mValue.load(); }
  int Int() const { return static_cast<int>(Value()); }
  double GetNormalized() const { return ToNormalized(Value()); }

  // Rounds to the step when stepped (half away from zero), clamps, stores. Nobody is told.
  void Set(double value) { mValue.store(Constrain(value)); }
  // A normalized value equal to the current one leaves the value exactly as it is: hosts and
  // controls send back what they read, and the way back from normalized may round differently.
  void SetNormalized(double normalized)
  {
    if (normalized != GetNormalized())
      Set(FromNormalized(normalized));
  }
  void SetToDefault() { Set(mDefault); }

  double Constrain(double value) const;
  double ToNormalized(double value) const;
  double FromNormalized(double normalized) const;

  // The display text of the current (or a given) value: the text of an enumerated value, or the
  // number with as many decimals as the step has. No label.
  std::string GetDisplay() const { return GetDisplay(Value()); }
  std::string GetDisplay(double value) const;
  std::string GetDisplayWithLabel() const;

  // Text typed by a user or sent by a host: a display text or a number. False when neither.
  bool StringToValue(const char* text, double& value) const;

  const char* GetName() const { return mName.c_str(); }
  const char* GetLabel() const { return mLabel.c_str(); }
  const char* GetGroup() const { return mGroup.c_str(); }
  EParamType Type() const { return mType; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetRange() const { return mMax - mMin; }
  double GetStep() const { return mStep; }
  double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(mDefault) : mDefault; }
  int GetFlags() const { return mFlags; }
  bool GetStepped() const { return (mFlags & kFlagStepped) != 0; }
  bool GetCanAutomate() const { return (mFlags & kFlagCannotAutomate) == 0; }
  int GetDisplayPrecision() const { return mDisplayPrecision; }
  const Shape& GetShape() const { return *mShape; }

  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  // The display text attached to exactly this value, or nullptr.
  const char* GetDisplayText(double value) const;
  const char* GetDisplayTextAtIdx(int idx, double* value = nullptr) const;
  bool MapDisplayText(const char* text, double& value) const;

private:
  struct DisplayText
  {
    double value;
    std::string text;
  };

  std::string mName;
  std::string mLabel;
  std::string mGroup;
  EParamType mType = kTypeNone;
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mDefault = 0.0;
  int mFlags = kFlagsNone;
  int mDisplayPrecision = 0;
  std::unique_ptr<Shape> mShape;
  std::vector<DisplayText> mDisplayTexts;
  Relaxed<double> mValue{0.0};
};

} // namespace velquin
