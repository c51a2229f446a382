#pragma once

#include "framework/graphics/IInput.h"

#include <windows.h>

namespace velquin {

// The system's shared cursor for an editor pointer shape (IDC_SIZENWSE for the corner grip's
// shape 5). Shared cursors are never destroyed.
HCURSOR SystemCursorFor(ECursor cursor);

// The IDC_* resource of a shape, as LoadCursorW takes it.
LPCWSTR SystemCursorId(ECursor cursor);

} // namespace velquin
