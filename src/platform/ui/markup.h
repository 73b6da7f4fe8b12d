#pragma once

// The inline size markup of labels: "<size=3>LVL </size>4" draws "LVL " at size 3 and "4" at
// the label's own size. A size is absolute (in the label's units: "<size=3>"), a percentage
// of the enclosing size ("<size=50%>") or relative to it ("<size=+4>", "<size=-4>"). Tags
// nest; a closing tag returns to the enclosing size; an unclosed tag lasts to the end of the
// text. Anything that is not a well-formed size tag, a stray "</size>" included, is text, and
// so is a tag written after a second "<": "<<size=3>" reads as the text "<size=3>".

#include <string>
#include <string_view>
#include <vector>

namespace arena::ui {

struct TextRun {
    std::string text;
    float size = 0;
    bool operator==(const TextRun&) const = default;
};

// Runs of text in order, neighbours of equal size merged, empty runs left out.
std::vector<TextRun> ParseSizeMarkup(std::string_view text, float baseSize);

// Markup that reads as exactly `text` (a name a player typed, to put into authored markup):
// every tag in it is written after a second "<".
std::string EscapeSizeMarkup(std::string_view text);

// The text without its markup.
std::string StripSizeMarkup(std::string_view text);

}  // namespace arena::ui
