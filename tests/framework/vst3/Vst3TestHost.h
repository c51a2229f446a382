#pragma once

// A small VST3 host for the tests: the host-side objects a plug-in talks to (context, component
// handler, state stream, parameter queues) and the loaded deliverable.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace velquin::testhost {

using namespace Steinberg;

// Reference counting for host objects that live on the test's stack: counted, never deleted.
template <typename Interface>
class StackObject : public Interface
{
public:
  uint32 PLUGIN_API addRef() override { return ++mRefCount; }
  uint32 PLUGIN_API release() override { return --mRefCount; }
  uint32 RefCount() const { return mRefCount; }

protected:
  uint32 mRefCount = 1;
};

// A host context that offers no interface but FUnknown.
class BareContext final : public StackObject<FUnknown>
{
public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
};

// A host context whose application reports `name`.
class HostApplication final : public StackObject<Vst::IHostApplication>
{
public:
  explicit HostApplication(std::u16string name) : mName(std::move(name)) {}
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  tresult PLUGIN_API getName(Vst::String128 name) override;
  tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) override;

private:
  std::u16string mName;
};

// Records what the plug-in tells the host.
class ComponentHandler final : public StackObject<Vst::IComponentHandler>
{
public:
  struct Edit
  {
    char kind; // 'b'egin, 'p'erform, 'e'nd
    Vst::ParamID id;
    double value;
  };

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  tresult PLUGIN_API beginEdit(Vst::ParamID id) override;
  tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized) override;
  tresult PLUGIN_API endEdit(Vst::ParamID id) override;
  tresult PLUGIN_API restartComponent(int32 flags) override;

  std::vector<int32> restarts;
  std::vector<Edit> edits;
};

// A growable in-memory stream.
class MemoryStream final : public StackObject<IBStream>
{
public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override;
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
  tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override;
  tresult PLUGIN_API tell(int64* pos) override;

  const std::vector<uint8_t>& Bytes() const { return mBytes; }
  void Rewind() { mPosition = 0; }

private:
  std::vector<uint8_t> mBytes;
  int64 mPosition = 0;
};

class ParamValueQueue final : public StackObject<Vst::IParamValueQueue>
{
public:
  explicit ParamValueQueue(Vst::ParamID id) : mId(id) {}
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  int32 PLUGIN_API getPointCount() override { return static_cast<int32>(mPoints.size()); }
  tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) override;
  tresult PLUGIN_API addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index) override;

private:
  Vst::ParamID mId;
  std::vector<std::pair<int32, double>> mPoints;
};

class ParameterChanges final : public StackObject<Vst::IParameterChanges>
{
public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(mQueues.size()); }
  Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override;
  Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, int32& index) override;

  // Adds a point to the parameter's queue (made on first use).
  void Add(Vst::ParamID id, int32 sampleOffset, double value);

private:
  std::vector<std::unique_ptr<ParamValueQueue>> mQueues;
};

// Stereo (or mono) buffers and the process data around them, in one sample type.
template <typename Sample>
struct AudioBlock
{
  AudioBlock(int nChannels, int nFrames, bool inPlace);
  Vst::ProcessData& Data(Vst::IParameterChanges* changes = nullptr);

  std::vector<std::vector<Sample>> inputs;
  std::vector<std::vector<Sample>> outputs;
  std::vector<Sample*> inputPointers;
  std::vector<Sample*> outputPointers;
  Vst::AudioBusBuffers inputBus{};
  Vst::AudioBusBuffers outputBus{};
  Vst::ProcessData data{};
};

// The deliverable, loaded once per test process through its module entry.
class Bundle
{
public:
  static Bundle& Get();

  IPluginFactory* Factory() const { return mFactory; }
  void* Symbol(const char* name) const;
  bool Loaded() const { return mFactory != nullptr; }
  const std::string& Error() const { return mError; }

  // A new instance's component interface (one reference, the caller's).
  Vst::IComponent* CreateComponent() const;

private:
  Bundle();
  void* mHandle = nullptr;
  IPluginFactory* mFactory = nullptr;
  std::string mError;
};

// Interface query with the result as a typed pointer (nullptr when not answered).
template <typename Interface>
Interface* Query(FUnknown* object)
{
  void* result = nullptr;
  if (!object || object->queryInterface(Interface::iid.toTUID(), &result) != kResultOk)
    return nullptr;
  return static_cast<Interface*>(result);
}

std::u16string ToU16(const Vst::TChar* text);

} // namespace velquin::testhost
