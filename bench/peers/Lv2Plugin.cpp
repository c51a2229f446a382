#include "bench/peers/Lv2Plugin.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace velquin::bench {

namespace {

// Room for what a plug-in may write to an event output in one block.
constexpr uint32_t kAtomBufferBytes = 8192;

struct UridMap
{
  std::unordered_map<std::string, LV2_URID> ids;

  LV2_URID Map(const char* uri)
  {
    const auto [it, added] = ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1));
    return it->second;
  }

  static LV2_URID MapEntry(LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*>(handle)->Map(uri); }
};

struct NodeDeleter
{
  void operator()(LilvNode* node) const noexcept { lilv_node_free(node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;

} // namespace

struct Lv2World::State
{
  LilvWorld* world = nullptr;
  UridMap uridMap;
  LV2_URID_Map mapFeatureData{&uridMap, &UridMap::MapEntry};

  ~State() { lilv_world_free(world); }
};

Lv2World::Lv2World() : mState(std::make_unique<State>())
{
  mState->world = lilv_world_new();
  if (mState->world == nullptr)
    throw std::runtime_error("lilv: no world");
  lilv_world_load_all(mState->world);
}

Lv2World::~Lv2World() = default;

bool Lv2World::Has(const std::string& uri) const
{
  Node node(lilv_new_uri(mState->world, uri.c_str()));
  return lilv_plugins_get_by_uri(lilv_world_get_all_plugins(mState->world), node.get()) != nullptr;
}

struct Lv2Plugin::Instance
{
  LilvInstance* instance = nullptr;
  int32_t maxBlock = 0;
  int32_t nominalBlock = 0;
  float sampleRateValue = 0.0f;
  std::vector<LV2_Options_Option> options;
  LV2_Feature mapFeature{};
  LV2_Feature optionsFeature{};
  LV2_Feature boundedFeature{};
  std::vector<const LV2_Feature*> features;

  std::unordered_map<std::string, uint32_t> indexOfSymbol;
  std::vector<float> controls;                   // one per port, used by control ports
  std::vector<std::vector<uint64_t>> atomBuffers; // one per port, used by event ports
  std::vector<uint32_t> atomOutputs;
  std::vector<uint32_t> audioInputs;
  std::vector<uint32_t> audioOutputs;
  LV2_URID sequenceType = 0;
  LV2_URID chunkType = 0;

  ~Instance()
  {
    if (instance != nullptr)
    {
      lilv_instance_deactivate(instance);
      lilv_instance_free(instance);
    }
  }

  void ResetAtomPorts()
  {
    for (size_t port = 0; port < atomBuffers.size(); ++port)
    {
      if (atomBuffers[port].empty())
        continue;
      auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(atomBuffers[port].data());
      sequence->atom.type = sequenceType;
      sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
      sequence->body.unit = 0;
      sequence->body.pad = 0;
    }
    for (uint32_t port : atomOutputs)
    {
      // An output is handed over as an empty chunk whose size says how much room there is.
      auto* atom = reinterpret_cast<LV2_Atom*>(atomBuffers[port].data());
      atom->type = chunkType;
      atom->size = kAtomBufferBytes - sizeof(LV2_Atom);
    }
  }
};

Lv2Plugin::Lv2Plugin(Lv2World& world, const std::string& uri, double sampleRate, int maxBlockFrames,
                     const std::map<std::string, float>& controls)
  : mInstance(std::make_unique<Instance>())
{
  LilvWorld* lilv = world.mState->world;
  UridMap& urids = world.mState->uridMap;
  Node uriNode(lilv_new_uri(lilv, uri.c_str()));
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(lilv), uriNode.get());
  if (plugin == nullptr)
    throw std::runtime_error("LV2 plug-in not installed: " + uri);

  Instance& in = *mInstance;
  in.maxBlock = maxBlockFrames;
  in.nominalBlock = maxBlockFrames;
  in.sampleRateValue = static_cast<float>(sampleRate);
  const LV2_URID intType = urids.Map(LV2_ATOM__Int);
  const LV2_URID floatType = urids.Map(LV2_ATOM__Float);
  in.sequenceType = urids.Map(LV2_ATOM__Sequence);
  in.chunkType = urids.Map(LV2_ATOM__Chunk);
  in.options = {
    {LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType, &in.nominalBlock},
    {LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &in.maxBlock},
    {LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), intType, &in.nominalBlock},
    {LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_PARAMETERS__sampleRate), sizeof(float), floatType, &in.sampleRateValue},
    {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
  };
  in.mapFeature = {LV2_URID__map, &world.mState->mapFeatureData};
  in.optionsFeature = {LV2_OPTIONS__options, in.options.data()};
  in.boundedFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
  in.features = {&in.mapFeature, &in.optionsFeature, &in.boundedFeature, nullptr};

  in.instance = lilv_plugin_instantiate(plugin, sampleRate, in.features.data());
  if (in.instance == nullptr)
    throw std::runtime_error("LV2 plug-in refused to instantiate: " + uri);

  Node audioClass(lilv_new_uri(lilv, LV2_CORE__AudioPort));
  Node controlClass(lilv_new_uri(lilv, LV2_CORE__ControlPort));
  Node inputClass(lilv_new_uri(lilv, LV2_CORE__InputPort));
  Node atomClass(lilv_new_uri(lilv, LV2_ATOM__AtomPort));
  Node optionalProperty(lilv_new_uri(lilv, LV2_CORE__connectionOptional));

  const uint32_t ports = lilv_plugin_get_num_ports(plugin);
  in.controls.assign(ports, 0.0f);
  in.atomBuffers.resize(ports);
  std::vector<float> defaults(ports, 0.0f);
  lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
  for (uint32_t index = 0; index < ports; ++index)
  {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
    in.indexOfSymbol[lilv_node_as_string(lilv_port_get_symbol(plugin, port))] = index;
    const bool isInput = lilv_port_is_a(plugin, port, inputClass.get());
    if (lilv_port_is_a(plugin, port, audioClass.get()))
    {
      (isInput ? in.audioInputs : in.audioOutputs).push_back(index);
    }
    else if (lilv_port_is_a(plugin, port, controlClass.get()))
    {
      in.controls[index] = std::isnan(defaults[index]) ? 0.0f : defaults[index];
      lilv_instance_connect_port(in.instance, index, &in.controls[index]);
    }
    else if (lilv_port_is_a(plugin, port, atomClass.get()))
    {
      in.atomBuffers[index].assign(kAtomBufferBytes / sizeof(uint64_t), 0);
      if (!isInput)
        in.atomOutputs.push_back(index);
      lilv_instance_connect_port(in.instance, index, in.atomBuffers[index].data());
    }
    else if (lilv_port_has_property(plugin, port, optionalProperty.get()))
    {
      lilv_instance_connect_port(in.instance, index, nullptr);
    }
    else
    {
      throw std::runtime_error("LV2 plug-in has a port of a kind this host does not serve: " + uri);
    }
  }
  if (in.audioInputs.size() != 2 || in.audioOutputs.size() != 2)
    throw std::runtime_error("LV2 plug-in is not stereo in and out: " + uri);

  for (const auto& [symbol, value] : controls)
  {
    const auto found = in.indexOfSymbol.find(symbol);
    if (found == in.indexOfSymbol.end())
      throw std::runtime_error("LV2 plug-in has no port " + symbol + ": " + uri);
    in.controls[found->second] = value;
  }
  in.ResetAtomPorts();
  lilv_instance_activate(in.instance);
}

Lv2Plugin::~Lv2Plugin() = default;

void Lv2Plugin::Run(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int frames)
{
  Instance& in = *mInstance;
  in.ResetAtomPorts();
  lilv_instance_connect_port(in.instance, in.audioInputs[0], const_cast<float*>(inLeft));
  lilv_instance_connect_port(in.instance, in.audioInputs[1], const_cast<float*>(inRight));
  lilv_instance_connect_port(in.instance, in.audioOutputs[0], outLeft);
  lilv_instance_connect_port(in.instance, in.audioOutputs[1], outRight);
  lilv_instance_run(in.instance, static_cast<uint32_t>(frames));
}

float Lv2Plugin::Control(const std::string& symbol) const
{
  const auto found = mInstance->indexOfSymbol.find(symbol);
  return found == mInstance->indexOfSymbol.end() ? 0.0f : mInstance->controls[found->second];
}

} // namespace velquin::bench
