// Every bitmap of the editor. Each function returns the finished image at 2 pixels per
// point; filmstrips hold their frames stacked from top (frame 1) to bottom.
#pragma once

#include <functional>

#include "Canvas.h"
#include "Look.h"

namespace velquin::art {

// Renders `frames` frames of frameWidthPt x frameHeightPt, stacked vertically.
Canvas Filmstrip(double frameWidthPt, double frameHeightPt, int frames,
                 const std::function<void(Canvas& frame, int index)>& drawFrame);

Canvas DrawBackground(const Fonts& fonts);

// 51 frames, frame 1 at the minimum and frame 51 at the maximum.
Canvas DrawBigKnob();
Canvas DrawSmallKnob();

// Two frames: off (first state), on (second state).
Canvas DrawToggleSwitch();
Canvas DrawOutputModeSwitch(const Fonts& fonts); // "CEILING", "VOLUME"
Canvas DrawMeterModeButton();                    // not selected, selected
Canvas DrawOversamplingButton();

Canvas DrawMeterBase(const Fonts& fonts);
Canvas DrawMeterLabel(const Fonts& fonts); // gain reduction, level
Canvas DrawLevelNeedle();                  // 51 frames, rest to full scale
Canvas DrawPeakNeedle();
Canvas DrawMeterGlass();

// Two frames: normal, hovered.
Canvas DrawResizeGrip();
Canvas DrawPresetArrow(bool next);
Canvas DrawPluginMenuIcon();
Canvas DrawUpdateIcon();

} // namespace velquin::art
