#pragma once

namespace velquin {

// The host's product text as a small number (1 to 61), 0 when no row of the table matches.
// The first row, in table order, whose lower-case string occurs anywhere in the lower-cased
// text decides. Texts longer than 255 bytes are judged by their first 255.
int FindHostId(const char* productText);

} // namespace velquin
