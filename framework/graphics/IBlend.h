#pragma once

namespace velquin {

enum class EBlend
{
  Default, // source over destination
  Add,     // source added to destination
};

// How a drawing operation combines with what is already on the canvas. The weight scales the
// source's opacity (0 draws nothing, 1 draws it as it is).
struct IBlend
{
  EBlend mMethod = EBlend::Default;
  float mWeight = 1.f;

  constexpr IBlend() = default;
  constexpr IBlend(EBlend method, float weight = 1.f) : mMethod(method), mWeight(weight) {}
};

} // namespace velquin
