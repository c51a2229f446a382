#include "core/Velquin.h"

#include <array>
#include <utility>

#include "framework/core/HostId.h"

namespace velquin {
namespace {

// "Fixed GUI Scale" entries 1 to 9; entries 0 and 10 are the ends of "GUI Scale"'s own range,
// so that a changed range moves them along.
constexpr std::array<double, 11> kFixedGuiScales = {0.0, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 2.75, 0.0};

// A preset name is cut to this many bytes before it reaches the preset writer.
constexpr size_t kMaxPresetNameBytes = 259;

// The instance whose parameter pass this thread is running, if any: within it, set-up changes
// wait for the end of the pass.
thread_local const Velquin* tPassOf = nullptr;

} // namespace

int OversamplingFactorOfOsMode(int osMode)
{
  return osMode >= 0 && osMode <= 8 ? 1 << osMode : 1;
}

void Velquin::OnParamChange(int paramIdx, int source, int sampleOffset)
{
  // Only the reset pass, the host, presets and the editor change anything. A host must not
  // automate what is marked as not automatable: the framework already refuses such a value, and
  // should one arrive all the same, the mirror keeps its value until an accepted source brings it.
  if (source < kReset || source > kUI)
    return;
  const IParam* param = GetParam(paramIdx);
  if (source == kHost && param && !param->GetCanAutomate())
    return;

  bool rebuilt = false;
  if (param)
    rebuilt = ApplyParameter(paramIdx, param->Value());
  else
    RunCommand(paramIdx);

  UpdateLatency(rebuilt);
}

bool Velquin::ApplyParameter(int paramIdx, double value)
{
  const int intValue = static_cast<int>(value); // enumerations: truncated toward zero
  switch (paramIdx)
  {
    case kGuiScale:
      if (value != mGuiScale.load())
      {
        mGuiScale = value;
        mGuiResizePending = true;
      }
      break;
    case kToggleTooltips:
      if (intValue != mTooltips.load())
      {
        mTooltips = intValue;
        RefreshEditor(); // the open editor's tooltips follow mTooltips > 0
      }
      break;
    case kOsMode:
      if (intValue != mOsMode.load())
      {
        mOsMode = intValue;
        if (tPassOf != this)
          return InitDsp();
      }
      break;
    case kGain:
      mGain = value;
      PublishSettings();
      break;
    case kAttack:
      mAttack = value;
      PublishSettings();
      break;
    case kRelease:
      mRelease = value;
      PublishSettings();
      break;
    case kAutoRelease:
      mAutoRelease = intValue;
      PublishSettings();
      break;
    case kLookAhead:
      // Rebuilding resets the whole engine: a preset or editor that sends the look-ahead it
      // already has must not interrupt the sound.
      if (intValue != mLookAhead.load())
      {
        mLookAhead = intValue;
        if (tPassOf != this)
          return InitDsp();
      }
      break;
    case kCeiling:
      mCeiling = value;
      PublishSettings();
      break;
    case kDrive:
      mDrive = value;
      PublishSettings();
      break;
    case kChLink:
      mChannelLink = value; // read per sample by the engine
      break;
    case kMeterMode:
      mMeterMode = intValue;
      RefreshEditor();
      break;
    case kLimitMode:
      mLimitMode = intValue; // read per sample by the engine
      break;
    case kSatMode:
      mSatMode = intValue; // read per sample by the engine
      break;
    case koutputmode:
      mCeilingMode = intValue;
      RefreshEditor();
      PublishSettings();
      break;
    default:
      // "Online Update Check" is only kept in the parameter itself (host state, preset files).
      break;
  }
  return false;
}

void Velquin::RunCommand(int command)
{
  const bool editorOpen = GetUI() != nullptr;
  switch (command)
  {
    case kCmdAbout:
      if (editorOpen && !mAboutPending.load())
        mAboutPending = true;
      break;
    case kCmdCheckForUpdate:
      if (editorOpen && !mUpdateCheckPending.load())
        mUpdateCheckPending = true;
      break;
    case kCmdLoadPreset:
      if (editorOpen)
        LoadPresetFromPath(ChosenPresetPath());
      break;
    case kCmdSavePreset:
      if (editorOpen)
        SavePresetToPath(ChosenPresetPath());
      break;
    case kCmdSaveAsDefault:
      if (editorOpen)
        SaveDefaultPresetXML(*this, FormatFolder);
      break;
    case kCmdRescanUserPresets:
      if (editorOpen)
        RescanUserPresets();
      break;
    case kCmdStoreGuiScale:
      if (editorOpen)
        StoreGuiScale(EditorDrawScale());
      break;
    case kCmdResetGuiScale:
      ResizeGuiTo(1.0);
      break;
    case kCmdSetMinGuiScale:
      ResizeGuiTo(GetParam(kGuiScale)->GetMin());
      break;
    case kCmdFixedGuiScale:
      ResizeGuiTo(FixedGuiScale());
      break;
    default:
      break;
  }
}

void Velquin::OnParamReset(int source)
{
  const Velquin* outer = std::exchange(tPassOf, this);
  IPlugInstance::OnParamReset(source);
  tPassOf = outer;
  if (outer == this)
    return;
  UpdateLatency(InitDsp());
}

void Velquin::UpdateLatency(bool rebuilt)
{
  mRequestedLatency = mComputedLatency.load();
  // The thread that rebuilt tells the host; a change that rebuilt nothing has nothing to tell,
  // and may come on the audio thread (VST2 automation), which must not call the host for it.
  if (rebuilt)
    HandOverLatency(false);
}

void Velquin::HandOverLatency(bool evenProTools)
{
  // Where the change was made, so that the host has it before its next block, also when it
  // never idles the plug-in: hosts read the latency when told, on this thread (a host's UI or
  // set-up thread; the format wrapper holds back what must wait for its own thread). Pro Tools
  // takes it at the start of an audio block, an unidentified host is told nothing yet. A rebuild
  // on another thread may change it meanwhile: told until the host has the one that stands.
  const int host = GetHost();
  if (host == kHostUninit || (host == kHostProTools && !evenProTools))
    return;
  for (int latency = mComputedLatency.load(); latency != GetLatency(); latency = mComputedLatency.load())
  {
    mRequestedLatency = latency;
    ApplyLatency(latency);
  }
}

int Velquin::ComputeLatency() const
{
  // The resampling chain's measured round-trip delay plus the look-ahead ring at the host rate;
  // the ring delays by its length - 1 oversampled samples. Both parts are exact with our
  // resamplers (an impulse comes out exactly this much later), so no factor gets a correction.
  const int factor = mOversampler->Factor();
  const int resamplingDelay = mOversampler->Delay(factor); // 0 for 1x and before the first build
  const int ringDelay = (*mLimiters)[0].LookAheadLength() - 1;
  switch (mBuiltFor.osMode)
  {
    case 0: return resamplingDelay + ringDelay;
    case 1: return resamplingDelay + ringDelay / 2;
    case 2: return resamplingDelay + ringDelay / 4;
    case 3: return resamplingDelay + ringDelay / 8;
    case 4: return resamplingDelay + ringDelay / 16;
    default: return resamplingDelay;
  }
}

void Velquin::ApplyLatency(int latencySamples)
{
  if (GetHost() != kHostUninit)
    SetLatency(latencySamples);
}

void Velquin::OnReset()
{
  if (!InitDsp())
    return;
  mRequestedLatency = mComputedLatency.load();
  HandOverLatency(true);
}

void Velquin::SetGuiScaleParam(double scale)
{
  IParam* param = GetParam(kGuiScale);
  if (param->Value() == scale)
    return;
  const double normalized = param->ToNormalized(scale);
  param->SetNormalized(normalized);
  InformHostOfParamChange(kGuiScale, normalized);
  SendParameterValueFromDelegate(kGuiScale, normalized, true);
}

void Velquin::ResizeGuiTo(double scale)
{
  mGuiScale = scale;
  SetGuiScaleParam(scale);
  mGuiResizePending = true;
}

double Velquin::FixedGuiScale()
{
  const IParam* fixed = GetExtraParam(kFixedGuiScale);
  const IParam* guiScale = GetParam(kGuiScale);
  const int entry = fixed ? fixed->Int() : 2;
  if (entry <= 0)
    return guiScale->GetMin();
  if (entry >= static_cast<int>(kFixedGuiScales.size()) - 1)
    return guiScale->GetMax();
  return kFixedGuiScales[static_cast<size_t>(entry)];
}

void Velquin::StoreGuiScale(double scale)
{
  // The editor has already been rescaled; only the parameter and the mirror follow.
  mGuiScale = scale;
  SetGuiScaleParam(scale);
}

std::string Velquin::PresetNameFromPath(std::string_view path)
{
  // Either separator: a Windows path may hold both.
  const size_t slash = path.find_last_of("/\\");
  const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  const size_t end = dot != std::string_view::npos && dot > start ? dot : path.size();
  std::string name(path.substr(start, end - start));
  if (name.size() > kMaxPresetNameBytes)
    name.resize(kMaxPresetNameBytes);
  return name;
}

void Velquin::LoadPresetFromPath(const std::string& path)
{
  if (path.empty())
    return;
  // On success the loader has restored the preset slot; the restore's pass over all parameters
  // (source "Preset") has already brought mirrors and engine along. Name and result are not
  // needed here.
  std::string presetName;
  _LoadPresetXML(*this, path, presetName, false, false);
}

void Velquin::SavePresetToPath(const std::string& path)
{
  if (path.empty())
    return;
  SavePresetXML(*this, path, PresetNameFromPath(path));
}

} // namespace velquin
