// The editor's share of the idle tick, and the meter display.
#include <string>

#include "core/Velquin.h"
#include "framework/graphics/IGraphics.h"
#include "presets/VersionCheck.h"
#include "ui/EditorFunctions.h"
#include "ui/MeterReadings.h"
#include "ui/SimpleControlsZK.h"

namespace velquin {
namespace {

// The About text in a message box of the editor.
void ShowAboutBox(IGraphics& ui, const IMPlugPaths& paths)
{
  const std::string text = paths.BuildAboutText();
  ui.ShowMessageBox(text.c_str(), "About");
}

// The maker's version-check page in the user's browser, through the editor's address opener.
void OpenVersionCheckPage(IGraphics& ui, const char* productName, const char* version)
{
  const std::string address = BuildVersionCheckAddress(productName, version);
  // No control keeps the mouse (or a hidden pointer) across the switch to the browser.
  ui.ReleaseMouseCapture();
  ui.OpenURL(address.c_str());
}

} // namespace

void Velquin::OnIdleEditor()
{
  IGraphics* ui = GetUI();
  if (!ui)
    return;

  if (mEditorRefreshPending.load())
  {
    mEditorRefreshPending = false;
    RefreshEditorNow();
  }

  // A drawn menu that is open would be laid out under the user's pointer: try again next tick.
  if (mGuiResizePending.load() && !ui->ShowingPopupMenu())
  {
    mGuiResizePending = false;
    ui->Resize(kEditorWidth, kEditorHeight, static_cast<float>(mGuiScale.load()));
    // The host may close (and reopen) the editor when it hears of the new size.
    if (!(ui = GetUI()))
      return;
  }

  if (mAboutPending.load())
  {
    mAboutPending = false;
    // The box's loop dispatches the host's messages: the host may close the editor or delete
    // this instance before it returns.
    const LifetimeWatch alive = WatchLifetime();
    ShowAboutBox(*ui, *this);
    if (!alive.Alive() || !(ui = GetUI()))
      return;
  }

  if (mUpdateCheckPending.load())
  {
    mUpdateCheckPending = false;
    const std::string version = GetPluginVersionStr();
    const LifetimeWatch alive = WatchLifetime();
    OpenVersionCheckPage(*ui, GetProductName(), version.c_str());
    if (!alive.Alive() || !(ui = GetUI()))
      return;
  }

  if (TakeMeterTick() && ui->DrawingContextReady() && ui->NControls() > 0)
    UpdateMeterDisplay();
}

void Velquin::UpdateMeterDisplay()
{
  const MeterLevels levels = ReadMeterLevels(mMeterMode.load(), mLevelMeters, mPeakHoldMeters);

  SetControlValueIfChanged(mLevelNeedleL, mNeedleScale.Map(levels.levelLeftDb));
  SetControlValueIfChanged(mPeakNeedleL, mNeedleScale.Map(levels.peakLeftDb));
  SetControlValueIfChanged(mLevelNeedleR, mNeedleScale.Map(levels.levelRightDb));
  SetControlValueIfChanged(mPeakNeedleR, mNeedleScale.Map(levels.peakRightDb));

  IGraphics* ui = GetUI();
  if (!ui)
    return;
  if (auto* left = dynamic_cast<IVTextControlZK*>(ui->GetControl(mDbTextL)))
    left->SetStr(MeterReadoutText(levels.peakLeftDb).c_str());
  if (auto* right = dynamic_cast<IVTextControlZK*>(ui->GetControl(mDbTextR)))
    right->SetStr(MeterReadoutText(levels.peakRightDb).c_str());
}

} // namespace velquin
