/*
 * Builds JSON records and writes each as one flushed line. Both Write methods put the fixed fields
 * first and hand the record to Emit, where the first failure silences the log for good.
 */
#include "event_log.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace arena::sim {

namespace {
// Game time to the microsecond, so the log reads 1.0 rather than 1.0000000596046448.
double Rounded(double seconds) {
    return std::round(seconds * 1e6) / 1e6;
}
}  // namespace

void EventLog::Write(std::string_view type, const Clock& clock,
                     const nlohmann::ordered_json& fields) {
    nlohmann::ordered_json record;
    record["type"] = type;
    record["time"] = Rounded(clock.time);
    record["frame"] = clock.frameCount;
    // The default argument is a JSON null, not an object, and adds nothing. A field named like a
    // fixed one replaces its value.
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
    // Cleared so that an older error is not reported as the reason.
    errno = 0;
    // Invalid UTF-8 is replaced, since dump would otherwise throw.
    out_ << record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    out_.flush();
    if (!out_) {
        failed_ = true;
        writeError_ = errno != 0 ? std::strerror(errno) : "the stream refused the record";
    }
}

}  // namespace arena::sim
