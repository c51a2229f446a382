#pragma once

// A loud, music-like stereo test sound for the README's render job: a four-on-the-floor kick,
// a bass line, a sustained chord and off-beat hi-hats at 120 beats per minute, normalised so
// that its sample peak sits at a chosen level (above full scale by default, as a limiter's
// input often is). Deterministic: the same settings give the same samples.

#include "tools/host/AudioStream.h"

namespace velquin::host {

struct TestSignalSettings
{
  double seconds = 6.0;
  double sampleRate = 48000.0;
  double peakDbfs = 6.0;
};

AudioBuffer GenerateTestSignal(const TestSignalSettings& settings); // two channels

} // namespace velquin::host
