/*
 * Checks that text from outside is turned into a single printable line, with control characters,
 * backslashes and malformed UTF-8 written as escapes and long text cut with an ellipsis.
 */
#include "game/tuning/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace GameAssets::Scripts::GameSettingsNamespace {
namespace {

TEST(Printable, EscapesWhatATerminalWouldActOnAndKeepsTheRest) {
    struct Case {
        // A std::string and not a char pointer, because one input holds a NUL byte, at which a
        // plain C string would end.
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"Turbo Tess", "Turbo Tess"},
        {"\xc3\xa9t\xc3\xa9 \xf0\x9f\x9a\x97",
         "\xc3\xa9t\xc3\xa9 \xf0\x9f\x9a\x97"},  // UTF-8 stays
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"\x1b[2J\x07\x7f", "\\x1b[2J\\x07\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},                                  // C1 control (CSI)
        {"line\xe2\x80\xa8sep", "line\\xe2\\x80\\xa8sep"},  // U+2028
        {"\xff\xc3", "\\xff\\xc3"},                         // stray and cut-off bytes
        {"\xc0\xaf", "\\xc0\\xaf"},                         // overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                // a surrogate
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Printable(c.in), c.out) << c.out;
    }
}

TEST(Printable, CutsLongTextWithAnEllipsisNeverInsideACharacterOrAnEscape) {
    EXPECT_EQ(Printable(std::string(10, 'x'), 10), std::string(10, 'x'));
    EXPECT_EQ(Printable(std::string(11, 'x'), 10), std::string(10, 'x') + "\u2026");
    // The limit counts bytes of output before the ellipsis. Eight letters plus a two-byte
    // character, or a two-byte escape, make 10, so the ninth byte stays unused rather than holding
    // half of it.
    EXPECT_EQ(Printable("abcdefgh\xc3\xa9", 9), "abcdefgh\u2026");
    EXPECT_EQ(Printable("abcdefgh\n", 9), "abcdefgh\u2026");
    // Without a second argument the limit is kShownTextBytes; the 3 extra bytes are the ellipsis
    // in UTF-8.
    EXPECT_EQ(Printable(std::string(100 << 20, 'k')).size(), kShownTextBytes + 3);
}

}  // namespace
}  // namespace GameAssets::Scripts::GameSettingsNamespace
