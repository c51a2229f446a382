#pragma once

namespace velquin::aax {

// Copies frameCount values of each of channelCount channels from source[c][0...] to
// destination[c][frameOffset...]. A channel whose source or destination pointer is null is
// skipped, and so is every channel when either array of channel pointers is null.
// Never allocates.
void CopyChannelsAt(const double* const* source, double* const* destination, int frameCount,
                    int channelCount, int frameOffset) noexcept;

} // namespace velquin::aax
