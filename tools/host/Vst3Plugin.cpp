/*
 * Loads a VST3 module, creates the first audio-effect class from its factory, initialises its
 * component, audio processor and edit controller, and connects the parts. The controller is either
 * a separate instance or the component itself. Impl holds every interface pointer and is also the
 * host object the plug-in calls back into. Parameter changes from the host or the controller wait
 * in a locked pending list until a process call, or a flush before a state capture, hands them to
 * the processor. States travel through an in-memory IBStream into a Vst3Preset, and Impl's
 * destructor undoes construction in reverse.
 */
#include "tools/host/Vst3Plugin.h"

#include "framework/platform/Module.h"
#include "framework/vst3/Vst3Module.h"
#include "tools/host/EditorWindow.h"
#include "tools/host/EventDescriptor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pslextensions/ipslgainreduction.h"
#include "tools/host/Vst3PresetFile.h"

namespace velquin::host {
namespace {

using namespace Steinberg;

// Compares a raw interface id with a known FUID.
bool Is(const TUID iid, const FUID& known)
{
  return FUnknownPrivate::iidEqual(iid, known.toTUID());
}

// The interface comes back holding the reference queryInterface takes, so each non-null result
// needs a matching Release; a null object, an error or a null result all give nullptr.
template <typename Interface>
Interface* Query(FUnknown* object)
{
  void* result = nullptr;
  if (!object || object->queryInterface(Interface::iid.toTUID(), &result) != kResultOk || !result)
    return nullptr;
  return static_cast<Interface*>(result);
}

// Nulls the pointer after releasing, so releasing twice, or releasing a pointer never set, does
// nothing.
template <typename Interface>
void Release(Interface*& object)
{
  if (object)
    object->release();
  object = nullptr;
}

// Stops at the first zero or after capacity units, and any unit at or above 0x80 becomes '?', so
// "µs" reads "?s".
std::string Narrow(const Vst::TChar* text, std::size_t capacity)
{
  // Names and units are shown in a terminal; plain text is enough.
  std::string result;
  for (std::size_t i = 0; i < capacity && text[i] != 0; ++i)
  {
    const auto unit = static_cast<char16_t>(text[i]);
    result.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return result;
}

// Widens byte by byte without decoding, so a multi-byte UTF-8 character becomes several units.
// Capacity must be at least 1, and text longer than capacity - 1 is cut.
void Widen(const std::string& text, Vst::TChar* out, std::size_t capacity)
{
  const std::size_t length = std::min(text.size(), capacity - 1);
  for (std::size_t i = 0; i < length; ++i)
    out[i] = static_cast<Vst::TChar>(static_cast<unsigned char>(text[i]));
  out[length] = 0;
}

// "2.1.15" as major << 16 | minor << 8 | patch.
std::int32_t PackVersion(const char* text)
{
  int parts[3] = {0, 0, 0};
  int index = 0;
  // Any character other than a digit or a dot ends the parse, so "1.2.3 beta" reads as 1.2.3, and
  // missing parts stay 0.
  for (const char* c = text; *c && index < 3; ++c)
  {
    if (*c >= '0' && *c <= '9')
      parts[index] = parts[index] * 10 + (*c - '0');
    else if (*c == '.')
      ++index;
    else
      break;
  }
  // "2.1.15" packs to 2 << 16 | 1 << 8 | 15 = 131343; minor and patch keep only 8 bits, so a patch
  // of 300 becomes 44.
  return (parts[0] << 16) | ((parts[1] & 0xFF) << 8) | (parts[2] & 0xFF);
}

// Reference counting for objects that the loaded plug-in owns only by reference: they live as
// long as the Vst3Plugin, which outlives every plug-in object.
#define VELQUIN_HOST_OWNED_REFCOUNT                          \
  uint32 PLUGIN_API addRef() override { return 1000; }      \
  uint32 PLUGIN_API release() override { return 1000; }

// A growable byte buffer with one shared read/write position, used both for states the plug-in
// writes and for states handed back to it; its fixed reference count never deletes it.
class MemoryStream final : public IBStream
{
public:
  MemoryStream() = default;
  explicit MemoryStream(std::span<const std::uint8_t> bytes) : mBytes(bytes.begin(), bytes.end()) {}

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (Is(iid, FUnknown::iid) || Is(iid, IBStream::iid))
    {
      *obj = static_cast<IBStream*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  VELQUIN_HOST_OWNED_REFCOUNT

  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    // Reads past the end copy nothing yet succeed: with 10 bytes at position 8, asking for 5 gives
    // 2 and leaves the position at 10.
    const std::size_t available = mPosition < mBytes.size() ? mBytes.size() - mPosition : 0;
    const std::size_t count = numBytes > 0 ? std::min(static_cast<std::size_t>(numBytes), available) : 0;
    if (count > 0)
      std::memcpy(buffer, mBytes.data() + mPosition, count);
    mPosition += count;
    if (numBytesRead)
      *numBytesRead = static_cast<int32>(count);
    return kResultOk;
  }

  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
  {
    if (numBytes < 0 || (numBytes > 0 && !buffer))
      return kInvalidArgument;
    // Writing beyond the end grows the buffer, and a gap left by seeking past the end is filled
    // with zeros.
    if (mPosition + static_cast<std::size_t>(numBytes) > mBytes.size())
      mBytes.resize(mPosition + static_cast<std::size_t>(numBytes));
    if (numBytes > 0)
      std::memcpy(mBytes.data() + mPosition, buffer, static_cast<std::size_t>(numBytes));
    mPosition += static_cast<std::size_t>(numBytes);
    if (numBytesWritten)
      *numBytesWritten = numBytes;
    return kResultOk;
  }

  tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
  {
    // Any mode other than current or end counts from the start; a target past the end is allowed,
    // and only a negative one is refused.
    int64 target = pos;
    if (mode == kIBSeekCur)
      target += static_cast<int64>(mPosition);
    else if (mode == kIBSeekEnd)
      target += static_cast<int64>(mBytes.size());
    if (target < 0)
      return kInvalidArgument;
    mPosition = static_cast<std::size_t>(target);
    if (result)
      *result = target;
    return kResultOk;
  }

  tresult PLUGIN_API tell(int64* pos) override
  {
    if (pos)
      *pos = static_cast<int64>(mPosition);
    return kResultOk;
  }

  // Callers read what the plug-in wrote through this after its getState.
  std::vector<std::uint8_t>& Bytes() { return mBytes; }

private:
  std::vector<std::uint8_t> mBytes;
  std::size_t mPosition = 0;
};

// One parameter's points, kept in the order added; offsets are neither sorted nor checked.
class ParamQueue final : public Vst::IParamValueQueue
{
public:
  explicit ParamQueue(Vst::ParamID id) : mId(id) {}
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (Is(iid, FUnknown::iid) || Is(iid, Vst::IParamValueQueue::iid))
    {
      *obj = static_cast<Vst::IParamValueQueue*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  VELQUIN_HOST_OWNED_REFCOUNT

  Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  int32 PLUGIN_API getPointCount() override { return static_cast<int32>(mPoints.size()); }
  tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) override
  {
    if (index < 0 || index >= getPointCount())
      return kInvalidArgument;
    sampleOffset = mPoints[static_cast<std::size_t>(index)].first;
    value = mPoints[static_cast<std::size_t>(index)].second;
    return kResultOk;
  }
  tresult PLUGIN_API addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index) override
  {
    mPoints.emplace_back(sampleOffset, value);
    index = getPointCount() - 1;
    return kResultOk;
  }

private:
  Vst::ParamID mId;
  std::vector<std::pair<int32, double>> mPoints;
};

// The input parameter changes of one process call. Its queues are owned here and keep fixed
// addresses as the list grows, since each sits behind a unique_ptr.
class ParamChanges final : public Vst::IParameterChanges
{
public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (Is(iid, FUnknown::iid) || Is(iid, Vst::IParameterChanges::iid))
    {
      *obj = static_cast<Vst::IParameterChanges*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  VELQUIN_HOST_OWNED_REFCOUNT

  int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(mQueues.size()); }
  Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
  {
    return index >= 0 && index < getParameterCount() ? mQueues[static_cast<std::size_t>(index)].get() : nullptr;
  }
  Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, int32& index) override
  {
    // An id already present reuses its queue, so two pending changes to one parameter become two
    // points in one queue.
    for (std::size_t i = 0; i < mQueues.size(); ++i)
      if (mQueues[i]->getParameterId() == id)
      {
        index = static_cast<int32>(i);
        return mQueues[i].get();
      }
    mQueues.push_back(std::make_unique<ParamQueue>(id));
    index = getParameterCount() - 1;
    return mQueues.back().get();
  }

private:
  std::vector<std::unique_ptr<ParamQueue>> mQueues;
};

} // namespace

// The host side the plug-in talks to: application name, component handler and run loop.
struct Vst3Plugin::Impl final : public Vst::IHostApplication,
                                 public Vst::IComponentHandler,
                                 public Linux::IRunLoop,
                                 public IPlugFrame
{
  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Takes down whatever was made, in the reverse order of making it.
  ~Impl()
  {
    // The view goes first because it comes from the controller. Processing stops before the
    // component deactivates, the handler is detached, and both connection points disconnect before
    // anything is released.
    CloseView();
    if (active)
    {
      processor->setProcessing(false);
      component->setActive(false);
      active = false;
    }
    if (controller)
      controller->setComponentHandler(nullptr);
    if (componentConnection && controllerConnection)
    {
      componentConnection->disconnect(controllerConnection);
      controllerConnection->disconnect(componentConnection);
    }
    Release(componentConnection);
    Release(controllerConnection);
    Release(gainReduction);
    // Only a separate controller is terminated here; when the component is also the controller,
    // the component's terminate covers both.
    if (controller && separateController)
      controller->terminate();
    Release(controller);
    Release(processor);
    if (component)
      component->terminate();
    Release(component);
    // Gives back the references taken at registration.
    for (Linux::ITimerHandler* timer : timers)
      timer->release();
    timers.clear();
    for (auto& [handler, fd] : eventHandlers)
      handler->release();
    eventHandlers.clear();
    Release(factory);
    // The module's exit function runs before the module is closed, after every plug-in object
    // above is gone.
    if (library)
    {
      vst3::CallVst3ModuleExit(library);
      platform::CloseModule(library);
    }
  }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    // FUnknown is answered with the IHostApplication base, so either id yields the same pointer.
    if (Is(iid, FUnknown::iid) || Is(iid, Vst::IHostApplication::iid))
      *obj = static_cast<Vst::IHostApplication*>(this);
    else if (Is(iid, Vst::IComponentHandler::iid))
      *obj = static_cast<Vst::IComponentHandler*>(this);
    else if (Is(iid, Linux::IRunLoop::iid))
      *obj = static_cast<Linux::IRunLoop*>(this);
    else if (Is(iid, IPlugFrame::iid))
      *obj = static_cast<IPlugFrame*>(this);
    else
    {
      *obj = nullptr;
      return kNoInterface;
    }
    return kResultOk;
  }
  VELQUIN_HOST_OWNED_REFCOUNT

  // IHostApplication
  tresult PLUGIN_API getName(Vst::String128 name) override
  {
    Widen(identity.product, name, 128);
    return kResultOk;
  }
  // Refuses every request, so the plug-in gets no host-made objects through this call.
  tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override
  {
    *obj = nullptr;
    return kNoInterface;
  }

  // IComponentHandler
  tresult PLUGIN_API beginEdit(Vst::ParamID id) override
  {
    // Ids not in the parameter list are acknowledged but never reach the listener; IndexOf is a
    // linear search.
    if (HostListener* l = listener.load(); l && IndexOf(id) >= 0)
      l->OnBeginEdit(IndexOf(id));
    return kResultOk;
  }
  tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue value) override
  {
    // The controller changed it: the processor hears of it with the next block.
    QueueForProcessor(id, value);
    if (HostListener* l = listener.load(); l && IndexOf(id) >= 0)
      l->OnParameterAutomated(IndexOf(id), value);
    return kResultOk;
  }
  tresult PLUGIN_API endEdit(Vst::ParamID id) override
  {
    if (HostListener* l = listener.load(); l && IndexOf(id) >= 0)
      l->OnEndEdit(IndexOf(id));
    return kResultOk;
  }
  tresult PLUGIN_API restartComponent(int32 flags) override
  {
    // Only a latency change is acted on, and other restart flags are accepted and ignored. The new
    // value is read from the processor, stored, then passed to the listener.
    if ((flags & Vst::kLatencyChanged) && processor)
    {
      const int latency = static_cast<int>(processor->getLatencySamples());
      latencySamples.store(latency);
      if (HostListener* l = listener.load())
        l->OnLatencyChanged(latency);
    }
    return kResultOk;
  }

  // IRunLoop: timers run from Idle(), descriptors are polled from EditorIdle().
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
  {
    // Holds a reference to each handler until it is unregistered or Impl is destroyed. The same
    // handler may be registered more than once, and unregistering removes one entry per call.
    if (!handler || fd < 0)
      return kInvalidArgument;
    handler->addRef();
    eventHandlers.emplace_back(handler, fd);
    return kResultOk;
  }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
  {
    const auto found = std::find_if(eventHandlers.begin(), eventHandlers.end(),
                                    [handler](const auto& entry) { return entry.first == handler; });
    if (found == eventHandlers.end())
      return kInvalidArgument;
    eventHandlers.erase(found);
    handler->release();
    return kResultOk;
  }

  // IPlugFrame: the editor asks for another size; the window follows, then the view is told.
  tresult PLUGIN_API resizeView(IPlugView* requester, ViewRect* newSize) override
  {
    // Only the view currently open may resize; the listener hears of the size first, then the view
    // is told through onSize.
    if (!requester || requester != view || !newSize)
      return kInvalidArgument;
    if (HostListener* l = listener.load())
      l->OnResizeRequest(newSize->getWidth(), newSize->getHeight());
    requester->onSize(newSize);
    return kResultTrue;
  }

  void CloseView()
  {
    if (!view)
      return;
    // removed is sent only to a view that was attached. The frame is cleared so the view can no
    // longer call resizeView on Impl.
    if (viewAttached)
      view->removed();
    viewAttached = false;
    view->setFrame(nullptr);
    Release(view);
  }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval) override
  {
    if (!handler)
      return kInvalidArgument;
    handler->addRef();
    timers.push_back(handler);
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
  {
    const auto found = std::find(timers.begin(), timers.end(), handler);
    if (found == timers.end())
      return kInvalidArgument;
    timers.erase(found);
    handler->release();
    return kResultOk;
  }

  // Maps an id to its position in parameters, or to -1 if it is absent.
  int IndexOf(Vst::ParamID id) const
  {
    for (std::size_t i = 0; i < parameters.size(); ++i)
      if (parameters[i].id == id)
        return static_cast<int>(i);
    return -1;
  }

  void QueueForProcessor(Vst::ParamID id, double value)
  {
    // The lock keeps additions from the controller apart from TakePending and the flush.
    std::lock_guard<std::mutex> lock(pendingLock);
    pending.emplace_back(id, value);
  }

  // The queued changes as the process call's input changes.
  void TakePending(ParamChanges& changes)
  {
    std::lock_guard<std::mutex> lock(pendingLock);
    // Every change is placed at sample offset 0, in queue order, so 0.2 then 0.7 for one id give
    // one queue with points (0, 0.2) and (0, 0.7).
    for (const auto& [id, value] : pending)
    {
      int32 index = 0;
      if (Vst::IParamValueQueue* queue = changes.addParameterData(id, index))
        queue->addPoint(0, value, index);
    }
    // Emptied under the same lock, so each change is delivered once.
    pending.clear();
  }

  template <typename Sample>
  void ProcessBlock(Sample* const* inputs, Sample* const* outputs, int frames, SamplePrecision precision);
  void FlushParameterChanges();
  void ApplyState(const Vst3Preset& preset);
  Vst3Preset CaptureState();
  const Vst::ParameterInfo& ParameterAt(int index) const;

  HostIdentity identity;
  void* library = nullptr;
  IPluginFactory* factory = nullptr;
  FUID classId;
  std::string className;
  std::string vendor;
  std::string version;
  Vst::IComponent* component = nullptr;
  Vst::IAudioProcessor* processor = nullptr;
  Vst::IEditController* controller = nullptr;
  // True only when the controller came from its own class id; it decides whether the controller is
  // terminated and whether it is given the component's state.
  bool separateController = false;
  Vst::IConnectionPoint* componentConnection = nullptr;
  Vst::IConnectionPoint* controllerConnection = nullptr;
  Presonus::IGainReductionInfo* gainReduction = nullptr;
  // Channel counts of bus 0 in each direction, 0 when a direction has none.
  int inputChannels = 0;
  int outputChannels = 0;
  // Only the entries the controller described; positions here are the host's parameter indices.
  std::vector<Vst::ParameterInfo> parameters;

  ProcessSetup setup;
  bool active = false;
  std::atomic<int> latencySamples{0};
  std::atomic<HostListener*> listener{nullptr};
  std::vector<Linux::ITimerHandler*> timers;
  std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> eventHandlers;
  IPlugView* view = nullptr;
  bool viewAttached = false;
  std::mutex pendingLock;
  // Changes waiting for the processor, guarded by pendingLock.
  std::vector<std::pair<Vst::ParamID, double>> pending;
};

namespace {

// A directory is treated as a bundle and resolved to the binary inside it; any other path is used
// as given.
std::string ModulePath(const std::string& path)
{
  namespace fs = std::filesystem;
  const fs::path bundle(path);
  if (!fs::is_directory(bundle))
    return path;
  return vst3::Vst3BinaryInBundle(path);
}

} // namespace

// If anything fails once the try below is entered, the catch destroys Impl, whose destructor
// releases only what was made, since members stay null until set.
Vst3Plugin::Vst3Plugin(const std::string& path, const HostIdentity& identity) : mImpl(std::make_unique<Impl>())
{
  Impl& p = *mImpl;
  p.identity = identity;

  const std::string modulePath = ModulePath(path);
  // The module's code stays mapped after the last instance, as in hosts that keep modules for
  // the session: libraries it pulls in (OpenMP through the resampler) keep one-time allocations
  // that would otherwise be orphaned by unloading.
  platform::LoadedModule loaded = platform::OpenModule(modulePath, true);
  if (!loaded.handle)
    throw HostError("cannot load " + modulePath + ": " + loaded.error);
  p.library = loaded.handle;
  using FactoryFunction = IPluginFactory* (*)();
  auto getFactory = reinterpret_cast<FactoryFunction>(platform::ModuleSymbol(p.library, "GetPluginFactory"));
  // Outside the try, a failure must close the module here, and library is nulled so Impl's
  // destructor neither runs the exit function nor closes it again.
  if (!getFactory || !vst3::CallVst3ModuleEntry(p.library))
  {
    platform::CloseModule(p.library);
    p.library = nullptr;
    throw HostError(modulePath + ": no GetPluginFactory, or its module entry failed: not a VST3 plug-in");
  }

  // From here on the destructor's clean-up applies.
  try
  {
    p.factory = getFactory();
    if (!p.factory)
      throw HostError(path + ": the module made no factory");

    // Optional; a null result only leaves vendor and version unset from the class.
    auto* factory2 = Query<IPluginFactory2>(p.factory);
    const int32 classes = p.factory->countClasses();
    bool found = false;
    // The first class in the audio-effect category wins, and later ones are not looked at.
    for (int32 i = 0; i < classes && !found; ++i)
    {
      PClassInfo info{};
      if (p.factory->getClassInfo(i, &info) != kResultOk || std::strcmp(info.category, kVstAudioEffectClass) != 0)
        continue;
      found = true;
      p.classId = FUID::fromTUID(info.cid);
      p.className = info.name;
      PClassInfo2 info2{};
      if (factory2 && factory2->getClassInfo2(i, &info2) == kResultOk)
      {
        p.vendor = info2.vendor;
        p.version = info2.version;
      }
    }
    Release(factory2);
    if (!found)
      throw HostError(path + ": the module offers no audio effect class");
    // Without a vendor from the class, the factory's own vendor is used.
    if (p.vendor.empty())
    {
      PFactoryInfo factoryInfo{};
      if (p.factory->getFactoryInfo(&factoryInfo) == kResultOk)
        p.vendor = factoryInfo.vendor;
    }

    void* object = nullptr;
    if (p.factory->createInstance(p.classId.toTUID(), Vst::IComponent::iid.toTUID(), &object) != kResultOk || !object)
      throw HostError(path + ": the factory made no component");
    p.component = static_cast<Vst::IComponent*>(object);
    // A component that fails to initialise is released without terminate, and being nulled, it is
    // not terminated by the destructor either.
    if (p.component->initialize(static_cast<Vst::IHostApplication*>(&p)) != kResultOk)
    {
      Release(p.component);
      throw HostError(path + ": the component refused to initialise");
    }
    p.processor = Query<Vst::IAudioProcessor>(p.component);
    if (!p.processor)
      throw HostError(path + ": the component has no audio processor");

    // The controller: a class of its own, or the component itself.
    TUID controllerId{};
    // A controller class is used when the component names one and the factory can make it;
    // otherwise the component itself is asked for the interface.
    if (p.component->getControllerClassId(controllerId) == kResultOk &&
        p.factory->createInstance(controllerId, Vst::IEditController::iid.toTUID(), &object) == kResultOk && object)
    {
      p.controller = static_cast<Vst::IEditController*>(object);
      p.separateController = true;
      if (p.controller->initialize(static_cast<Vst::IHostApplication*>(&p)) != kResultOk)
        throw HostError(path + ": the controller refused to initialise");
      p.componentConnection = Query<Vst::IConnectionPoint>(p.component);
      p.controllerConnection = Query<Vst::IConnectionPoint>(p.controller);
      // Connected both ways, and only when both sides offer a connection point.
      if (p.componentConnection && p.controllerConnection)
      {
        p.componentConnection->connect(p.controllerConnection);
        p.controllerConnection->connect(p.componentConnection);
      }
    }
    else
    {
      p.controller = Query<Vst::IEditController>(p.component);
    }
    if (!p.controller)
      throw HostError(path + ": the plug-in has no edit controller");
    p.controller->setComponentHandler(static_cast<Vst::IComponentHandler*>(&p));
    if (p.separateController)
    {
      // The controller starts from the component's current state; the stream is rewound after
      // getState wrote it so reading starts at the first byte.
      MemoryStream state;
      if (p.component->getState(&state) == kResultOk)
      {
        state.seek(0, IBStream::kIBSeekSet, nullptr);
        p.controller->setComponentState(&state);
      }
    }

    // The main busses, as the plug-in offers them.
    for (const auto direction : {Vst::kInput, Vst::kOutput})
    {
      // Only bus 0 of each direction is activated and counted, and a negative channel count
      // becomes 0.
      if (p.component->getBusCount(Vst::kAudio, direction) <= 0)
        continue;
      Vst::BusInfo bus{};
      if (p.component->getBusInfo(Vst::kAudio, direction, 0, bus) != kResultOk)
        continue;
      p.component->activateBus(Vst::kAudio, direction, 0, true);
      (direction == Vst::kInput ? p.inputChannels : p.outputChannels) = std::max(0, static_cast<int>(bus.channelCount));
    }

    const int32 count = p.controller->getParameterCount();
    for (int32 i = 0; i < count; ++i)
    {
      Vst::ParameterInfo info{};
      // Entries the controller fails to describe are skipped, so host indices can differ from the
      // controller's own.
      if (p.controller->getParameterInfo(i, info) == kResultOk)
        p.parameters.push_back(info);
    }

    // The gain-reduction interface may sit on either object, and the component is tried first.
    p.gainReduction = Query<Presonus::IGainReductionInfo>(p.component);
    if (!p.gainReduction)
      p.gainReduction = Query<Presonus::IGainReductionInfo>(p.controller);
    p.latencySamples.store(static_cast<int>(p.processor->getLatencySamples()));
  }
  catch (...)
  {
    mImpl.reset(); // runs the clean-up of whatever was made
    throw;
  }
}

Vst3Plugin::~Vst3Plugin() = default;

PluginDescription Vst3Plugin::Describe()
{
  PluginDescription description;
  description.effectName = mImpl->className;
  description.vendor = mImpl->vendor;
  // The class name serves as both effect and product name.
  description.product = mImpl->className;
  // A version text such as "2.1.15" packs to 131343, and an empty one gives 0.
  description.vendorVersion = PackVersion(mImpl->version.c_str());
  // VST3 has no 32-bit plug-in ID; the class ID's second word stands in for it.
  description.uniqueId = static_cast<std::int32_t>(mImpl->classId.getLong2());
  description.numInputs = mImpl->inputChannels;
  description.numOutputs = mImpl->outputChannels;
  return description;
}

int Vst3Plugin::NumInputs() const
{
  return mImpl->inputChannels;
}

int Vst3Plugin::NumOutputs() const
{
  return mImpl->outputChannels;
}

int Vst3Plugin::NumParameters() const
{
  return static_cast<int>(mImpl->parameters.size());
}

const Vst::ParameterInfo& Vst3Plugin::Impl::ParameterAt(int index) const
{
  if (index < 0 || index >= static_cast<int>(parameters.size()))
    throw HostError("no parameter " + std::to_string(index));
  return parameters[static_cast<std::size_t>(index)];
}

ParameterInfo Vst3Plugin::Parameter(int index)
{
  const Vst::ParameterInfo& info = mImpl->ParameterAt(index);
  ParameterInfo result;
  result.name = Narrow(info.title, 128);
  result.label = Narrow(info.units, 128);
  Vst::String128 display{};
  // The display text is the controller's rendering of the current value; if that fails, display
  // stays empty.
  if (mImpl->controller->getParamStringByValue(info.id, mImpl->controller->getParamNormalized(info.id), display) ==
      kResultOk)
    result.display = Narrow(display, 128);
  result.automatable = (info.flags & Vst::ParameterInfo::kCanAutomate) != 0;
  return result;
}

double Vst3Plugin::ParameterValue(int index)
{
  return mImpl->controller->getParamNormalized(mImpl->ParameterAt(index).id);
}

void Vst3Plugin::SetParameterValue(int index, double normalized)
{
  const Vst::ParamID id = mImpl->ParameterAt(index).id;
  const double value = std::clamp(normalized, 0.0, 1.0);
  // The controller is set directly, and the processor hears of it at the next process call or
  // flush.
  mImpl->controller->setParamNormalized(id, value);
  mImpl->QueueForProcessor(id, value);
}

void Vst3Plugin::PlayAutomation(int index, double normalized)
{
  // Only the processor hears this value; unlike SetParameterValue, the controller keeps its own.
  mImpl->QueueForProcessor(mImpl->ParameterAt(index).id, std::clamp(normalized, 0.0, 1.0));
}

bool Vst3Plugin::SetParameterFromText(int index, const std::string& text)
{
  const Vst::ParamID id = mImpl->ParameterAt(index).id;
  // One unit more than the text, so Widen fits all of it with its terminator.
  std::vector<Vst::TChar> wide(text.size() + 1);
  Widen(text, wide.data(), wide.size());
  Vst::ParamValue normalized = 0.0;
  if (mImpl->controller->getParamValueByString(id, wide.data(), normalized) != kResultOk)
    return false;
  // A controller that keeps its own value (a parameter the host may not change) refuses it.
  if (mImpl->controller->setParamNormalized(id, normalized) != kResultOk)
    return false;
  mImpl->QueueForProcessor(id, normalized);
  return true;
}

bool Vst3Plugin::SupportsPrecision(SamplePrecision precision) const
{
  const int32 size = precision == SamplePrecision::Float64 ? Vst::kSample64 : Vst::kSample32;
  return mImpl->processor->canProcessSampleSize(size) == kResultTrue;
}

void Vst3Plugin::Activate(const ProcessSetup& setup)
{
  if (!(setup.sampleRate > 0.0) || setup.maxBlockFrames <= 0)
    throw HostError("sample rate and block size must be positive");
  if (!SupportsPrecision(setup.precision))
    throw HostError(setup.precision == SamplePrecision::Float64 ? "plug-in offers no 64-bit processing"
                                                                 : "plug-in offers no 32-bit processing");
  if (mImpl->active)
    Deactivate();
  // Always offline mode; the sample size follows the requested precision.
  Vst::ProcessSetup vstSetup{Vst::kOffline,
                             setup.precision == SamplePrecision::Float64 ? Vst::kSample64 : Vst::kSample32,
                             setup.maxBlockFrames, setup.sampleRate};
  if (mImpl->processor->setupProcessing(vstSetup) != kResultOk)
    throw HostError("the plug-in refused the processing set-up");
  // If activation fails, setup keeps its old value and active stays false after the earlier
  // Deactivate.
  if (mImpl->component->setActive(true) != kResultOk)
    throw HostError("the plug-in refused to activate");
  mImpl->processor->setProcessing(true);
  // Stored only after every step has succeeded.
  mImpl->setup = setup;
  mImpl->active = true;
  // Hosts read the latency after every activation.
  mImpl->latencySamples.store(static_cast<int>(mImpl->processor->getLatencySamples()));
}

void Vst3Plugin::Deactivate()
{
  if (!mImpl->active)
    return;
  mImpl->processor->setProcessing(false);
  mImpl->component->setActive(false);
  mImpl->active = false;
}

bool Vst3Plugin::IsActive() const
{
  return mImpl->active;
}

template <typename Sample>
void Vst3Plugin::Impl::ProcessBlock(Sample* const* inputs, Sample* const* outputs, int frames,
                                    SamplePrecision precision)
{
  // A rejected block throws before pending changes are taken, so they wait for the next accepted
  // one.
  if (!active || frames < 0 || frames > setup.maxBlockFrames || setup.precision != precision)
    throw HostError("block outside the announced set-up");
  // A fresh set per block, so each change reaches the processor once.
  ParamChanges changes;
  TakePending(changes);

  Vst::AudioBusBuffers in{};
  Vst::AudioBusBuffers out{};
  in.numChannels = inputChannels;
  out.numChannels = outputChannels;
  if constexpr (sizeof(Sample) == 8)
  {
    in.channelBuffers64 = const_cast<Vst::Sample64**>(inputs);
    out.channelBuffers64 = const_cast<Vst::Sample64**>(outputs);
  }
  else
  {
    in.channelBuffers32 = const_cast<Vst::Sample32**>(inputs);
    out.channelBuffers32 = const_cast<Vst::Sample32**>(outputs);
  }
  Vst::ProcessData data{};
  data.processMode = Vst::kOffline;
  data.symbolicSampleSize = sizeof(Sample) == 8 ? Vst::kSample64 : Vst::kSample32;
  data.numSamples = frames;
  // A direction without channels is announced as no bus at all rather than an empty one.
  data.numInputs = inputChannels > 0 ? 1 : 0;
  data.numOutputs = outputChannels > 0 ? 1 : 0;
  data.inputs = inputChannels > 0 ? &in : nullptr;
  data.outputs = outputChannels > 0 ? &out : nullptr;
  data.inputParameterChanges = &changes;
  // A failing block throws, and the pending changes it carried are already gone.
  if (processor->process(data) != kResultOk)
    throw HostError("the plug-in failed to process a block");
}

void Vst3Plugin::Process(float* const* inputs, float* const* outputs, int frames)
{
  mImpl->ProcessBlock(inputs, outputs, frames, SamplePrecision::Float32);
}

void Vst3Plugin::Process(double* const* inputs, double* const* outputs, int frames)
{
  mImpl->ProcessBlock(inputs, outputs, frames, SamplePrecision::Float64);
}

void Vst3Plugin::Idle()
{
  // A timer may unregister itself (or another) while it runs, and a listener may delete this
  // object from inside what the plug-in tells it.
  const LifetimeWatch alive = mLifetime.Watch();
  // Works on a copy, and each timer fires only if still registered, so a timer that unregisters
  // itself or another during onTimer cannot upset the loop.
  const std::vector<Linux::ITimerHandler*> timers = mImpl->timers;
  for (Linux::ITimerHandler* timer : timers)
  {
    // Stops as soon as a listener has deleted this object.
    if (!alive.Alive())
      return;
    if (std::find(mImpl->timers.begin(), mImpl->timers.end(), timer) != mImpl->timers.end())
      timer->onTimer();
  }
}

bool Vst3Plugin::EditorSize(int& width, int& height)
{
  IPlugView* view = mImpl->view;
  // Without an open editor, a view is made only to ask its size and is released straight after.
  const bool temporary = !view;
  if (temporary && mImpl->controller)
    view = mImpl->controller->createView(Vst::ViewType::kEditor);
  if (!view)
    return false;
  ViewRect rect;
  const bool known = view->getSize(&rect) == kResultTrue;
  if (temporary)
    view->release();
  width = rect.getWidth();
  height = rect.getHeight();
  // Only a size the view confirmed with kResultTrue and that is positive both ways counts.
  return known && width > 0 && height > 0;
}

bool Vst3Plugin::OpenEditor(void* parentWindow)
{
  if (mImpl->view || !mImpl->controller)
    return false;
  IPlugView* view = mImpl->controller->createView(Vst::ViewType::kEditor);
  if (!view)
    return false;
  // A view that cannot live in this platform's window type is released before it is kept.
  if (view->isPlatformTypeSupported(Vst3EditorPlatformType()) != kResultTrue)
  {
    view->release();
    return false;
  }
  // Stored and framed before attached, so a resizeView the view makes during attached passes the
  // requester check.
  mImpl->view = view;
  view->setFrame(mImpl.get());
  mImpl->viewAttached = view->attached(parentWindow, Vst3EditorPlatformType()) == kResultOk;
  // A failed attach takes the view down again, so a later OpenEditor can try anew.
  if (!mImpl->viewAttached)
  {
    mImpl->CloseView();
    return false;
  }
  return true;
}

void Vst3Plugin::CloseEditor()
{
  mImpl->CloseView();
}

bool Vst3Plugin::EditorOpen() const
{
  return mImpl->viewAttached;
}

bool Vst3Plugin::SetEditorContentScale(float scale)
{
  // With no open view Query gets null, and the answer is false.
  auto* support = Query<IPlugViewContentScaleSupport>(mImpl->view);
  if (!support)
    return false;
  const bool taken = support->setContentScaleFactor(scale) == kResultTrue;
  support->release();
  return taken;
}

void Vst3Plugin::EditorIdle()
{
  // A handler may unregister itself (or another) while it runs, and a listener may delete this
  // object from inside what the plug-in tells it.
  const LifetimeWatch alive = mLifetime.Watch();
  const auto handlers = mImpl->eventHandlers;
  for (const auto& [handler, fd] : handlers)
  {
    if (!alive.Alive())
      return;
    // A handler gets onFDIsSet only when its descriptor is readable and the same handler and
    // descriptor pair is still registered, since handlers may unregister during the loop.
    if (DescriptorReadable(fd) &&
        std::find(mImpl->eventHandlers.begin(), mImpl->eventHandlers.end(), std::make_pair(handler, fd)) !=
          mImpl->eventHandlers.end())
      handler->onFDIsSet(fd);
  }
  // Timers run after descriptors, and only while this object still exists.
  if (alive.Alive())
    Idle();
}

int Vst3Plugin::LatencySamples() const
{
  return mImpl->latencySamples.load();
}

bool Vst3Plugin::SupportsGainReductionReport()
{
  return mImpl->gainReduction != nullptr;
}

std::optional<float> Vst3Plugin::GainReductionDb()
{
  if (!mImpl->gainReduction)
    return std::nullopt;
  const double reductionDb = mImpl->gainReduction->getGainReductionValueInDb();
  if (std::isnan(reductionDb))
    return std::nullopt;
  return static_cast<float>(reductionDb);
}

void Vst3Plugin::Impl::FlushParameterChanges()
{
  {
    // The empty check runs under the lock, which is released before the process call because
    // TakePending takes it again.
    std::lock_guard<std::mutex> lock(pendingLock);
    if (pending.empty())
      return;
  }
  // Changes reach a processor only inside a process call: one without audio carries them.
  const bool wasActive = active;
  // An inactive plug-in is switched on for this one call with a 32-bit set-up at the last stored
  // rate and block size, and switched off afterwards.
  if (!wasActive)
  {
    Vst::ProcessSetup vstSetup{Vst::kOffline, Vst::kSample32, setup.maxBlockFrames, setup.sampleRate};
    processor->setupProcessing(vstSetup);
    component->setActive(true);
    processor->setProcessing(true);
  }
  ParamChanges changes;
  TakePending(changes);
  // No samples and no buses: the call carries only parameter changes.
  Vst::ProcessData data{};
  data.processMode = Vst::kOffline;
  data.symbolicSampleSize = active ? (setup.precision == SamplePrecision::Float64 ? Vst::kSample64 : Vst::kSample32)
                                   : Vst::kSample32;
  data.inputParameterChanges = &changes;
  processor->process(data);
  if (!wasActive)
  {
    processor->setProcessing(false);
    component->setActive(false);
  }
}

Vst3Preset Vst3Plugin::Impl::CaptureState()
{
  // Queued changes reach the processor first, so the component state includes them.
  FlushParameterChanges();
  Vst3Preset preset;
  // Room for the class id's text form and its terminator.
  char classText[33] = {};
  classId.toString(classText);
  preset.classId = classText;
  MemoryStream componentState;
  if (component->getState(&componentState) != kResultOk)
    throw HostError("the plug-in gave no state");
  preset.componentState = componentState.Bytes();
  MemoryStream controllerState;
  // Controller state is optional; if the controller refuses, it stays empty.
  if (controller->getState(&controllerState) == kResultOk)
    preset.controllerState = controllerState.Bytes();
  return preset;
}

void Vst3Plugin::Impl::ApplyState(const Vst3Preset& preset)
{
  char classText[33] = {};
  classId.toString(classText);
  // A preset made for another class is refused before anything reaches the plug-in.
  if (preset.classId != classText)
    throw HostError("the state belongs to another plug-in (class " + preset.classId + ", this one is " +
                    classText + ")");
  {
    std::lock_guard<std::mutex> lock(pendingLock);
    // Queued changes are dropped so they cannot overwrite the restored state at the next block.
    pending.clear();
  }
  MemoryStream componentState(preset.componentState);
  if (component->setState(&componentState) != kResultOk)
    throw HostError("the plug-in refused the state");
  // A fresh stream over the same bytes, since the first stream's position has already been read
  // through.
  MemoryStream forController(preset.componentState);
  controller->setComponentState(&forController);
  // An empty controller state is not sent.
  if (!preset.controllerState.empty())
  {
    MemoryStream controllerState(preset.controllerState);
    controller->setState(&controllerState);
  }
}

std::vector<std::uint8_t> Vst3Plugin::SaveState()
{
  // SaveState and SaveStateFile give the same encoded preset.
  return EncodeVst3Preset(mImpl->CaptureState());
}

bool Vst3Plugin::RestoreState(std::span<const std::uint8_t> state)
{
  // Any HostError from decoding or applying turns into false, whereas RestoreStateFile lets it
  // through.
  try
  {
    mImpl->ApplyState(DecodeVst3Preset(state));
    return true;
  }
  catch (const HostError&)
  {
    return false;
  }
}

std::vector<std::uint8_t> Vst3Plugin::SaveStateFile()
{
  return EncodeVst3Preset(mImpl->CaptureState());
}

void Vst3Plugin::RestoreStateFile(std::span<const std::uint8_t> file)
{
  mImpl->ApplyState(DecodeVst3Preset(file));
}

void Vst3Plugin::SetListener(HostListener* listener)
{
  mImpl->listener.store(listener);
}

std::string Vst3Plugin::ClassId() const
{
  // Uses the same text form as the class id stored in presets.
  char classText[33] = {};
  mImpl->classId.toString(classText);
  return classText;
}

} // namespace velquin::host
