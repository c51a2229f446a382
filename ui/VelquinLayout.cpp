// The editor's creation, layout and refresh.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/Velquin.h"
#include "framework/graphics/DesktopServices.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/ITextEntryControl.h"
#include "framework/graphics/MakeGraphics.h"
#include "presets/VersionCheck.h"
#include "resources/Resources.h"
#include "ui/CommandControlsZK.h"
#include "ui/EditorFunctions.h"
#include "ui/IBInfoMenuZK.h"
#include "ui/IBKnobMultiControlZK.h"
#include "ui/IBPresetMenuZK.h"
#include "ui/SimpleControlsZK.h"

namespace velquin {
namespace {

constexpr int kPresetMenuTag = 3;
constexpr int kInfoMenuTag = 1;

constexpr double kKnobGearing = 4.0;
constexpr int kBigKnobEntryLength = 6;
constexpr int kSmallKnobEntryLength = 8;
constexpr int kNarrowSmallKnobEntryLength = 6;

const IColor kKnobValueBoxColor{223, 36, 36, 36};
const IText kBigKnobValueStyle{13.f, COLOR_WHITE, "Verdana Bold", EAlign::Center, EVAlign::Middle};
const IText kSmallKnobValueStyle{12.f, COLOR_WHITE, "Verdana Bold", EAlign::Center, EVAlign::Middle};
const IText kDbReadoutStyle{12.f, IColor(255, 90, 90, 85), "Verdana Bold", EAlign::Far, EVAlign::Middle};
const IText kPresetCaptionStyle{17.f, IColor(255, 211, 212, 213), "Verdana Normal", EAlign::Center, EVAlign::Middle};

// dB level and needle position of the VU scale's printed marks.
constexpr std::array<std::pair<double, double>, 15> kNeedleScalePoints = {{
  {-100.0, 0.0}, {-20.0, 0.035}, {-10.0, 0.135}, {-7.0, 0.26}, {-6.0, 0.335}, {-5.0, 0.42}, {-4.0, 0.5},
  {-3.0, 0.575}, {-2.0, 0.645}, {-1.0, 0.71}, {0.0, 0.78}, {1.0, 0.85}, {2.0, 0.91}, {3.0, 0.965}, {3.5, 1.0},
}};

// The maker's product page, changelog section.
std::string ChangelogAddress()
{
  constexpr size_t kMaxAddress = 1024;
  std::string address = std::string(kMakerWebAddress) + "/products/quorv#Changelog";
  if (address.size() > kMaxAddress)
    address.resize(kMaxAddress);
  return address;
}

} // namespace

IGraphics* GraphicsFactoryFunction::operator()() const
{
  IGraphics* ui = MakeGraphics(*plug, kEditorWidth, kEditorHeight, kEditorFps, static_cast<float>(plug->GetGuiScale()));
  // The bitmaps and fonts are packed into this module.
  ui->SetResourceLookup(&FindResource);
  ui->SetDesktopServices(MakeSystemDesktopServices());
  return ui;
}

void LayoutFunction::operator()(IGraphics* ui) const
{
  plug->LayoutEditor(ui);
}

void Velquin::InstallGraphicsFunctions()
{
  mMakeGraphicsFunc = GraphicsFactoryFunction{this};
  mLayoutFunc = LayoutFunction{this};
}

void Velquin::LayoutEditor(IGraphics* ui)
{
  if (!ui)
    return;
  if (!ui->DrawingContextReady())
  {
    SetHasUI(false);
    return;
  }
  if (ui->NControls() > 0)
    return; // a resize: the controls are there already
  mEditorThread = std::this_thread::get_id();

  ui->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  ui->LoadFont("Verdana Normal", "verdana.ttf");
  ui->LoadFont("Verdana Bold", "verdanab.ttf");

  ui->AttachTextEntryControl();
  ui->EnableMultiTouch(false);
  ui->EnableMouseOver(true);

  // Attaches a control; with a tooltip or a member, the index is stored and the tooltip set.
  auto attach = [ui](std::unique_ptr<IControl> control, const char* tooltip = nullptr, int* member = nullptr,
                     int tag = kNoTag) {
    ui->AttachControl(std::move(control), tag);
    const int idx = ui->NControls() - 1;
    if (member)
      *member = idx;
    if (tooltip)
      ui->GetControl(idx)->SetTooltip(tooltip);
  };
  auto bitmap = [ui](const char* name, int nFrames) { return ui->LoadBitmap(name, nFrames); };
  auto knob = [&](int x, int y, int paramIdx, const IBitmap& strip, const IText& style, int entryLength) {
    return std::make_unique<IBKnobMultiControlZK>(x, y, paramIdx, strip, style, kKnobValueBoxColor, entryLength,
                                                  kKnobGearing, 0.f);
  };
  auto buttonAt = [](float x, float y, const IBitmap& b) {
    return IBRadioButtonsControl::Button{BitmapFrameRect(x, y, b), b};
  };

  // 1-3: parameters without a visible control of their own.
  const IRECT nowhere;
  attach(std::make_unique<IVParameterControlHiddenZK>(nowhere, kGuiScale));
  attach(std::make_unique<IVParameterControlHiddenZK>(nowhere, kToggleTooltips));
  attach(std::make_unique<IVParameterControlHiddenZK>(nowhere, kOnlineUpdateCheck));

  // The resize grip (no index) and the scale limits from "GUI Scale"'s range.
  ui->AttachCornerResizer(std::make_unique<IBCornerResizerControlZK>(ui->GetBounds(), bitmap("button_resize.png", 2),
                                                                     -1, -1, kCmdStoreGuiScale, kCmdResetGuiScale, 2,
                                                                     0.f, 0.f),
                          EUIResizerMode::Scale, true);
  const auto scaleLo = static_cast<float>(GetParam(kGuiScale)->GetMin());
  const auto scaleHi = static_cast<float>(GetParam(kGuiScale)->GetMax());
  ui->SetScaleConstraints(std::min(scaleLo, scaleHi), std::max(scaleLo, scaleHi));

  // 4-10: background and knobs.
  attach(std::make_unique<IBBitmapControlZK>(0, 0, bitmap("background.png", 1)));
  const IBitmap bigKnob = bitmap("Knob_big.png", 51);
  const IBitmap smallKnob = bitmap("Knob_small.png", 51);
  attach(knob(60, 104, kGain, bigKnob, kBigKnobValueStyle, kBigKnobEntryLength), "Gain");
  attach(knob(858, 104, kCeiling, bigKnob, kBigKnobValueStyle, kBigKnobEntryLength), "Ceiling", &mCeilingKnob);
  attach(knob(163, 132, kAttack, smallKnob, kSmallKnobValueStyle, kSmallKnobEntryLength), "Attack");
  attach(knob(232, 132, kRelease, smallKnob, kSmallKnobValueStyle, kSmallKnobEntryLength), "Release");
  attach(knob(718, 132, kDrive, smallKnob, kSmallKnobValueStyle, kNarrowSmallKnobEntryLength), "Drive");
  attach(knob(787, 132, kChLink, smallKnob, kSmallKnobValueStyle, kNarrowSmallKnobEntryLength), "Channel link");

  // 11-15: switches.
  const IBitmap toggle = bitmap("switch_toggle1.png", 2);
  attach(std::make_unique<IBSwitchControlZK>(155, 74, kSatMode, toggle), "Saturation: off/n");
  attach(std::make_unique<IBSwitchControlZK>(231, 74, kAutoRelease, toggle), "Auto release: off/n");
  attach(std::make_unique<IBSwitchControlZK>(731, 74, kLookAhead, toggle), "Look ahead: short/long");
  attach(std::make_unique<IBSwitchControlZK>(807, 74, kLimitMode, toggle), "Limit mode: hard/soft");
  attach(std::make_unique<IBSwitchControlZK>(864, 76, koutputmode, bitmap("outputmode.png", 2)),
         "Ceiling/volume mode");

  // 16-17: meter mode and oversampling buttons.
  const IBitmap vuButton = bitmap("buttonVU.png", 2);
  attach(std::make_unique<IBRadioButtonsControl3>(
           IRECT(459.f, 62.f, 536.f, 92.f),
           std::array{buttonAt(459.f, 62.f, vuButton), buttonAt(485.f, 62.f, vuButton), buttonAt(511.f, 62.f, vuButton)}),
         "Meter mode: IN/GR/OUT");
  const IBitmap osButton = bitmap("buttonOS.png", 2);
  attach(std::make_unique<IBRadioButtonsControl5>(
           IRECT(441.f, 231.f, 560.f, 262.f),
           std::array{buttonAt(441.f, 231.f, osButton), buttonAt(466.f, 231.f, osButton),
                      buttonAt(491.f, 231.f, osButton), buttonAt(516.f, 231.f, osButton),
                      buttonAt(541.f, 231.f, osButton)}),
         "Oversampling: 1x-16x");

  // Every opening lays the editor out again; the scale keeps one copy of its points.
  if (mNeedleScale.Empty())
    for (const auto& [db, position] : kNeedleScalePoints)
      mNeedleScale.AddPoint(db, position);

  // 18-29: the two VU meters, bottom to top: base, readout, label, peak needle, level needle, glass.
  const IBitmap vuBase = bitmap("VUbase.png", 1);
  attach(std::make_unique<IBBitmapControlZK>(307, 94, vuBase));
  attach(std::make_unique<IBBitmapControlZK>(505, 94, vuBase));
  auto readout = [](const IRECT& r) {
    auto text = std::make_unique<IVTextControlZK>(r, "-144.0", kDbReadoutStyle, COLOR_TRANSPARENT, false);
    text->SetIgnoreMouse(true);
    return text;
  };
  attach(readout(IRECT(317.f, 186.f, 361.f, 198.f)), nullptr, &mDbTextL);
  attach(readout(IRECT(515.f, 186.f, 559.f, 198.f)), nullptr, &mDbTextR);
  const IBitmap vuLabel = bitmap("VULabel.png", 2);
  attach(std::make_unique<IBBitmapControlZK>(385, 160, vuLabel), nullptr, &mVuLabelL);
  attach(std::make_unique<IBBitmapControlZK>(583, 160, vuLabel), nullptr, &mVuLabelR);
  const IBitmap peakNeedle = bitmap("VUneedle1.png", 51);
  attach(std::make_unique<IBBitmapControlZK>(307, 94, peakNeedle), nullptr, &mPeakNeedleL);
  attach(std::make_unique<IBBitmapControlZK>(505, 94, peakNeedle), nullptr, &mPeakNeedleR);
  const IBitmap levelNeedle = bitmap("VUneedle.png", 51);
  attach(std::make_unique<IBBitmapControlZK>(307, 94, levelNeedle), nullptr, &mLevelNeedleL);
  attach(std::make_unique<IBBitmapControlZK>(505, 94, levelNeedle), nullptr, &mLevelNeedleR);
  const IBitmap vuGlass = bitmap("VUglass.png", 1);
  attach(std::make_unique<IBBitmapControlZK>(307, 94, vuGlass));
  attach(std::make_unique<IBBitmapControlZK>(505, 94, vuGlass));

  // 30-32: preset bar, plug-in menu, update icon.
  attach(std::make_unique<IBPresetMenuZK>(*this, IRECT(400.f, 8.f, 648.f, 30.f), IRECT(400.f, 8.f, 600.f, 30.f),
                                          IRECT(404.f, 8.f, 576.f, 30.f), kPresetCaptionStyle,
                                          bitmap("button_previous.png", 2), bitmap("button_next.png", 2),
                                          mPresetLists, DataFolder),
         "Preset menu", nullptr, kPresetMenuTag);
  std::vector<IParam*> extraParams;
  for (const auto& param : mExtraParams)
    extraParams.push_back(param.get());
  attach(std::make_unique<IBInfoMenuZK>(*this, bitmap("pluginmenu.png", 2), DataFolder, ChangelogAddress(),
                                        std::vector<int>{}, std::vector<int>{}, std::vector<std::string>{},
                                        std::move(extraParams), mFirstExtraIndex),
         "Plugin info and options", nullptr, kInfoMenuTag);
  attach(std::make_unique<IBUpdateControlZK>(279, 18, bitmap("iconupdateavailable.png", 2), kCmdCheckForUpdate),
         "Click to check for updates");

  mLayoutDone = true;
  RefreshEditorNow();
}

void Velquin::RefreshEditor()
{
  // Controls and the tooltip window belong to the UI thread. A change delivered elsewhere (VST3
  // hands host changes to the audio thread) leaves the work to the next idle tick.
  if (std::this_thread::get_id() != mEditorThread.load())
  {
    mEditorRefreshPending = true;
    return;
  }
  RefreshEditorNow();
}

void Velquin::RefreshEditorNow()
{
  IGraphics* ui = GetUI();
  if (!ui || !ui->DrawingContextReady() || !mLayoutDone || ui->NControls() == 0)
    return;

  const bool tooltipsWanted = mTooltips.load() > 0;
  if (ui->TooltipsEnabled() != tooltipsWanted)
    ui->EnableTooltips(tooltipsWanted);

  // The labels' first frame reads "GR", the second "VU".
  constexpr int kMeterModeGainReduction = 1;
  const double labelFrame = mMeterMode.load() == kMeterModeGainReduction ? 0.0 : 1.0;
  SetControlValueIfChanged(mVuLabelL, labelFrame);
  SetControlValueIfChanged(mVuLabelR, labelFrame);

  constexpr int kCeilingModeVolume = 1;
  if (IControl* ceiling = ui->GetControl(mCeilingKnob))
    ceiling->SetTooltip(mCeilingMode.load() == kCeilingModeVolume ? "Volume" : "Ceiling");
}

void Velquin::SetControlValueIfChanged(int controlIdx, double value)
{
  IGraphics* ui = GetUI();
  IControl* control = ui ? ui->GetControl(controlIdx) : nullptr;
  if (!control || control->GetValue() == value)
    return;
  control->SetValue(value);
  control->SetDirty(true, kNoValIdx);
}

void Velquin::OnUIOpen()
{
  IPlugInstance::OnUIOpen();
  mUIOpen = true;
}

void Velquin::OnUIClose()
{
  mUIOpen = false;
}

Velquin::EditorIndices Velquin::GetEditorIndices() const
{
  return {mLevelNeedleL, mLevelNeedleR, mPeakNeedleL, mPeakNeedleR, mDbTextL,
          mDbTextR,      mVuLabelL,     mVuLabelR,    mCeilingKnob};
}

std::string Velquin::ChosenPresetPath() const
{
  const IGraphics* ui = GetUI();
  const auto* presetMenu = ui ? dynamic_cast<const IBPresetMenuZK*>(ui->GetControlWithTag(kPresetMenuTag)) : nullptr;
  return presetMenu ? presetMenu->GetChosenPath() : std::string();
}

double Velquin::EditorDrawScale() const
{
  const IGraphics* ui = GetUI();
  return ui ? static_cast<double>(ui->GetDrawScale()) : mGuiScale.load();
}

} // namespace velquin
