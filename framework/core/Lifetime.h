#pragma once

#include <memory>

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

} // namespace velquin
