/*
 * Turns the type bits of a file mode into a phrase. The results are string literals, so callers
 * must not free them.
 */
#include "platform/base/file_kind.h"

#include <sys/stat.h>

namespace arena {

const char* FileKind(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "some other kind of file";
}

}  // namespace arena
