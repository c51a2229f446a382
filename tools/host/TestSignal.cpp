#include "tools/host/TestSignal.h"

#include "tools/host/HostedPlugin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace velquin::host {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kBeatSeconds = 0.5; // 120 beats per minute
constexpr int kBeatsPerBar = 4;

// A band-limited-enough sawtooth from its first harmonics: rich like a synth bass or pad.
double Harmonics(double phase, int count)
{
  double sum = 0.0;
  for (int k = 1; k <= count; ++k)
    sum += std::sin(kTwoPi * k * phase) / k;
  return sum;
}

double NoteHz(int semitonesFromA4)
{
  return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

// Fixed-seed generator so the hats are the same every run.
class Noise
{
public:
  double Next()
  {
    mState = mState * 6364136223846793005ull + 1442695040888963407ull;
    return double(mState >> 11) / double(1ull << 53) * 2.0 - 1.0;
  }

private:
  std::uint64_t mState = 0x5eed5eed5eed5eedull;
};

} // namespace

AudioBuffer GenerateTestSignal(const TestSignalSettings& settings)
{
  if (!(settings.seconds > 0.0) || !(settings.sampleRate > 0.0))
    throw HostError("the test signal needs a positive length and sample rate");
  const double rate = settings.sampleRate;
  const auto frames = std::size_t(std::llround(settings.seconds * rate));

  AudioBuffer buffer;
  buffer.sampleRate = rate;
  buffer.channels.assign(2, std::vector<float>(frames));

  // One bass note and one chord per bar: A, F, C, G.
  constexpr std::array<int, 4> kBassRoots = {-36, -40, -45, -38}; // A1, F1, C1, G1
  constexpr std::array<std::array<int, 3>, 4> kChords = {{{-12, -9, -5}, {-16, -12, -9}, {-9, -5, -2}, {-14, -10, -7}}};

  Noise noise;
  double previousNoise = 0.0;
  double kickPhase = 0.0;
  std::vector<double> left(frames), right(frames);
  for (std::size_t n = 0; n < frames; ++n)
  {
    const double t = double(n) / rate;
    const auto beat = std::int64_t(t / kBeatSeconds);
    const double inBeat = t - double(beat) * kBeatSeconds;
    const auto bar = std::size_t((beat / kBeatsPerBar) % 4);

    // Kick: a sine that falls from 120 Hz to 50 Hz, decaying fast.
    const double kickHz = 50.0 + 70.0 * std::exp(-inBeat / 0.03);
    kickPhase += kickHz / rate;
    const double kick = std::sin(kTwoPi * kickPhase) * std::exp(-inBeat / 0.15);

    // Bass: the bar's root on every beat, plucked.
    const double bass = Harmonics(NoteHz(kBassRoots[bar]) * t, 8) * std::exp(-inBeat / 0.25);

    // Chord: three sustained notes with a slow swell, a little wider on the right.
    double chordLeft = 0.0, chordRight = 0.0;
    for (std::size_t v = 0; v < 3; ++v)
    {
      const double note = Harmonics(NoteHz(kChords[bar][v]) * t, 6);
      chordLeft += note * (1.0 - 0.15 * double(v));
      chordRight += note * (0.7 + 0.15 * double(v));
    }
    const double swell = 0.75 + 0.25 * std::sin(kTwoPi * 0.25 * t);

    // Hats: bright noise bursts on the off-beats.
    const double white = noise.Next();
    const double bright = white - previousNoise;
    previousNoise = white;
    const double offBeat = inBeat - kBeatSeconds / 2;
    const double hat = offBeat >= 0.0 ? bright * std::exp(-offBeat / 0.03) : 0.0;

    left[n] = 1.0 * kick + 0.5 * bass + 0.12 * swell * chordLeft + 0.10 * hat;
    right[n] = 1.0 * kick + 0.5 * bass + 0.12 * swell * chordRight + 0.16 * hat;
  }

  double peak = 0.0;
  for (std::size_t n = 0; n < frames; ++n)
    peak = std::max({peak, std::fabs(left[n]), std::fabs(right[n])});
  const double gain = peak > 0.0 ? std::pow(10.0, settings.peakDbfs / 20.0) / peak : 0.0;
  for (std::size_t n = 0; n < frames; ++n)
  {
    buffer.channels[0][n] = float(left[n] * gain);
    buffer.channels[1][n] = float(right[n] * gain);
  }
  return buffer;
}

} // namespace velquin::host
