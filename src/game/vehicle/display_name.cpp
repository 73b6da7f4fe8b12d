#include "game/vehicle/display_name.h"

#include <algorithm>

#include "platform/ui/font.h"

namespace GameAssets::Scripts::Car {

namespace {

struct Range {
    char32_t lo, hi;
};

bool InRanges(char32_t c, std::initializer_list<Range> ranges) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [c](const Range& r) { return c >= r.lo && c <= r.hi; });
}

// Controls and the line and paragraph separators: shown as a space.
bool ShowsAsSpace(char32_t c) {
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029;
}

// The bidi embedding, override and isolate controls: dropped, so a name cannot reorder the
// rest of its label. The implicit marks (U+200E, U+200F, U+061C) stay.
bool Dropped(char32_t c) {
    return (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// Spaces, format characters and fillers: kept, but they draw nothing, so a name of only these
// shows the placeholder.
bool DrawsNothing(char32_t c) {
    return InRanges(c, {{0x20, 0x20},       {0xa0, 0xa0},      {0xad, 0xad},     {0x34f, 0x34f},
                        {0x61c, 0x61c},     {0x115f, 0x1160},  {0x1680, 0x1680}, {0x17b4, 0x17b5},
                        {0x180b, 0x180f},   {0x2000, 0x200f},  {0x202f, 0x202f}, {0x205f, 0x206f},
                        {0x2800, 0x2800},   {0x3000, 0x3000},  {0x3164, 0x3164}, {0xfe00, 0xfe0f},
                        {0xfeff, 0xfeff},   {0xffa0, 0xffa0},  {0xfff9, 0xfffb}, {0x1d173, 0x1d17a},
                        {0xe0000, 0xe007f}, {0xe0100, 0xe01ef}});
}

}  // namespace

std::string DisplayName(std::string_view name, std::string_view placeholder, size_t maxCodePoints) {
    std::string out;
    out.reserve(std::min(name.size(), maxCodePoints * 4));
    bool visible = false;
    size_t count = 0;
    size_t i = 0;
    while (i < name.size() && count < maxCodePoints) {
        const size_t begin = i;
        const char32_t c = arena::ui::NextCodePoint(name, i);
        ++count;
        if (ShowsAsSpace(c)) {
            out.push_back(' ');
            continue;
        }
        if (Dropped(c)) {
            continue;
        }
        visible = visible || !DrawsNothing(c);
        out.append(name.substr(begin, i - begin));
    }
    return visible ? out : std::string(placeholder);
}

}  // namespace GameAssets::Scripts::Car
