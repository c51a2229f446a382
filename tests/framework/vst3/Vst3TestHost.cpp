#include "Vst3TestHost.h"

#include "framework/platform/Module.h"
#include "framework/vst3/Vst3Module.h"

#include <algorithm>
#include <cstring>

namespace velquin::testhost {
namespace {

bool Is(const TUID iid, const FUID& known)
{
  return FUnknownPrivate::iidEqual(iid, known.toTUID());
}

template <typename Interface, typename Object>
tresult Answer(Object* object, const TUID iid, void** obj)
{
  if (Is(iid, FUnknown::iid) || Is(iid, Interface::iid))
  {
    object->addRef();
    *obj = static_cast<Interface*>(object);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

} // namespace

tresult PLUGIN_API BareContext::queryInterface(const TUID iid, void** obj)
{
  return Answer<FUnknown>(this, iid, obj);
}

tresult PLUGIN_API HostApplication::queryInterface(const TUID iid, void** obj)
{
  return Answer<Vst::IHostApplication>(this, iid, obj);
}

tresult PLUGIN_API HostApplication::getName(Vst::String128 name)
{
  const size_t length = std::min<size_t>(mName.size(), 127);
  for (size_t i = 0; i < length; ++i)
    name[i] = static_cast<Vst::TChar>(mName[i]);
  name[length] = 0;
  return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID, TUID, void** obj)
{
  *obj = nullptr;
  return kNoInterface;
}

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID iid, void** obj)
{
  return Answer<Vst::IComponentHandler>(this, iid, obj);
}

tresult PLUGIN_API ComponentHandler::beginEdit(Vst::ParamID id)
{
  edits.push_back({'b', id, 0.0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized)
{
  edits.push_back({'p', id, valueNormalized});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(Vst::ParamID id)
{
  edits.push_back({'e', id, 0.0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
  restarts.push_back(flags);
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::queryInterface(const TUID iid, void** obj)
{
  return Answer<IBStream>(this, iid, obj);
}

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
  const int64 available = static_cast<int64>(mBytes.size()) - mPosition;
  const int32 count = static_cast<int32>(std::clamp<int64>(numBytes, 0, std::max<int64>(available, 0)));
  if (count > 0)
    std::memcpy(buffer, mBytes.data() + mPosition, static_cast<size_t>(count));
  mPosition += count;
  if (numBytesRead)
    *numBytesRead = count;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
  if (numBytes < 0)
    return kInvalidArgument;
  const auto end = static_cast<size_t>(mPosition + numBytes);
  if (end > mBytes.size())
    mBytes.resize(end);
  std::memcpy(mBytes.data() + mPosition, buffer, static_cast<size_t>(numBytes));
  mPosition += numBytes;
  if (numBytesWritten)
    *numBytesWritten = numBytes;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
  int64 target = pos;
  if (mode == kIBSeekCur)
    target = mPosition + pos;
  else if (mode == kIBSeekEnd)
    target = static_cast<int64>(mBytes.size()) + pos;
  if (target < 0)
    return kInvalidArgument;
  mPosition = target;
  if (result)
    *result = mPosition;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos)
{
  if (pos)
    *pos = mPosition;
  return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::queryInterface(const TUID iid, void** obj)
{
  return Answer<Vst::IParamValueQueue>(this, iid, obj);
}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
  if (index < 0 || index >= getPointCount())
    return kInvalidArgument;
  sampleOffset = mPoints[static_cast<size_t>(index)].first;
  value = mPoints[static_cast<size_t>(index)].second;
  return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index)
{
  mPoints.emplace_back(sampleOffset, value);
  index = getPointCount() - 1;
  return kResultOk;
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj)
{
  return Answer<Vst::IParameterChanges>(this, iid, obj);
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
  if (index < 0 || index >= getParameterCount())
    return nullptr;
  return mQueues[static_cast<size_t>(index)].get();
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const Vst::ParamID& id, int32& index)
{
  for (size_t i = 0; i < mQueues.size(); ++i)
    if (mQueues[i]->getParameterId() == id)
    {
      index = static_cast<int32>(i);
      return mQueues[i].get();
    }
  mQueues.push_back(std::make_unique<ParamValueQueue>(id));
  index = getParameterCount() - 1;
  return mQueues.back().get();
}

void ParameterChanges::Add(Vst::ParamID id, int32 sampleOffset, double value)
{
  int32 index = 0;
  Vst::IParamValueQueue* queue = addParameterData(id, index);
  queue->addPoint(sampleOffset, value, index);
}

template <typename Sample>
AudioBlock<Sample>::AudioBlock(int nChannels, int nFrames, bool inPlace)
  : inputs(static_cast<size_t>(nChannels), std::vector<Sample>(static_cast<size_t>(nFrames), Sample(0)))
  , outputs(static_cast<size_t>(nChannels), std::vector<Sample>(static_cast<size_t>(nFrames), Sample(0)))
{
  for (int c = 0; c < nChannels; ++c)
  {
    inputPointers.push_back(inputs[static_cast<size_t>(c)].data());
    outputPointers.push_back(inPlace ? inputs[static_cast<size_t>(c)].data() : outputs[static_cast<size_t>(c)].data());
  }
  inputBus.numChannels = nChannels;
  outputBus.numChannels = nChannels;
  data.numSamples = nFrames;
}

template <typename Sample>
Vst::ProcessData& AudioBlock<Sample>::Data(Vst::IParameterChanges* changes)
{
  if constexpr (sizeof(Sample) == 8)
  {
    inputBus.channelBuffers64 = reinterpret_cast<Vst::Sample64**>(inputPointers.data());
    outputBus.channelBuffers64 = reinterpret_cast<Vst::Sample64**>(outputPointers.data());
    data.symbolicSampleSize = Vst::kSample64;
  }
  else
  {
    inputBus.channelBuffers32 = reinterpret_cast<Vst::Sample32**>(inputPointers.data());
    outputBus.channelBuffers32 = reinterpret_cast<Vst::Sample32**>(outputPointers.data());
    data.symbolicSampleSize = Vst::kSample32;
  }
  data.processMode = Vst::kRealtime;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &inputBus;
  data.outputs = &outputBus;
  data.inputParameterChanges = changes;
  return data;
}

template struct AudioBlock<float>;
template struct AudioBlock<double>;

Bundle& Bundle::Get()
{
  static Bundle bundle;
  return bundle;
}

Bundle::Bundle()
{
  // Kept loaded for the life of the test process, as hosts usually do.
  platform::LoadedModule loaded = platform::OpenModule(VELQUIN_VST3_BINARY, true);
  mHandle = loaded.handle;
  if (!mHandle)
  {
    mError = loaded.error;
    return;
  }
  using FactoryFunc = IPluginFactory* (*)();
  auto getFactory = reinterpret_cast<FactoryFunc>(Symbol("GetPluginFactory"));
  if (!vst3::HasVst3ModuleEntry(mHandle) || !getFactory || !vst3::CallVst3ModuleEntry(mHandle))
  {
    mError = "entry points missing or the module entry failed";
    return;
  }
  mFactory = getFactory();
}

void* Bundle::Symbol(const char* name) const
{
  return platform::ModuleSymbol(mHandle, name);
}

Vst::IComponent* Bundle::CreateComponent() const
{
  if (!mFactory)
    return nullptr;
  PClassInfo info{};
  if (mFactory->getClassInfo(0, &info) != kResultOk)
    return nullptr;
  void* object = nullptr;
  if (mFactory->createInstance(info.cid, Vst::IComponent::iid.toTUID(), &object) != kResultOk)
    return nullptr;
  return static_cast<Vst::IComponent*>(object);
}

std::u16string ToU16(const Vst::TChar* text)
{
  std::u16string result;
  for (; text && *text; ++text)
    result.push_back(static_cast<char16_t>(*text));
  return result;
}

} // namespace velquin::testhost
