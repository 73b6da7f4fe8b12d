#pragma once

// The UI's font styles and its UTF-8 helpers. Text itself is drawn by the text service (text.h).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace arena::ui {

enum class FontStyle : uint8_t { Regular, Bold };

// The UI font natively (the browser uses the page's own fonts).
inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDefaultBoldFontPath =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Decodes the code point at `i` and advances `i`; malformed bytes read as U+FFFD.
char32_t NextCodePoint(std::string_view utf8, size_t& i);
// Number of code points.
size_t CodePointCount(std::string_view utf8);
// The first `count` code points.
std::string_view FirstCodePoints(std::string_view utf8, size_t count);

}  // namespace arena::ui
