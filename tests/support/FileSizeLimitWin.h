#pragma once

#include <cstddef>

namespace velquin::test {

// Windows has no per-process file-size limit: the limit is never active there.
class ScopedFileSizeLimit
{
public:
  explicit ScopedFileSizeLimit(std::size_t) {}
  bool Active() const { return false; }
};

} // namespace velquin::test
