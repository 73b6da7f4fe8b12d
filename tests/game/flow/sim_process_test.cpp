// Runs the headless runner as a process, as ./arena sim does, and reads its event log.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// The default status of -1 is also what a process that did not exit normally gets; real exit codes
// run from 0 to 255, so the two cannot be mixed up.
struct Result {
    int status = -1;
    std::vector<Json> events;
    std::string stderrText;
};

class SimProcess : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef ARENA_SIM_BINARY
        // The skip returns from SetUp and the test body is not run, but TearDown still is. dir_ is
        // then an empty path, for which remove_all finds nothing to delete.
        GTEST_SKIP() << "the runner is not part of this build";
#endif
        // The test's name and the process id keep tests that run side by side out of each other's
        // files.
        dir_ = std::filesystem::temp_directory_path() /
               ("arena_sim_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(::getpid()));
        // A killed run leaves its directory behind and process ids come round again, so old files
        // are cleared before the directory is made.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
    }

    // Wraps `s` for the shell. Inside single quotes the shell takes every character literally
    // except the quote itself, so that one closes the string, adds an escaped quote and opens it
    // again: it's becomes 'it'\''s'. Newlines and escape bytes in the bad command lines reach the
    // runner unchanged this way.
    static std::string Quote(const std::string& s) {
        std::string q = "'";
        for (char c : s) {
            q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return q + "'";
    }

    // A file that cannot be opened reads as an empty string, so a run that stopped before creating
    // its log simply has no events.
    static std::string ReadFile(const std::filesystem::path& p) {
        std::ifstream in(p);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs the binary with `args`; the events go to a file unless `toStdout`.
    Result Run(const std::vector<std::string>& args, bool toStdout = false) {
        Result r;
#ifdef ARENA_SIM_BINARY
        std::filesystem::path events = dir_ / "events.jsonl";
        std::filesystem::path out = dir_ / "stdout.txt";
        std::filesystem::path err = dir_ / "stderr.txt";
        std::string command = Quote(ARENA_SIM_BINARY);
        if (!toStdout) {
            // This comes before the caller's arguments. The test of unwritable events passes a
            // second --events and expects that later one to be used.
            command += " --events " + Quote(events.string());
        }
        for (const std::string& a : args) {
            command += " " + Quote(a);
        }
        command += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
        int raw = std::system(command.c_str());
        // std::system returns a wait status, not the exit code, so the code has to be unpacked
        // before it can be compared with 1, 2 or 3.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.stderrText = ReadFile(err);
        std::istringstream lines(ReadFile(toStdout ? out : events));
        for (std::string line; std::getline(lines, line);) {
            // With exceptions switched off, a malformed line gives a discarded value, which the
            // next line reports together with the text. A blank line is malformed too.
            Json record = Json::parse(line, nullptr, false);
            // EXPECT is needed here: the ASSERT macros return without a value, which does not
            // compile in a function that returns a Result.
            EXPECT_FALSE(record.is_discarded()) << "not one JSON object a line: " << line;
            EXPECT_TRUE(record.contains("type")) << line;
            r.events.push_back(record);
        }
#else
        (void)args;
        (void)toStdout;
#endif
        return r;
    }

    // Keeps the order of the log, which lets callers pair records by index. A record without a
    // type counts as having an empty one and is passed over.
    static std::vector<Json> OfType(const Result& r, const std::string& type) {
        std::vector<Json> out;
        for (const Json& e : r.events) {
            if (e.value("type", "") == type) {
                out.push_back(e);
            }
        }
        return out;
    }

    std::string Write(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before a runner is given the path.
        std::ofstream(dir_ / name) << text;
        return (dir_ / name).string();
    }

    std::filesystem::path dir_;
};

TEST_F(SimProcess, ScriptedMatchLogsEveryTransitionInOrderWithItsTime) {
    // Two matches are played, from 1 to 4 s and from 6 to 8 s, hence the two match records and two
    // end screens below. The last trigger at 9 s leaves a second before the run ends.
    Result r = Run({"--seconds", "10", "--fire",
                    "StartGame@1,FinishGame@4,Respawn@6,FinishGame@8,ToMainMenu@9"});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    struct Expected {
        const char* source;
        const char* destination;
        const char* trigger;
        double time;
    };
    const std::vector<Expected> expected = {
        {"Init", "MainMenu", "ToMainMenu", 0},  {"MainMenu", "Ingame", "StartGame", 1},
        {"Ingame", "EndGame", "FinishGame", 4}, {"EndGame", "Ingame", "Respawn", 6},
        {"Ingame", "EndGame", "FinishGame", 8}, {"EndGame", "MainMenu", "ToMainMenu", 9},
        {"Init", "MainMenu", "ToMainMenu", 9},  // the rebuilt application scope starts up
    };
    std::vector<Json> transitions = OfType(r, "transition");
    // Must be fatal: the loop indexes `transitions` by the length of `expected`.
    ASSERT_EQ(transitions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Json& t = transitions[i];
        EXPECT_EQ(t["source"], expected[i].source) << "transition " << i;
        EXPECT_EQ(t["destination"], expected[i].destination) << "transition " << i;
        EXPECT_EQ(t["trigger"], expected[i].trigger) << "transition " << i;
        double time = t["time"].get<double>();
        // A trigger takes effect on a frame, so it may be logged up to one frame late: for 4 s,
        // anything from 3.999 to just under 4.0167 passes. The lower slack absorbs rounding in the
        // clock.
        EXPECT_GE(time, expected[i].time - 1e-3) << "transition " << i;
        EXPECT_LT(time, expected[i].time + 1.0 / 60.0) << "transition " << i;
        EXPECT_TRUE(t["frame"].is_number_unsigned()) << "transition " << i;
    }
    // Each match summary carries the end screen's three texts, as shown.
    std::vector<Json> matches = OfType(r, "match");
    std::vector<Json> screens = OfType(r, "endScreen");
    ASSERT_EQ(matches.size(), 2u);
    ASSERT_EQ(screens.size(), 2u);
    for (size_t i = 0; i < matches.size(); ++i) {
        EXPECT_EQ(matches[i]["screenKiller"], screens[i]["killer"]) << "match " << i;
        EXPECT_EQ(matches[i]["screenTimeAlive"], screens[i]["timeAlive"]) << "match " << i;
        EXPECT_EQ(matches[i]["screenKills"], screens[i]["carsKilled"]) << "match " << i;
        // Two empty texts would also be equal, so the comparison above needs this check to mean
        // anything.
        EXPECT_FALSE(matches[i]["screenTimeAlive"].get<std::string>().empty()) << "match " << i;
    }
    // front() and back() on an empty vector are undefined, so the test has to stop here.
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(r.events.front()["type"], "run");
    EXPECT_EQ(r.events.back()["type"], "end");
    EXPECT_EQ(r.events.back()["state"], "MainMenu");
    EXPECT_GE(r.events.back()["time"].get<double>(), 10.0);
    // Just the length is checked here; the next test compares the hashes of two runs.
    EXPECT_EQ(r.events.back()["worldHash"].get<std::string>().size(), 16u);
}

TEST_F(SimProcess, SameRunTwiceEndsInTheSameWorld) {
    const std::vector<std::string> args = {"--seconds", "3",      "--seed",
                                           "5",         "--fire", "StartGame@1"};
    // Both runs write to the same file names. That works because Run has parsed the first log into
    // memory before the second process starts.
    Result a = Run(args);
    Result b = Run(args);
    ASSERT_EQ(a.status, 0) << a.stderrText;
    ASSERT_EQ(b.status, 0) << b.stderrText;
    EXPECT_EQ(a.events.back()["worldHash"], b.events.back()["worldHash"]);
}

TEST_F(SimProcess, WritesToStandardOutputWithoutEventsOption) {
    // Run leaves out --events and parses the captured standard output instead, so any line there
    // that is not a JSON record fails the test.
    Result r = Run({"--seconds", "0.5"}, /*toStdout=*/true);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    std::vector<Json> transitions = OfType(r, "transition");
    ASSERT_EQ(transitions.size(), 1u);
    EXPECT_EQ(transitions[0]["destination"], "MainMenu");
    // Without triggers the start-up transition is the sole one, and it happens before the clock
    // has moved, so an exact comparison holds.
    EXPECT_EQ(transitions[0]["time"], 0.0);
}

TEST_F(SimProcess, RefusedTriggerStopsTheRunWithAMessage) {
    // The first StartGame moves the game to Ingame, where a second one has no transition. The
    // refusal must show up both on standard error and as a record in the log.
    Result r = Run({"--seconds", "3", "--fire", "StartGame@0.5,StartGame@1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.stderrText.find("StartGame@1"), std::string::npos) << r.stderrText;
    EXPECT_NE(r.stderrText.find("Ingame"), std::string::npos) << r.stderrText;
    std::vector<Json> refused = OfType(r, "refused");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0]["trigger"], "StartGame");
    EXPECT_EQ(refused[0]["state"], "Ingame");
}

TEST_F(SimProcess, BrokenSettingsFileGivesOneLineAndStatusTwo) {
    // The JSON itself is well formed; the type of one value is wrong. The message therefore has to
    // give the path to that value, not a position in the text.
    std::string path = Write("broken.json", R"({"settings": {"dashTime": "long"}})");
    Result r = Run({"--settings", path, "--seconds", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.stderrText, path + ": settings.dashTime: expected a number, got a string\n");
    EXPECT_TRUE(r.events.empty());
}

// The browser tests' quick-death overlay over the shipped settings: rivals above the player's
// level hunt it, and the matches end within seconds (a shipped match lasts minutes).
TEST_F(SimProcess, AnOverlayChangesTheSettingsTheMatchesArePlayedOn) {
    const char* root = std::getenv("ARENA_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "ARENA_SOURCE_DIR names the source tree (set by CTest)";
    const std::string overlay = std::string(root) + "/e2e/overlays/quickdeath.json";
    Result r = Run({"--matches", "2", "--overlay", overlay});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(r.events.front()["overlay"], overlay);
    const std::vector<Json> matches = OfType(r, "match");
    ASSERT_EQ(matches.size(), 2u);
    for (const Json& m : matches) {
        EXPECT_EQ(m["cause"], "car") << m.dump();
        EXPECT_LT(m["timeAlive"].get<double>(), 30.0) << m.dump();
    }

    std::filesystem::remove(dir_ / "events.jsonl");
    const std::string refused = Write("refused.json", R"({"gearSpawnRate": 0})");
    Result bad = Run({"--seconds", "1", "--overlay", refused});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.stderrText.rfind(refused + ": settings.gearSpawnRate: must be at least ", 0), 0u)
        << bad.stderrText;
    EXPECT_TRUE(bad.events.empty());
}

TEST_F(SimProcess, BadCommandLinesAreRefusedWithStatusTwo) {
    // `mentions` is a fragment of the expected message, not the whole of it, and also labels a
    // failed status check.
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    // A doubled backslash in an expected text stands for one printed backslash: the line break
    // inside the value 2\n3 must come back as a backslash and an n.
    const std::vector<Case> cases = {
        {{"--speed", "2"}, "unknown option '--speed'"},
        {{"--seconds"}, "--seconds: missing its value"},
        {{"--seconds", "ten"}, "--seconds"},
        {{"--seconds", "-1"}, "--seconds"},
        {{"--seed", "-5"}, "--seed"},
        {{"--fire", "Jump@1"}, "unknown trigger 'Jump'"},
        {{"--fire", "StartGame"}, "not TRIGGER@SECONDS"},
        {{"--fire", "StartGame@soon"}, "StartGame@soon"},
        {{"--seconds", "5", "--fire", "StartGame@7"}, "StartGame@7"},
        {{"--settings", "/nonexistent/settings.json"}, "cannot open"},
        {{"--settings", "/dev/zero"}, "/dev/zero: cannot read: it is a device"},
        // What the command line says is shown back escaped and cut short.
        {{"--seconds", "1\n2\x1b[2J"}, "got '1\\n2\\x1b[2J'"},
        {{"--fire", "Start\rGame@1"}, "unknown trigger 'Start\\rGame'"},
        {{"--fire", "StartGame@" + std::string(20000, '7')}, "StartGame@777"},
        {{"--" + std::string(20000, 'x')}, "unknown option '--xxx"},
        // Found by the options fuzzer: the menu options echoed their values raw.
        {{"--flag=0--\x1fson"},
         "--flag: expected the number of a flag choice, from 0, got '0--\\x1fson'"},
        {{"--bot", "hun\x1b[2Jter"}, "got 'hun\\x1b[2Jter'"},
        {{"--matches", "2\n3"}, "got '2\\n3'"},
    };
    for (const Case& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.mentions;
        EXPECT_NE(r.stderrText.find(c.mentions), std::string::npos) << r.stderrText;
        // An echoed raw line break would make this count two or more.
        EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
        // No control character but the line's end.
        EXPECT_EQ(std::count_if(r.stderrText.begin(), r.stderrText.end(),
                                [](char ch) { return static_cast<unsigned char>(ch) < 0x20; }),
                  1)
            << r.stderrText;
        // Values of 20000 characters must be cut to stay under this limit. On failure the output
        // is cut as well, to keep the test log readable.
        EXPECT_LT(r.stderrText.size(), 300u) << r.stderrText.substr(0, 600);
    }
}

// Events that cannot be written are not a finished run: the runner stops at once with one line
// and status 3, whether the log goes to a file that may grow no further, to a full device on
// standard output, or to a pipe whose reader went away (`arena sim | head`).
TEST_F(SimProcess, UnwritableEventsEndTheRunWithStatusThree) {
#ifdef ARENA_SIM_BINARY
    struct Case {
        const char* name;
        std::string command;  // runs the runner; its standard error goes to `err`
        const char* line;     // the one line it must write
    };
    const std::string sim = Quote(ARENA_SIM_BINARY);
    const std::string err = Quote((dir_ / "stderr.txt").string());
    const std::string events = Quote((dir_ / "events.jsonl").string());
    const std::vector<Case> cases = {
        {"a file past the size limit",
         "ulimit -f 1; " + sim + " --events " + events + " --seconds 20 --fire StartGame@1 2>" +
             err,
         "arena sim: cannot write the events: File too large (writing to '"},
        {"a full device on standard output", sim + " --seconds 2 >/dev/full 2>" + err,
         "arena sim: cannot write the events: No space left on device (writing to standard "
         "output)\n"},
        // The reader takes the first line and leaves; the status is the runner's own (pipefail
        // in a shell that has it, else read back through a file).
        {"a closed pipe on standard output",
         "{ " + sim + " --seconds 30 2>" + err + "; echo $? >" +
             Quote((dir_ / "status.txt").string()) + "; } | head -n 1 >/dev/null",
         "arena sim: cannot write the events: Broken pipe (writing to standard output)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir_ / "status.txt");
        const std::string shell = "sh -c " + Quote(c.command);
        int raw = std::system(shell.c_str());
        int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        if (std::filesystem::exists(dir_ / "status.txt")) {
            status = std::stoi(ReadFile(dir_ / "status.txt"));
        }
        EXPECT_EQ(status, 3);
        const std::string text = ReadFile(dir_ / "stderr.txt");
        EXPECT_EQ(text.rfind(c.line, 0), 0u) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
#endif
}

// An events file must be a regular file or a new one, as a settings file must be a regular
// file: a device, a directory or a named pipe is refused before anything is written, and a
// named pipe without a reader does not hold the runner in its open.
TEST_F(SimProcess, EventsThatAreNotARegularFileAreRefused) {
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* kind;
    };
    const std::vector<Case> cases = {
        {"/dev/full", "it is a device, not a regular file"},
        {dir_.string(), "Is a directory"},
        {(dir_ / "pipe").string(), "it is a named pipe, not a regular file"},
        {(dir_ / "no" / "such" / "folder").string(), "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Result r = Run({"--events", c.path, "--seconds", "2"}, true);
        EXPECT_EQ(r.status, 2);
        // The path is shown cut to a bounded length.
        EXPECT_EQ(
            r.stderrText.rfind("arena sim: --events: cannot write '" + c.path.substr(0, 40), 0), 0u)
            << r.stderrText;
        const std::string end = std::string("': ") + c.kind + "\n";
        EXPECT_TRUE(r.stderrText.size() > end.size() &&
                    r.stderrText.compare(r.stderrText.size() - end.size(), end.size(), end) == 0)
            << r.stderrText;
        EXPECT_TRUE(r.events.empty());
    }
    // A regular file is emptied and written; a new one is made.
    const std::string old = Write("old.jsonl", std::string(100000, 'x') + "\n");
    for (const std::string& path : {old, (dir_ / "new.jsonl").string()}) {
        SCOPED_TRACE(path);
        Result r = Run({"--events", path, "--seconds", "2"}, true);
        EXPECT_EQ(r.status, 0) << r.stderrText;
        std::istringstream lines(ReadFile(path));
        std::string first;
        std::getline(lines, first);
        EXPECT_EQ(Json::parse(first, nullptr, false).value("type", ""), "run") << first;
    }
}

// Every control character a player may type, C1 ones too, is escaped in the log.
TEST_F(SimProcess, ControlCharactersOfANameAreEscapedInTheLog) {
    const std::string name = std::string("a\x01") + "\xc2\x85" + "\xc2\x9b" + "b\xc2\xa0";
    Result r = Run({"--seconds", "3", "--fire", "StartGame@1", "--name", name});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const std::string text = ReadFile(dir_ / "events.jsonl");
    EXPECT_EQ(text.find("\xc2\x85"), std::string::npos);
    EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos);
    EXPECT_NE(text.find(R"(\u0085\u009bb)"
                        "\xc2\xa0"),
              std::string::npos)
        << "C1 controls escaped, other characters as they are";
    ASSERT_EQ(OfType(r, "player").size(), 1u);
    // Escaped or not, the name reads back as typed.
    EXPECT_EQ(OfType(r, "player")[0]["name"], name);
}

}  // namespace
