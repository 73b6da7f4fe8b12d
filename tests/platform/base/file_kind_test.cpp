// The words for a file that is not a regular one, as a refusal puts them: "it is <kind>, not a
// regular file".

#include "platform/base/file_kind.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace arena {
namespace {

TEST(FileKindTest, NamesEachKindAndOnlyAnOtherKindVaguely) {
    struct Case {
        mode_t mode;
        const char* kind;
    };
    const Case cases[] = {
        {S_IFDIR | 0755, "a directory"}, {S_IFIFO | 0644, "a named pipe"},
        {S_IFCHR | 0666, "a device"},    {S_IFBLK | 0660, "a device"},
        {S_IFSOCK | 0755, "a socket"},   {S_IFLNK | 0777, "some other kind of file"},
        {0, "some other kind of file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(FileKind(c.mode)), c.kind) << std::oct << c.mode;
    }
}

}  // namespace
}  // namespace arena
