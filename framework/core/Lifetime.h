#pragma once

#include <memory>
#include <utility>

namespace velquin {

// What code that calls out of an object keeps on its own stack: a call into a nested message
// loop (a dialog of the editor's) or into a host may delete the object, and afterwards the code
// must learn that without touching it.
class LifetimeWatch
{
public:
  bool Alive() const { return !mToken.expired(); }

private:
  friend class Lifetime;
  explicit LifetimeWatch(std::weak_ptr<const char> token) : mToken(std::move(token)) {}

  std::weak_ptr<const char> mToken;
};

// The object's side: a member whose watches report the object gone once it is destroyed.
class Lifetime
{
public:
  Lifetime() : mToken(std::make_shared<const char>('\0')) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  LifetimeWatch Watch() const { return LifetimeWatch(mToken); }

private:
  std::shared_ptr<const char> mToken;
};

// An object that the calls running through it keep in existence: one whose owner lets go of it
// from inside such a call (a host that closes the instance from inside a callback that the call
// made) is deleted once the last of them has returned. Holds nest, and may come from more than
// one thread.
class HoldableForCalls
{
public:
  // False once the object is being deleted: the call must not go on into it.
  virtual bool AddCallHold() = 0;
  // May delete the object; the caller touches nothing of it afterwards.
  virtual void ReleaseCallHold() = 0;

protected:
  ~HoldableForCalls() = default;
};

// One call's hold, kept on its stack: taken when the call starts, let go when it returns.
class CallHold
{
public:
  CallHold() = default;
  explicit CallHold(HoldableForCalls* object) : mObject(object && object->AddCallHold() ? object : nullptr) {}
  ~CallHold()
  {
    if (mObject)
      mObject->ReleaseCallHold();
  }
  CallHold(CallHold&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
  CallHold& operator=(CallHold&&) = delete;
  CallHold(const CallHold&) = delete;
  CallHold& operator=(const CallHold&) = delete;

  // Whether the object was there to be held.
  bool Holds() const { return mObject != nullptr; }

private:
  HoldableForCalls* mObject = nullptr;
};

} // namespace velquin
