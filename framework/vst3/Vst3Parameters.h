#pragma once

#include <string>

#include "framework/core/IParam.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace velquin::vst3 {

// The host-side bypass switch. It lies outside the plug-in's parameter indices, which are the
// VST3 parameter IDs of the plug-in's own parameters.
inline constexpr Steinberg::Vst::ParamID kBypassParamId = 0x10000;

// What the host learns about one of the plug-in's parameters: ID, title, unit, step count
// (values - 1 for stepped parameters, 0 for continuous ones), default and flags. Parameters
// that must not be automated lack the automation flag, so hosts offer no lane for them.
void FillParameterInfo(const IParam& param, Steinberg::Vst::ParamID id, Steinberg::Vst::ParameterInfo& info);
void FillBypassParameterInfo(Steinberg::Vst::ParameterInfo& info);

// Display text of a normalised value, without the unit (hosts show the unit field next to it).
std::string DisplayTextOfNormalized(const IParam& param, double normalized);
// A typed display text or number, as a normalised value; false when it is neither.
bool NormalizedFromText(const IParam& param, const std::string& text, double& normalized);

std::string BypassDisplayText(double normalized);
bool BypassNormalizedFromText(const std::string& text, double& normalized);

} // namespace velquin::vst3
