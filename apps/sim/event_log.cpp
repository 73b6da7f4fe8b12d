#include "event_log.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace arena::sim {

namespace {
// Game time to the microsecond, so the log reads 1.0 rather than 1.0000000596046448.
double Rounded(double seconds) {
    return std::round(seconds * 1e6) / 1e6;
}

// The JSON writer escapes the C0 controls only; C1 ones (U+0080 to U+009F, two bytes in UTF-8)
// are escaped here too, so that no control of any kind reaches a terminal reading the log.
// They can only stand inside strings, where \u escapes mean the same character.
std::string EscapeC1(std::string line) {
    if (line.find('\xC2') == std::string::npos) {
        return line;
    }
    std::string out;
    out.reserve(line.size() + 16);
    for (size_t i = 0; i < line.size(); ++i) {
        const auto next = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0u;
        if (line[i] == '\xC2' && next >= 0x80 && next <= 0x9F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", next);
            out += escape;
            ++i;
        } else {
            out += line[i];
        }
    }
    return out;
}
}  // namespace

void EventLog::Write(std::string_view type, const Clock& clock,
                     const nlohmann::ordered_json& fields) {
    nlohmann::ordered_json record;
    record["type"] = type;
    record["time"] = Rounded(clock.time);
    record["frame"] = clock.frameCount;
    if (fields.is_object()) {
        for (const auto& [key, value] : fields.items()) {
            record[key] = value;
        }
    }
    Emit(std::move(record));
}

void EventLog::WriteUntimed(std::string_view type, const nlohmann::ordered_json& fields) {
    nlohmann::ordered_json record;
    record["type"] = type;
    if (fields.is_object()) {
        for (const auto& [key, value] : fields.items()) {
            record[key] = value;
        }
    }
    Emit(std::move(record));
}

void EventLog::Emit(nlohmann::ordered_json record) {
    if (failed_) {
        return;
    }
    errno = 0;
    out_ << EscapeC1(record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
         << '\n';
    out_.flush();
    if (!out_) {
        failed_ = true;
        writeError_ = errno != 0 ? std::strerror(errno) : "the stream refused the record";
    }
}

}  // namespace arena::sim
