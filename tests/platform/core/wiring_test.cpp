// The wiring check's failure: the component, its place in the hierarchy and what was missing,
// at the file and line of the Wired call (not of the check's own code).

#include "platform/core/wiring.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/assert.h"
#include "platform/core/engine.h"

namespace arena {
namespace {

struct Failure {
    std::string message, file;
    int line = 0;
};
Failure g_failure;

struct Seen {};

class RecordFailure {
public:
    RecordFailure() : previous_(SetAssertHook(&Record)) {}
    ~RecordFailure() { SetAssertHook(previous_); }
    RecordFailure(const RecordFailure&) = delete;
    RecordFailure& operator=(const RecordFailure&) = delete;

private:
    static void Record(const char*, const char* message, const char* file, int line) {
        g_failure = {message, file, line};
        throw Seen{};
    }
    AssertHook previous_;
};

class Needy : public Component {};

TEST(WiringTest, AMissNamesTheCallersFileAndLine) {
#ifdef NDEBUG
    GTEST_SKIP() << "release builds skip the check";
#else
    Engine engine;
    GameObject& root = engine.CreateObject("Car");
    GameObject& child = engine.CreateObject("Nameplate", &root.GetTransform());
    Needy& needy = child.AddComponent<Needy>();
    const RecordFailure hook;
    const int line = __LINE__ + 1;
    EXPECT_THROW(Wired(static_cast<Needy*>(nullptr), needy, "Needy", "the car's plate"), Seen);
    EXPECT_EQ(g_failure.message,
              "Needy on 'Car/Nameplate': the car's plate was not found at creation");
    EXPECT_EQ(g_failure.line, line);
    EXPECT_NE(g_failure.file.find("wiring_test.cpp"), std::string::npos) << g_failure.file;
    // A reference that is there passes through.
    EXPECT_EQ(Wired(&needy, needy, "Needy", "itself"), &needy);
#endif
}

}  // namespace
}  // namespace arena
