// Velquin against other makers' limiters on one job: a 60 s stereo +6 dBFS music-like mix at
// 48 kHz in 512-frame blocks, limited to 0 dBFS. Velquin runs through its VST2 deliverable,
// loaded by its real entry point as a host loads it, in 64-bit processing; the peers are the
// LV2 plug-ins Debian ships (LSP Limiter Stereo, Calf Limiter), in 32-bit as LV2 runs. Every
// configuration processes the whole mix once per round and the rounds interleave the
// configurations, so a disturbance on the machine touches all of them alike. The figure is
// the realtime factor: seconds of audio per second of the process's CPU time, median over the
// rounds.
//
//   velquin_peers_bench [--rounds N] [--seconds S] [--cpu C]

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/peers/Lv2Plugin.h"
#include "bench/support/MusicLikeSignal.h"
#include "tests/support/StateSettings.h"
#include "tools/host/Vst2Plugin.h"

namespace {

using velquin::bench::Lv2Plugin;
using velquin::bench::Lv2World;
using velquin::bench::MusicLikeSignal;

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

// The shared job: ceiling or threshold 0 dBFS; look-ahead, attack and release as alike as the
// plug-ins allow (LSP's release tops out at 20 ms; Calf's "attack" is its look-ahead window).
constexpr double kAttackMs = 5.0;
constexpr double kReleaseMs = 20.0;
constexpr double kPeerLookAheadMs = 5.0;

const char* const kLspUri = "http://lsp-plug.in/plugins/lv2/limiter_stereo";
const char* const kCalfUri = "http://calf.sourceforge.net/plugins/Limiter";

struct Options
{
  int rounds = 25;
  double seconds = 60.0;
  int cpu = -1;
};

Options ParseOptions(int argc, char** argv)
{
  Options options;
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--rounds" && hasValue)
      options.rounds = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--seconds" && hasValue)
      options.seconds = std::max(1.0, std::atof(argv[++i]));
    else if (arg == "--cpu" && hasValue)
      options.cpu = std::atoi(argv[++i]);
    else
      throw std::runtime_error("usage: velquin_peers_bench [--rounds N] [--seconds S] [--cpu C]");
  }
  return options;
}

double ProcessCpuSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double ThreadCpuSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The mix in both sample formats, so that no configuration pays for a conversion.
struct Material
{
  MusicLikeSignal signal;
  std::vector<float> leftFloat, rightFloat;

  explicit Material(double seconds) : signal(kSampleRate, seconds)
  {
    leftFloat.assign(signal.left.begin(), signal.left.end());
    rightFloat.assign(signal.right.begin(), signal.right.end());
  }
  size_t Frames() const { return signal.left.size(); }
};

// One configuration under test: runs one block of the material at `offset`.
class Runner
{
public:
  virtual ~Runner() = default;
  virtual void Run(const Material& material, size_t offset, int frames) = 0;
  // Largest output magnitude of the last block.
  virtual double BlockPeak(int frames) const = 0;
};

class VelquinRunner final : public Runner
{
public:
  VelquinRunner(const std::string& deliverable, int osMode, bool autoRelease)
    : mPlugin(deliverable, velquin::host::HostIdentity{})
  {
    using velquin::host::FindParameter;
    auto setText = [this](const char* name, const std::string& text) {
      if (!mPlugin.SetParameterFromText(FindParameter(mPlugin, name), text))
        throw std::runtime_error(std::string("Velquin refused ") + name + " = " + text);
    };
    setText("Ceiling", "0");
    setText("Attack", std::to_string(kAttackMs));
    setText("Release", std::to_string(kReleaseMs));
    mPlugin.SetParameterValue(FindParameter(mPlugin, "Auto Release"), autoRelease ? 1.0 : 0.0);
    // "OS Mode" and "Look Ahead" are not automatable: they travel in a restored state, as a
    // project reload brings them.
    std::vector<std::uint8_t> state = mPlugin.SaveState();
    state = velquin::test::WithSetting(state, "OS Mode", osMode);
    state = velquin::test::WithSetting(state, "Look Ahead", 0);
    if (!mPlugin.RestoreState(state))
      throw std::runtime_error("Velquin refused its own state");
    const double osModeValue = mPlugin.ParameterValue(FindParameter(mPlugin, "OS Mode"));
    if (std::lround(osModeValue * 4.0) != osMode)
      throw std::runtime_error("Velquin did not take the OS Mode of the state");
    mPlugin.Activate({kSampleRate, kBlockSize, velquin::host::SamplePrecision::Float64});
  }

  void Run(const Material& material, size_t offset, int frames) override
  {
    double* ins[2] = {const_cast<double*>(material.signal.left.data() + offset),
                      const_cast<double*>(material.signal.right.data() + offset)};
    double* outs[2] = {mLeft.data(), mRight.data()};
    mPlugin.Process(ins, outs, frames);
  }

  double BlockPeak(int frames) const override
  {
    double peak = 0.0;
    for (int i = 0; i < frames; ++i)
      peak = std::max({peak, std::fabs(mLeft[i]), std::fabs(mRight[i])});
    return peak;
  }

private:
  velquin::host::Vst2Plugin mPlugin;
  std::vector<double> mLeft = std::vector<double>(kBlockSize);
  std::vector<double> mRight = std::vector<double>(kBlockSize);
};

class Lv2Runner final : public Runner
{
public:
  Lv2Runner(Lv2World& world, const std::string& uri, const std::map<std::string, float>& controls)
    : mPlugin(world, uri, kSampleRate, kBlockSize, controls)
  {
  }

  void Run(const Material& material, size_t offset, int frames) override
  {
    mPlugin.Run(material.leftFloat.data() + offset, material.rightFloat.data() + offset, mLeft.data(), mRight.data(),
                frames);
  }

  double BlockPeak(int frames) const override
  {
    double peak = 0.0;
    for (int i = 0; i < frames; ++i)
      peak = std::max({peak, std::fabs(double{mLeft[i]}), std::fabs(double{mRight[i]})});
    return peak;
  }

private:
  Lv2Plugin mPlugin;
  std::vector<float> mLeft = std::vector<float>(kBlockSize);
  std::vector<float> mRight = std::vector<float>(kBlockSize);
};

struct Configuration
{
  std::string name;
  std::unique_ptr<Runner> runner;
  std::vector<double> factors;   // realtime factor of each timed round
  double peak = 0.0;             // output peak of the untimed first pass
  double threadShare = 1.0;      // share of the process's CPU time spent on this thread
};

std::map<std::string, float> LspControls(float oversampling)
{
  return {{"th", 1.0f},          {"lk", static_cast<float>(kPeerLookAheadMs)},
          {"at", static_cast<float>(kAttackMs)}, {"rt", static_cast<float>(kReleaseMs)},
          {"alr", 0.0f},         {"ovs", oversampling},
          {"dith", 0.0f},        {"boost", 0.0f}};
}

std::map<std::string, float> CalfControls(float oversampling)
{
  return {{"limit", 1.0f},  {"attack", static_cast<float>(kPeerLookAheadMs)},
          {"release", static_cast<float>(kReleaseMs)}, {"auto_level", 0.0f},
          {"asc", 0.0f},    {"oversampling", oversampling}};
}

// LSP's oversampling modes by index: "None", and the "Full" (whole signal path) modes with 2-
// and 3-lobe Lanczos kernels.
constexpr float kLspNone = 0.0f;
constexpr float kLspFullX4TwoLobes = 15.0f;
constexpr float kLspFullX4ThreeLobes = 16.0f;
constexpr float kLspFullX8TwoLobes = 19.0f;
constexpr float kLspFullX8ThreeLobes = 20.0f;

std::vector<Configuration> MakeConfigurations(Lv2World& world)
{
  std::vector<Configuration> configurations;
  auto add = [&configurations](std::string name, std::unique_ptr<Runner> runner) {
    configurations.push_back({std::move(name), std::move(runner), {}, 0.0, 1.0});
  };
  for (int osMode : {0, 2, 3, 4})
    for (bool autoRelease : {false, true})
      add("Velquin " + std::to_string(1 << osMode) + "x AR " + (autoRelease ? "on" : "off"),
          std::make_unique<VelquinRunner>(VELQUIN_VST2_DELIVERABLE, osMode, autoRelease));
  if (world.Has(kLspUri))
  {
    add("LSP Limiter Stereo", std::make_unique<Lv2Runner>(world, kLspUri, LspControls(kLspNone)));
    // LSP's default adds its automatic level regulation ahead of the limiter: more work than
    // the shared job, shown for reference only.
    std::map<std::string, float> withRegulation = LspControls(kLspNone);
    withRegulation["alr"] = 1.0f;
    add("LSP Stereo + ALR", std::make_unique<Lv2Runner>(world, kLspUri, withRegulation));
    add("LSP Full x4(2L)", std::make_unique<Lv2Runner>(world, kLspUri, LspControls(kLspFullX4TwoLobes)));
    add("LSP Full x4(3L)", std::make_unique<Lv2Runner>(world, kLspUri, LspControls(kLspFullX4ThreeLobes)));
    add("LSP Full x8(2L)", std::make_unique<Lv2Runner>(world, kLspUri, LspControls(kLspFullX8TwoLobes)));
    add("LSP Full x8(3L)", std::make_unique<Lv2Runner>(world, kLspUri, LspControls(kLspFullX8ThreeLobes)));
  }
  else
  {
    std::printf("LSP Limiter Stereo (LV2) is not installed: no LSP figures\n");
  }
  if (world.Has(kCalfUri))
  {
    add("Calf Limiter", std::make_unique<Lv2Runner>(world, kCalfUri, CalfControls(1.0f)));
    add("Calf Limiter x4", std::make_unique<Lv2Runner>(world, kCalfUri, CalfControls(4.0f)));
  }
  else
  {
    std::printf("Calf Limiter (LV2) is not installed: no Calf figures\n");
  }
  return configurations;
}

// Runs the whole material once through one configuration; returns the process CPU seconds.
double Pass(Configuration& configuration, const Material& material, bool measurePeak)
{
  const size_t blocks = material.Frames() / kBlockSize;
  const double threadStart = ThreadCpuSeconds();
  const double start = ProcessCpuSeconds();
  for (size_t block = 0; block < blocks; ++block)
  {
    configuration.runner->Run(material, block * kBlockSize, kBlockSize);
    if (measurePeak)
      configuration.peak = std::max(configuration.peak, configuration.runner->BlockPeak(kBlockSize));
  }
  const double seconds = ProcessCpuSeconds() - start;
  configuration.threadShare = (ThreadCpuSeconds() - threadStart) / seconds;
  return seconds;
}

double Median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

const Configuration* Find(const std::vector<Configuration>& configurations, const std::string& name)
{
  for (const Configuration& configuration : configurations)
    if (configuration.name == name)
      return &configuration;
  return nullptr;
}

void Report(const std::vector<Configuration>& configurations)
{
  std::printf("\n%-22s %10s %10s %10s %11s\n", "configuration", "median", "min", "max", "peak dBFS");
  for (const Configuration& configuration : configurations)
  {
    const auto [low, high] = std::minmax_element(configuration.factors.begin(), configuration.factors.end());
    std::printf("%-22s %9.1fx %9.1fx %9.1fx %11.2f%s\n", configuration.name.c_str(), Median(configuration.factors),
                *low, *high, 20.0 * std::log10(std::max(configuration.peak, 1e-9)),
                configuration.threadShare < 0.98 ? "  (work on other threads)" : "");
  }

  struct RatioGoal
  {
    const char* velquin;
    const char* peer;
    double goalOff; // automatic release off; 0: no goal, the ratio alone
    double goalOn;  // ... and on
  };
  const RatioGoal ratioGoals[] = {
    {"1x", "LSP Limiter Stereo", 1.2, 1.0}, {"1x", "Calf Limiter", 0.0, 0.0},   {"4x", "LSP Full x4(2L)", 1.3, 1.3},
    {"4x", "LSP Full x4(3L)", 1.3, 1.3},    {"4x", "Calf Limiter x4", 1.3, 1.3}, {"8x", "LSP Full x8(2L)", 1.3, 1.3},
    {"8x", "LSP Full x8(3L)", 1.3, 1.3},
  };
  std::printf("\n");
  for (bool autoRelease : {false, true})
    for (const RatioGoal& goal : ratioGoals)
    {
      const std::string name = std::string("Velquin ") + goal.velquin + (autoRelease ? " AR on" : " AR off");
      const Configuration* ours = Find(configurations, name);
      const Configuration* peer = Find(configurations, goal.peer);
      if (ours == nullptr || peer == nullptr)
        continue;
      const double ratio = Median(ours->factors) / Median(peer->factors);
      const double wanted = autoRelease ? goal.goalOn : goal.goalOff;
      if (wanted > 0.0)
        std::printf("%-20s / %-20s %5.2f   goal >= %.1f  %s\n", name.c_str(), goal.peer, ratio, wanted,
                    ratio >= wanted ? "PASS" : "FAIL");
      else
        std::printf("%-20s / %-20s %5.2f\n", name.c_str(), goal.peer, ratio);
    }
  for (const auto& [name, goal] : {std::pair<const char*, double>{"Velquin 16x AR off", 60.0},
                                   std::pair<const char*, double>{"Velquin 16x AR on", 50.0}})
  {
    if (const Configuration* ours = Find(configurations, name))
    {
      const double factor = Median(ours->factors);
      std::printf("%-20s %27.1fx  goal >= %.0fx  %s\n", name, factor, goal, factor >= goal ? "PASS" : "FAIL");
    }
  }
}

// The deliverable sets up its data folder when an instance is made: keep that out of the
// user's own.
void UseTemporaryDataHome()
{
  std::string pattern = (std::filesystem::temp_directory_path() / "velquin-peers-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr || ::setenv("XDG_DATA_HOME", pattern.c_str(), 1) != 0)
    throw std::runtime_error("no temporary data folder");
}

} // namespace

int main(int argc, char** argv)
{
  try
  {
    const Options options = ParseOptions(argc, argv);
    if (options.cpu >= 0)
    {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(options.cpu, &set);
      if (sched_setaffinity(0, sizeof(set), &set) != 0)
        throw std::runtime_error("cannot pin to CPU " + std::to_string(options.cpu));
    }
    UseTemporaryDataHome();
    const Material material(options.seconds);
    Lv2World world;
    std::vector<Configuration> configurations = MakeConfigurations(world);
    std::printf("built %s\n", VELQUIN_BUILD_FLAGS);
    std::printf("%zu configurations, %d rounds of %.0f s, %s\n", configurations.size(), options.rounds, options.seconds,
                options.cpu >= 0 ? ("pinned to CPU " + std::to_string(options.cpu)).c_str() : "not pinned");

    // An untimed pass first: every plug-in settles (allocations, filters filled) and the
    // output peaks show that each does the same job.
    for (Configuration& configuration : configurations)
      Pass(configuration, material, true);
    const double audioSeconds = static_cast<double>(material.Frames() / kBlockSize * kBlockSize) / kSampleRate;
    for (int round = 0; round < options.rounds; ++round)
    {
      // Each round starts one configuration later, so no configuration always follows the same one.
      for (size_t k = 0; k < configurations.size(); ++k)
      {
        Configuration& configuration = configurations[(k + static_cast<size_t>(round)) % configurations.size()];
        configuration.factors.push_back(audioSeconds / Pass(configuration, material, false));
      }
      std::fprintf(stderr, "\rround %d of %d", round + 1, options.rounds);
    }
    std::fprintf(stderr, "\n");
    Report(configurations);
    return 0;
  }
  catch (const std::exception& error)
  {
    std::fprintf(stderr, "velquin_peers_bench: %s\n", error.what());
    return 1;
  }
}
