#pragma once

// The simulator's event log: one JSON object per line, each with a "type", the game time in
// seconds and the frame it happened in, then the fields of that type. Every record goes through
// this one writer, so records never interleave and new types only add a Write call.

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/core/engine.h"

namespace arena::sim {

class EventLog {
public:
    explicit EventLog(std::ostream& out) : out_(out) {}

    // Writes {"type": type, "time": ..., "frame": ..., <fields>} and flushes the line.
    void Write(std::string_view type, const Clock& clock,
               const nlohmann::ordered_json& fields = {});
    // A record without a place in time (the run's header).
    void WriteUntimed(std::string_view type, const nlohmann::ordered_json& fields = {});

    // True once a record could not be written (a full disk, a closed pipe); later records are
    // dropped. The reason, as the system gave it, is in WriteError().
    bool Failed() const { return failed_; }
    const std::string& WriteError() const { return writeError_; }

private:
    // Writes one record's JSON text as a line.
    void Emit(std::string line);

    std::ostream& out_;
    bool failed_ = false;
    std::string writeError_;
};

}  // namespace arena::sim
