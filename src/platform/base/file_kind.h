#pragma once

#include <sys/types.h>

namespace arena {

// What a file that is not a regular file is, in words for a refusal: "a directory", "a named
// pipe", "a device", "a socket", else "some other kind of file". `mode` is a stat's st_mode.
const char* FileKind(mode_t mode);

}  // namespace arena
