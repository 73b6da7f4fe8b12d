/*
 * Turns the player's remembered preferences into a short text and back, and keeps the values in
 * memory in step with a store. Memory::Open reads the store through ParsePreferences; after that
 * the setters and RecordMatch change the values and, when something differs, Save writes the whole
 * text again through FormatPreferences. Open has to come first, because it sets the store and the
 * flag count that the setters rely on.
 */
#include "content/preferences.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/input_field.h"

namespace arena::content {

namespace {
// The first line marks the text as ours: anything else in the store is not read.
constexpr std::string_view kFormat = "gear-arena preferences 1";

// A value on one line: backslashes, line breaks and carriage returns escaped.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Undoes Escape: a backslash before n or r becomes the control character, before anything else it
// yields that character, and a lone backslash at the very end is kept as it is.
std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Whole decimal text (digits only) to a number up to `hi`; -1 for anything else.
long long Whole(std::string_view text, long long hi) {
    // At most 15 digits keep v below 10^15, so the multiplication below cannot overflow a long
    // long. A minus sign is no digit and is refused.
    if (text.empty() || text.size() > 15) {
        return -1;
    }
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        v = v * 10 + (c - '0');
    }
    return v <= hi ? v : -1;
}
}  // namespace

std::optional<Preferences> ParsePreferences(std::string_view text, int flagCount) {
    // One "key=value" a line after the format line; unknown keys and bad values are skipped.
    Preferences p;
    bool first = true;
    while (!text.empty()) {
        // Without a final line break find returns npos, and the minimum makes the rest of the text
        // the last line.
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (first) {
            if (line != kFormat) {
                return std::nullopt;
            }
            first = false;
            continue;
        }
        const size_t eq = line.find('=');
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = eq == std::string_view::npos ? "" : line.substr(eq + 1);
        const long long n = Whole(value, 1000000000000LL);
        if (key == "name") {
            // Unescaping comes before the cut, so an escaped character counts as one and no escape
            // is split.
            p.name = std::string(ui::CutToLimit(Unescape(value), kPlayerNameLimit));
        } else if (key == "flag" && n >= 0 && n < flagCount) {
            // The menu's default is written as flag=-1, which Whole refuses, so the field simply
            // keeps its initial -1.
            p.flag = static_cast<int>(n);
        } else if (key == "muted" && (n == 0 || n == 1)) {
            p.muted = n == 1;
        } else if (key == "vibration" && (n == 0 || n == 1)) {
            p.vibration = n == 1;
        } else if (key == "bestTimeAlive" && n >= 0) {
            // Milliseconds: exact in text, and no float parsing that differs between libraries.
            p.bestTimeAlive = static_cast<double>(n) / 1000.0;
        } else if (key == "bestKills" && n >= 0 && n <= 1000000000) {
            p.bestKills = static_cast<int>(n);
        }
    }
    if (first) {
        return std::nullopt;
    }
    return p;
}

std::string FormatPreferences(const Preferences& p) {
    char numbers[160];
    // The numbers take fewer than 100 characters even at their widest, so they fit the buffer; the
    // name varies in length and is joined on outside it. A best time of 12.345 seconds is written
    // as 12345.
    std::snprintf(numbers, sizeof numbers,
                  "\nflag=%d\nmuted=%d\nvibration=%d\nbestTimeAlive=%lld\nbestKills=%d\n", p.flag,
                  p.muted ? 1 : 0, p.vibration ? 1 : 0, std::llround(p.bestTimeAlive * 1000.0),
                  p.bestKills);
    return std::string(kFormat) + "\nname=" + Escape(p.name) + numbers;
}

void Memory::Open(std::unique_ptr<store::TextStore> store, int flagCount) {
    store_ = std::move(store);
    flagCount_ = flagCount;
    preferences_ = {};
    if (store_ == nullptr) {
        return;
    }
    const std::optional<std::string> text = store_->Read();
    if (!text) {
        return;
    }
    if (std::optional<Preferences> p = ParsePreferences(*text, flagCount_)) {
        preferences_ = std::move(*p);
    } else {
        Save();  // not ours: replaced with the defaults
    }
}

void Memory::Save() {
    // A refused write is only counted; the new value stays in memory and goes out with the next
    // Save, since each one writes the full text.
    if (store_ != nullptr && !store_->Write(FormatPreferences(preferences_))) {
        ++failedWrites_;
    }
}

void Memory::SetName(std::string_view name) {
    // Comparing the cut name keeps a longer text that shortens to the stored one from causing a
    // write.
    const std::string cut(ui::CutToLimit(name, kPlayerNameLimit));
    if (cut != preferences_.name) {
        preferences_.name = cut;
        Save();
    }
}

void Memory::SetFlag(int flag) {
    if (flag >= 0 && flag < flagCount_ && flag != preferences_.flag) {
        preferences_.flag = flag;
        Save();
    }
}

void Memory::SetMuted(bool muted) {
    if (muted != preferences_.muted) {
        preferences_.muted = muted;
        Save();
    }
}

void Memory::SetVibration(bool vibration) {
    if (vibration != preferences_.vibration) {
        preferences_.vibration = vibration;
        Save();
    }
}

Memory::Bests Memory::RecordMatch(double secondsAlive, int kills) {
    Bests beat;
    // Rounding to the stored precision first makes equal times tie after a reload as well: 12.3456
    // becomes 12.346 and does not beat a stored 12.346.
    const double t = std::round(secondsAlive * 1000.0) / 1000.0;
    if (t > preferences_.bestTimeAlive) {
        preferences_.bestTimeAlive = t;
        beat.time = true;
    }
    if (kills > preferences_.bestKills) {
        preferences_.bestKills = kills;
        beat.kills = true;
    }
    if (beat.time || beat.kills) {
        Save();
    }
    return beat;
}

}  // namespace arena::content
