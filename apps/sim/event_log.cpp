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
void EscapeC1(std::string& line) {
    if (line.find('\xC2') == std::string::npos) {
        return;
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
    line = std::move(out);
}

constexpr auto kReplace = nlohmann::ordered_json::error_handler_t::replace;

// One value as the JSON writer puts it in a record.
void AppendValue(std::string& line, const nlohmann::ordered_json& value) {
    line += value.dump(-1, ' ', false, kReplace);
}

// True when a field would take the place of one of the record's own keys.
bool Overrides(const nlohmann::ordered_json& fields) {
    return fields.is_object() &&
           (fields.contains("type") || fields.contains("time") || fields.contains("frame"));
}

// The fields after the record's own keys, then the closing brace: the object's text without
// its opening brace.
void AppendFields(std::string& line, const nlohmann::ordered_json& fields) {
    if (!fields.is_object() || fields.empty()) {
        line += '}';
        return;
    }
    const std::string text = fields.dump(-1, ' ', false, kReplace);
    line += ',';
    line.append(text, 1, std::string::npos);
}

// The record as one object, a field of the same name as one of its own keys in that key's
// place: the rare case, written the long way.
std::string Merged(nlohmann::ordered_json record, const nlohmann::ordered_json& fields) {
    for (const auto& [key, value] : fields.items()) {
        record[key] = value;
    }
    return record.dump(-1, ' ', false, kReplace);
}
}  // namespace

void EventLog::Write(std::string_view type, const Clock& clock,
                     const nlohmann::ordered_json& fields) {
    if (failed_) {
        return;
    }
    if (Overrides(fields)) {
        nlohmann::ordered_json record;
        record["type"] = type;
        record["time"] = Rounded(clock.time);
        record["frame"] = clock.frameCount;
        Emit(Merged(std::move(record), fields));
        return;
    }
    // The record's text written in place: the same bytes as the object's dump.
    std::string line = "{\"type\":";
    AppendValue(line, type);
    line += ",\"time\":";
    AppendValue(line, Rounded(clock.time));
    line += ",\"frame\":";
    AppendValue(line, clock.frameCount);
    AppendFields(line, fields);
    Emit(std::move(line));
}

void EventLog::WriteUntimed(std::string_view type, const nlohmann::ordered_json& fields) {
    if (failed_) {
        return;
    }
    if (Overrides(fields)) {
        nlohmann::ordered_json record;
        record["type"] = type;
        Emit(Merged(std::move(record), fields));
        return;
    }
    std::string line = "{\"type\":";
    AppendValue(line, type);
    AppendFields(line, fields);
    Emit(std::move(line));
}

void EventLog::Emit(std::string line) {
    EscapeC1(line);
    errno = 0;
    out_ << line << '\n';
    out_.flush();
    if (!out_) {
        failed_ = true;
        writeError_ = errno != 0 ? std::strerror(errno) : "the stream refused the record";
    }
}

}  // namespace arena::sim
