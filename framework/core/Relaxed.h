#pragma once

#include <atomic>

namespace velquin {

// A value that one thread writes and another reads without a lock, each access whole.
// Settings and meter values cross threads this way: a reader sees either the old or the new
// value, never a torn one, and no ordering beyond that is needed (relaxed).
// On x86-64 a relaxed load or store of a double or int is a plain move.
template <typename T>
class Relaxed
{
public:
  static_assert(std::atomic<T>::is_always_lock_free, "Relaxed<T> must never take a lock");

  constexpr Relaxed(T initial = T{}) noexcept : mValue(initial) {}
  Relaxed(const Relaxed& other) noexcept : mValue(other.load()) {}
  Relaxed& operator=(const Relaxed& other) noexcept { store(other.load()); return *this; }
  Relaxed& operator=(T value) noexcept { store(value); return *this; }

  T load() const noexcept { return mValue.load(std::memory_order_relaxed); }
  void store(T value) noexcept { mValue.store(value, std::memory_order_relaxed); }
  operator T() const noexcept { return load(); }

private:
  std::atomic<T> mValue;
};

} // namespace velquin
