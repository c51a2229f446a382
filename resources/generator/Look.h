// The panel's palette, type and the editor positions the artwork is drawn around.
#pragma once

#include <string>

#include "Canvas.h"
#include "Text.h"

namespace velquin::art {

namespace colour {
// Panel: matte charcoal with a faint cool cast.
inline const Rgba kPanelTop = Hex(0x2d3034);
inline const Rgba kPanelBottom = Hex(0x1d1f22);
inline const Rgba kHeader = Hex(0x18191c);
inline const Rgba kRecess = Hex(0x0e0f11);
inline const Rgba kEdgeLight = Hex(0x4a4e54);
inline const Rgba kEdgeDark = Hex(0x08090a);
// Type on the panel.
inline const Rgba kLabel = Hex(0xdcdde0);
inline const Rgba kCaption = Hex(0x9a9ea5);
inline const Rgba kFaint = Hex(0x6e737a);
// The one accent: warm amber.
inline const Rgba kAccent = Hex(0xf4a236);
inline const Rgba kAccentDeep = Hex(0xe07a12);
// Meter face: ivory card with dark ink and a red zone.
inline const Rgba kFaceLight = Hex(0xf3ecd8);
inline const Rgba kFaceDark = Hex(0xe2d6b6);
inline const Rgba kInk = Hex(0x2b2925);
inline const Rgba kRed = Hex(0xc0392b);
} // namespace colour

struct Fonts
{
  Font regular;
  Font medium;
  Font bold;
  Font light;
  Font condensed;
  Font condensedBold;
};

// Loads the Roboto family from the Roboto folder (the one holding RobotoTTF/ and the
// condensed cuts).
Fonts LoadFonts(const std::string& robotoFolder);

// Where the editor places its controls (points).
namespace layout {
inline constexpr double kEditorWidth = 1000.0, kEditorHeight = 270.0;
inline constexpr Point kGainKnob{60, 104}, kCeilingKnob{858, 104};
inline constexpr double kBigKnob = 82.0, kSmallKnob = 50.0;
inline constexpr Point kAttackKnob{163, 132}, kReleaseKnob{232, 132};
inline constexpr Point kDriveKnob{718, 132}, kLinkKnob{787, 132};
inline constexpr Point kSaturationSwitch{155, 74}, kAutoReleaseSwitch{231, 74};
inline constexpr Point kLookAheadSwitch{731, 74}, kLimitModeSwitch{807, 74};
inline constexpr double kSwitchWidth = 16.0, kSwitchHeight = 40.0;
inline constexpr Point kOutputMode{864, 76};
inline constexpr double kOutputModeWidth = 80.0, kOutputModeHeight = 24.0;
inline constexpr Point kMeterButtons[] = {{459, 62}, {485, 62}, {511, 62}};
inline constexpr double kMeterButtonWidth = 25.0, kMeterButtonHeight = 30.0;
inline constexpr Point kOsButtons[] = {{441, 231}, {466, 231}, {491, 231}, {516, 231}, {541, 231}};
inline constexpr double kOsButtonWidth = 19.0, kOsButtonHeight = 31.0;
inline constexpr Point kLeftMeter{307, 94}, kRightMeter{505, 94};
inline constexpr Point kVuLabelOffset{78, 66}; // inside a meter
inline constexpr double kVuLabelWidth = 32.0, kVuLabelHeight = 17.0;
// dB readouts, inside a meter: right-aligned text in this box.
inline constexpr double kReadoutLeft = 10, kReadoutTop = 92, kReadoutRight = 54,
                        kReadoutBottom = 104;
inline constexpr double kPresetLeft = 400, kPresetTop = 8, kPresetRight = 648, kPresetBottom = 30;
inline constexpr double kPresetCaptionRight = 600; // the buttons follow
inline constexpr Point kPresetPrevious{604, 8}, kPresetNext{626, 8};
inline constexpr Point kPluginMenu{86, 18}, kUpdateIcon{279, 18};
inline constexpr double kResizeGrip = 16.0;
} // namespace layout

} // namespace velquin::art
