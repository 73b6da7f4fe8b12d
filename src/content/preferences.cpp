#include "content/preferences.h"

#include <charconv>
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

// Whole decimal text to a number in [lo, hi]; false for anything else.
template <typename T>
bool Number(std::string_view text, T lo, T hi, T& out) {
    T v{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size() || !(v >= lo && v <= hi)) {
        return false;
    }
    out = v;
    return true;
}

bool Flag(std::string_view text, bool& out) {
    if (text == "1" || text == "0") {
        out = text == "1";
        return true;
    }
    return false;
}
}  // namespace

std::optional<Preferences> ParsePreferences(std::string_view text, int flagCount) {
    // One "key=value" a line after the format line; unknown keys and bad values are skipped.
    const size_t first = text.find('\n');
    std::string_view head = text.substr(0, first);
    if (!head.empty() && head.back() == '\r') {
        head.remove_suffix(1);
    }
    if (head != kFormat) {
        return std::nullopt;
    }
    Preferences p;
    size_t at = first == std::string_view::npos ? text.size() : first + 1;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            continue;
        }
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        if (key == "name") {
            p.name = std::string(ui::CutToLimit(Unescape(value), kRememberedNameLimit));
        } else if (key == "flag") {
            Number(value, 0, flagCount - 1, p.flag);
        } else if (key == "muted") {
            Flag(value, p.muted);
        } else if (key == "vibration") {
            Flag(value, p.vibration);
        } else if (key == "bestTimeAlive") {
            // Milliseconds: exact in text, and no float parsing that differs between libraries.
            long long ms = 0;
            if (Number(value, 0LL, 1000000000000LL, ms)) {
                p.bestTimeAlive = static_cast<double>(ms) / 1000.0;
            }
        } else if (key == "bestKills") {
            Number(value, 0, 1000000000, p.bestKills);
        }
    }
    return p;
}

std::string FormatPreferences(const Preferences& p) {
    std::string out(kFormat);
    out += "\nname=" + Escape(p.name);
    out += "\nflag=" + std::to_string(p.flag);
    out += "\nmuted=" + std::string(p.muted ? "1" : "0");
    out += "\nvibration=" + std::string(p.vibration ? "1" : "0");
    out += "\nbestTimeAlive=" + std::to_string(std::llround(p.bestTimeAlive * 1000.0));
    out += "\nbestKills=" + std::to_string(p.bestKills);
    out += "\n";
    return out;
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
    if (store_ != nullptr && !store_->Write(FormatPreferences(preferences_))) {
        ++failedWrites_;
    }
}

void Memory::SetName(std::string_view name) {
    const std::string cut(ui::CutToLimit(name, kRememberedNameLimit));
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
