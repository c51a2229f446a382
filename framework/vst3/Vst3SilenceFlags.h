#pragma once

#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace velquin::vst3 {

// The silence flags of a processed bus: every channel's bit when all of its first `nFrames`
// samples are zero in every channel, none otherwise. Hosts skip work downstream of a silent
// bus. `is64` says which of the bus's buffer arrays holds the samples.
Steinberg::uint64 SilenceFlagsOf(const Steinberg::Vst::AudioBusBuffers& bus, Steinberg::int32 nFrames, bool is64);

} // namespace velquin::vst3
