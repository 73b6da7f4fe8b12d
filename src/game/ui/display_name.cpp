/*
 * Makes a name fit for one line of display by cutting it to a number of code points and blanking
 * control characters, with a placeholder for names that show nothing.
 */
#include "game/ui/display_name.h"

#include <algorithm>

#include "platform/ui/font.h"

namespace GameAssets::Scripts::UI {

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
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) {
            out.push_back(' ');
            continue;
        }
        // Plain, no-break and ideographic spaces do not count as visible, so "\t \t" gives the
        // placeholder, while "A\tB" cut to two code points gives "A ".
        visible = visible || (c != U' ' && c != 0xa0 && c != 0x3000);
        out.append(name.substr(begin, i - begin));
    }
    return visible ? out : std::string(placeholder);
}

}  // namespace GameAssets::Scripts::UI
