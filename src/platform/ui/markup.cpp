/*
 * A single left-to-right scan turns marked-up text into runs, with a stack of sizes whose top is
 * the size in force. Characters gather in a pending buffer that is flushed into a run before the
 * stack changes. Escaping and stripping recognise tags with the same helpers as the scan, so all
 * three agree on what is a tag and what is text.
 */
#include "platform/ui/markup.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

namespace arena::ui {

namespace {

// Lowers `s` but not `prefix`, so the prefix must be given in lower case; "<SIZE=3>" then matches
// too.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Reads "<size=VALUE>" at the start of `s`: the new size and the tag's length.
std::optional<std::pair<float, size_t>> ReadOpenTag(std::string_view s, float current) {
    constexpr std::string_view kOpen = "<size=";
    if (!StartsWithNoCase(s, kOpen)) {
        return std::nullopt;
    }
    size_t close = s.find('>', kOpen.size());
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view value = s.substr(kOpen.size(), close - kOpen.size());
    char sign = 0;
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
        sign = value.front();
        value.remove_prefix(1);
    }
    bool percent = !value.empty() && value.back() == '%';
    if (percent) {
        value.remove_suffix(1);
    }
    // "+50%" is refused: a value is either signed or a percentage, and the malformed tag stays in
    // the text.
    if (value.empty() || (sign != 0 && percent)) {
        return std::nullopt;
    }
    // Digits with at most one decimal point; strtof alone would also take "1e3" or "inf".
    bool digits = std::all_of(value.begin(), value.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
    });
    if (!digits || std::count(value.begin(), value.end(), '.') > 1 || value == ".") {
        return std::nullopt;
    }
    const std::string copy(value);
    const float number = std::strtof(copy.c_str(), nullptr);
    float size = number;
    if (percent) {
        // A percentage compounds when nested: "50%" inside a size of 40 gives 20, and again inside
        // that gives 10.
        size = current * number / 100.0f;
    } else if (sign == '+') {
        size = current + number;
    } else if (sign == '-') {
        // "<size=-50>" inside a size of 40 stops at 0 instead of going negative.
        size = std::max(0.0f, current - number);
    }
    return std::pair{size, close + 1};
}

constexpr std::string_view kClose = "</size>";

// The length of the tag `s` starts with (an opening tag or a closing one, open or not), or 0.
size_t TagLength(std::string_view s) {
    // The size passed here affects the resulting size but not the length, so any number would do.
    if (auto open = ReadOpenTag(s, 1.0f)) {
        return open->second;
    }
    return StartsWithNoCase(s, kClose) ? kClose.size() : 0;
}

}  // namespace

std::vector<TextRun> ParseSizeMarkup(std::string_view text, float baseSize) {
    std::vector<TextRun> runs;
    std::vector<float> sizes{baseSize};
    std::string pending;
    auto flush = [&] {
        if (pending.empty()) {
            return;
        }
        // Merging makes tags that change nothing vanish: at base size 40, "a<size=40>b</size>c"
        // becomes one run "abc".
        if (!runs.empty() && runs.back().size == sizes.back()) {
            runs.back().text += pending;
        } else {
            runs.push_back({pending, sizes.back()});
        }
        pending.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '<') {
            // "<<" before a tag: the tag is text.
            if (size_t n = TagLength(text.substr(i + 1)); n > 0) {
                pending.append(text.substr(i + 1, n));
                i += 1 + n;
                continue;
            }
        }
        if (text[i] == '<') {
            std::string_view rest = text.substr(i);
            if (auto open = ReadOpenTag(rest, sizes.back())) {
                // Flush reads the top of the stack, so the text before the tag must go out before
                // the new size is pushed.
                flush();
                sizes.push_back(open->first);
                i += open->second;
                continue;
            }
            // The base size at the bottom is never popped, which keeps `sizes.back()` valid; a
            // stray closing tag falls through as text.
            if (sizes.size() > 1 && StartsWithNoCase(rest, kClose)) {
                flush();
                sizes.pop_back();
                i += kClose.size();
                continue;
            }
        }
        pending.push_back(text[i]);
        ++i;
    }
    flush();
    return runs;
}

std::string EscapeSizeMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Text that already holds a doubled "<" survives the round trip: "<<size=3>" becomes
        // "<<<size=3>", which parses back to "<<size=3>".
        if (text[i] == '<' && TagLength(text.substr(i)) > 0) {
            out.push_back('<');
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string StripSizeMarkup(std::string_view text) {
    std::string out;
    // The base size is arbitrary, since the run sizes are dropped; escaped tags come out as text,
    // without their extra "<".
    for (const TextRun& run : ParseSizeMarkup(text, 1.0f)) {
        out += run.text;
    }
    return out;
}

}  // namespace arena::ui
