/*
 * Checks the event log's text against an independent model: AsObject builds each record as a JSON
 * object and dumps it, while EventLog mostly pieces the line together by hand. The other tests
 * cover the escaping of C1 controls and the behaviour after a failed write.
 */
#include "event_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace arena::sim {
namespace {

using Json = nlohmann::ordered_json;

// The record as one object, dumped: the text every line must keep, byte for byte.
std::string AsObject(std::string_view type, const Clock* clock, const Json& fields) {
    Json record;
    record["type"] = type;
    if (clock != nullptr) {
        record["time"] = std::round(clock->time * 1e6) / 1e6;
        record["frame"] = clock->frameCount;
    }
    if (fields.is_object()) {
        // Assigning to an existing key keeps its position, so an overriding type still comes
        // first. Fields that are not an object, such as the array case, add nothing.
        for (const auto& [key, value] : fields.items()) {
            record[key] = value;
        }
    }
    return record.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

TEST(EventLogTest, LinesAreTheRecordObjectsDump) {
    struct Case {
        const char* name;
        Json fields;
    };
    const std::vector<Case> cases = {
        {"no fields", Json()},
        {"empty object", Json::object()},
        {"strings and numbers",
         {{"name", "Brake \"hard\"\n"}, {"car", 3}, {"level", -2}, {"speed", 0.1}}},
        {"nested", {{"pos", {1.5, -2.25, 0.0}}, {"who", {{"id", 7}, {"bot", true}}}}},
        {"bad UTF-8 replaced",
         {{"name", std::string("a\xff"
                               "b")}}},
        {"not an object", Json::array({1, 2})},
        // A field named as one of the record's keys takes that key's place.
        {"overriding keys", {{"car", 1}, {"time", "late"}, {"type", "other"}}},
    };
    Clock clock;
    // More than six decimals, so the rounding shows: the log must read 12.345679.
    clock.time = 12.3456789012;
    clock.frameCount = 741;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        EventLog log(out);
        log.Write("cue", clock, c.fields);
        log.WriteUntimed("run", c.fields);
        EXPECT_EQ(out.str(),
                  AsObject("cue", &clock, c.fields) + AsObject("run", nullptr, c.fields));
        EXPECT_FALSE(log.Failed());
    }
}

TEST(EventLogTest, C1ControlsAreEscapedAndOtherTextKept) {
    std::ostringstream out;
    EventLog log(out);
    Clock clock;
    // U+0085 and U+009F must be escaped, while U+00A9 shares their lead byte C2 and must stay as
    // it is. The literal is split because b and c are hex digits and would be read into the escape
    // before them.
    log.Write("cue", clock,
              {{"name",
                "a\xc2\x85"
                "b\xc2\xa9"
                "c\xc2\x9f"}});
    EXPECT_EQ(out.str(),
              "{\"type\":\"cue\",\"time\":0.0,\"frame\":0,\"name\":\"a\\u0085b\xc2\xa9"
              "c\\u009f\"}\n");
}

TEST(EventLogTest, AFailedStreamDropsTheRecordsAfter) {
    std::ostringstream out;
    EventLog log(out);
    Clock clock;
    log.Write("a", clock);
    out.setstate(std::ios::badbit);
    log.Write("b", clock);
    EXPECT_TRUE(log.Failed());
    // The stream works again from here, so the absence of "c" shows that the log itself remembers
    // the failure.
    out.clear();
    log.Write("c", clock);
    EXPECT_EQ(out.str(), "{\"type\":\"a\",\"time\":0.0,\"frame\":0}\n");
}

}  // namespace
}  // namespace arena::sim
