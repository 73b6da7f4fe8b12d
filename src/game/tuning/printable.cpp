/*
 * Makes text of unknown content fit to print on one line. Printable walks the input one UTF-8
 * sequence at a time, copies ordinary characters and escapes control characters, backslashes and
 * bytes that do not decode.
 */
#include "game/tuning/printable.h"

#include <cstdint>

namespace GameAssets::Scripts::GameSettingsNamespace {
namespace {

// Length of the valid UTF-8 sequence at the start of `s`, or 0 when it is not one.
std::size_t Utf8Length(std::string_view s, char32_t& code) {
    // Needs a non-empty `s`, which Printable's loop condition ensures. The cast keeps bytes from
    // 0x80 up from turning negative where char is signed.
    auto byte = [&](std::size_t i) { return static_cast<uint8_t>(s[i]); };
    uint8_t b0 = byte(0);
    std::size_t n = b0 < 0x80           ? 1
                    : (b0 >> 5) == 0x6  ? 2
                    : (b0 >> 4) == 0xE  ? 3
                    : (b0 >> 3) == 0x1E ? 4
                                        : 0;
    if (n == 0 || n > s.size()) {
        return 0;
    }
    char32_t c = n == 1 ? b0 : n == 2 ? (b0 & 0x1Fu) : n == 3 ? (b0 & 0x0Fu) : (b0 & 0x07u);
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) {
            return 0;
        }
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
        c = (c << 6) | (byte(i) & 0x3Fu);
    }
    // Overlong forms, surrogates and values past the last code point are not UTF-8.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80, for example, decodes to 0, below the 0x80 that two bytes must reach.
    if (c < kSmallest[n] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        return 0;
    }
    code = c;
    return n;
}

bool IsControl(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

std::string Escape(char32_t c, std::string_view bytes) {
    switch (c) {
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            break;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (char ch : bytes) {
        auto b = static_cast<uint8_t>(ch);
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    return out;
}

}  // namespace

std::string Printable(std::string_view text, std::size_t maxBytes) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t code = 0;
        std::size_t n = Utf8Length(text.substr(i), code);
        std::string piece;
        if (n == 0) {
            // The code matches no case in Escape, so the byte comes out as hex. Advancing by one
            // byte lets decoding resume at the next.
            piece = Escape(0xFFFFFFFF, text.substr(i, 1));
            n = 1;
        } else if (IsControl(code)) {
            piece = Escape(code, text.substr(i, n));
        } else if (code == '\\') {
            // Doubled so that a backslash in the text cannot be mistaken for an escape.
            piece = "\\\\";
        } else {
            piece = std::string(text.substr(i, n));
        }
        // The limit counts escaped bytes and never splits a piece; the ellipsis comes on top of
        // it.
        if (out.size() + piece.size() > maxBytes) {
            return out + "\u2026";
        }
        out += piece;
        i += n;
    }
    return out;
}

}  // namespace GameAssets::Scripts::GameSettingsNamespace
