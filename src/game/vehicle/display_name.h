#pragma once

// How a name from outside (typed in the menu, or from the settings) is shown on a label. The
// label shows it as plain text (never read as markup); this decides what text it gets:
//   - control characters (line breaks, tabs, ...) and the line and paragraph separators
//     (U+2028, U+2029) show as spaces, so a name stays one line;
//   - the bidi embedding, override and isolate controls (U+202A-U+202E, U+2066-U+2069) are
//     dropped, so a name cannot reorder its label;
//   - at most `maxCodePoints` code points are kept (the name field already cuts typed names
//     to its limit; this bounds the work of any other source);
//   - a name with nothing visible (empty, or only spaces, format characters such as U+200B
//     or U+FEFF, and fillers such as U+3164 or U+2800) shows `placeholder`.
// Everything else (emoji, right-to-left text, "<size=99>") is shown as it is.

#include <string>
#include <string_view>

namespace GameAssets::Scripts::Car {

std::string DisplayName(std::string_view name, std::string_view placeholder, size_t maxCodePoints);

}  // namespace GameAssets::Scripts::Car
