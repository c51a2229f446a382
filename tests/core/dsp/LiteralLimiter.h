/*
 * Keeps each input sample in a ring of triples (sample, gain, segment counter) and groups
 * consecutive samples into segments by the sign of the sample or of its change. When a segment
 * ends, threshold over peak is written back at the slot of the segment's first sample. As samples
 * leave the ring, those written gains replace the held gain, which in mode 2 is glided by a
 * follower whose speed depends on the segment's counter. Init must come before SetParams, which
 * uses the rate and the dB divisor that Init sets.
 */
#pragma once

// The look-ahead limiter written out step by step, with no caching, tables or saturation,
// as a yardstick for the engine's limiter: same results on the same input (tests) and a
// reference for its speed (benchmarks). Valid for segments that do not outgrow 2^31 samples.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/dsp/EnvelopeFollower.h"

namespace velquin::literal {

class LiteralLimiter
{
public:
  void Init(double rate, double lookAheadMs)
  {
    segmentSign = 0;
    segmentLength = 0;
    segmentPeak = 0.0;
    heldGain = 1.0;
    previous = 0.0;
    this->rate = rate;
    for (EnvelopeFollower* f : {&smoother, &detector, &autoDetector})
    {
      f->Reset();
      f->SetMode(EnvelopeFollower::kLevelMode);
    }
    for (EnvelopeFollower* f : {&smoother, &autoDetector})
    {
      f->SetAttackCoefficient(0.0);
      f->SetReleaseCoefficient(0.0);
      f->SetHoldLength(0);
    }
    divisor = 6.0 / std::log(2.0);
    // Truncates, so 20 ms at 48 kHz gives 960 entries; 10 ms and 50 ms are fixed at 513 and 2561
    // at any rate.
    length = static_cast<int32_t>(lookAheadMs / 1000.0 * rate);
    if (lookAheadMs == 10.0)
      length = 513;
    if (lookAheadMs == 50.0)
      length = 2561;
    ring.assign(static_cast<size_t>(3 * length), 0.0);
    write = 0;
    for (size_t i = 0; i < ring.size(); i += 3)
      ring[i + 1] = 1.0;
  }

  void SetParams(double thresholdDb, double inputGainDb, double attack, double release, int32_t autoRelease)
  {
    // exp(dB / (6 / ln 2)) equals 2^(dB / 6), so -6 dB gives 0.5 and 12 dB gives 4.
    threshold = std::exp(thresholdDb / divisor);
    inputGain = std::exp(inputGainDb / divisor);
    this->thresholdDb = thresholdDb;
    attackSeconds = attack;
    releaseSeconds = release;
    autoOn = autoRelease;
    detector.SetAttackCoefficient(Coefficient(attack));
    detector.SetReleaseCoefficient(Coefficient(release));
    detector.SetHoldLength(0);
  }

  double Process(double sample, int32_t mode)
  {
    const double x = sample * inputGain;
    auto sign = [](double v) { return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0); };
    // Any mode other than 1 or 2 gives sign 0: one endless segment that never writes a gain.
    const int32_t s = mode == 1 ? sign(x) : (mode == 2 ? sign(x - previous) : 0);
    const int32_t size = 3 * length;
    if (s == segmentSign)
      ++segmentLength;
    else
    {
      if (segmentSign != 0)
      {
        const int32_t c = segmentLength;
        const double gain = segmentPeak > threshold ? threshold / segmentPeak : 1.0;
        // Longer segments write nothing, so the gain already held carries on across them.
        if (c <= length)
        {
          // The current sample is not stored yet, so the segment's first sample sits c + 1 triples
          // behind write; the double modulo keeps a negative difference in range.
          const int32_t index = (((write - 3 * (c + 1)) % size) + size) % size;
          ring[index + 1] = gain;
          ring[index + 2] = c;
        }
      }
      segmentLength = 0;
      segmentPeak = 0.0;
    }
    previous = x;
    segmentSign = s;
    if (autoOn != 0)
    {
      const double r = autoDetector.Process(std::fabs(x));
      const double level = std::fabs(r) > 6.309e-8 ? 20.0 * std::log10(std::fabs(r)) : -144.0;
      const double over = std::max(level - thresholdDb + 7.0, 0.0);
      detector.SetAttackCoefficient(Coefficient(attackSeconds));
      // The release is 3.5^(over / 2.7 - 3.5) seconds, about 0.0125 s when over is 0.
      detector.SetReleaseCoefficient(Coefficient(std::pow(3.5, over / 2.7 - 3.5)));
      detector.SetHoldLength(0);
    }
    const double d = detector.Process(std::fabs(x));
    segmentPeak = std::max(segmentPeak, d);
    ring[write] = x;
    // A gain of -1 means no segment has written here yet; reading it leaves heldGain unchanged.
    ring[write + 1] = -1.0;
    ring[write + 2] = 0.0;
    write += 3;
    if (write == size)
      write = 0;
    if (ring[write + 1] >= 0.0)
    {
      heldGain = ring[write + 1];
      if (mode == 2)
      {
        // Counter 9 gives 10^(-1/18); counter 0 is clamped to 1, giving 10^(-1/2).
        const double coefficient = std::pow(10.0, -1.0 / (2.0 * std::max(ring[write + 2], 1.0)));
        smoother.SetAttackCoefficient(coefficient);
        smoother.SetReleaseCoefficient(coefficient);
        smoother.SetHoldLength(0);
      }
    }
    smoothedGain = mode == 2 ? smoother.Process(heldGain) : heldGain;
    // Returns the oldest sample, so the output lags the input by length - 1 calls (512 for 513
    // entries).
    return ring[write];
  }

  double smoothedGain = 1.0;

private:
  double Coefficient(double seconds) const
  {
    // 0.001 s at 48 kHz gives 10^(-1/48), and zero seconds gives 0.
    return seconds == 0.0 ? 0.0 : std::pow(10.0, -1.0 / (rate * seconds));
  }

  EnvelopeFollower smoother, detector, autoDetector;
  double rate = 0.0, segmentPeak = 0.0, heldGain = 1.0, previous = 0.0, divisor = 1.0;
  int32_t segmentSign = 0, segmentLength = 0, length = 0, write = 0, autoOn = 0;
  std::vector<double> ring;
  double threshold = 1.0, inputGain = 1.0, thresholdDb = 0.0, attackSeconds = 0.0, releaseSeconds = 0.0;
};

} // namespace velquin::literal
