/*
 * Decodes UTF-8 one code point at a time; counting and cutting reuse the decoder, so they agree on
 * malformed text. The index must be below the string's size on entry, and each call advances it,
 * which lets the loops end.
 */
#include "platform/ui/font.h"

namespace arena::ui {

char32_t NextCodePoint(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    int extra = 0;
    char32_t c = 0;
    if (b < 0x80) {
        ++i;
        return b;
    } else if ((b & 0xe0) == 0xc0) {
        extra = 1;
        c = b & 0x1f;
    } else if ((b & 0xf0) == 0xe0) {
        extra = 2;
        c = b & 0x0f;
    } else if ((b & 0xf8) == 0xf0) {
        extra = 3;
        c = b & 0x07;
    } else {
        ++i;
        return 0xfffd;
    }
    if (i + static_cast<size_t>(extra) >= s.size()) {  // cut short
        i = s.size();
        return 0xfffd;
    }
    for (int k = 1; k <= extra; ++k) {
        unsigned char n = byte(i + static_cast<size_t>(k));
        // Stops at the offending byte without consuming it: E2 41 42 reads as U+FFFD, then 'A' and
        // 'B'.
        if ((n & 0xc0) != 0x80) {
            i += static_cast<size_t>(k);
            return 0xfffd;
        }
        // Each continuation byte adds six bits: C3 A9 gives 3, then 0xE9.
        c = (c << 6) | (n & 0x3f);
    }
    i += static_cast<size_t>(extra) + 1;
    return c;
}

size_t CodePointCount(std::string_view utf8) {
    size_t n = 0;
    for (size_t i = 0; i < utf8.size(); ++n) {
        NextCodePoint(utf8, i);
    }
    return n;
}

std::string_view FirstCodePoints(std::string_view utf8, size_t count) {
    size_t i = 0;
    for (size_t n = 0; n < count && i < utf8.size(); ++n) {
        NextCodePoint(utf8, i);
    }
    // The cut falls between decoded code points, and the result views the caller's bytes, which
    // must outlive it.
    return utf8.substr(0, i);
}

}  // namespace arena::ui
