// A long run of the real application: matches back to back through the real menu, the
// runner's bot at the wheel, a random name and flag typed into the main menu, restarting by
// Respawn and by the main menu in turn. Built with the sanitizers (./arena soak), it prints
// per match and at the end what must not grow over an evening of play, and fails on a leak
// report, on a count that keeps growing once warm, or on a frame far slower than the rest.
//
//   arena_soak [--minutes M] [--seed S] [--settings FILE] [--overlay FILE] [--slow-floor-ms F]
//
// --overlay lays a JSON object of setting fields over the settings (`./arena test` runs it
// with the browser tests' e2e/overlays/quickdeath.json, so that a match ends in seconds).

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

#include "budget.h"
#include "content/app_start.h"
#include "content/flags.h"
#include "event_log.h"
#include "game/gears/gear_instantiator.h"
#include "options.h"
#include "platform/pool/object_pool.h"
#include "platform/rx/observable.h"
#include "platform/ui/ui_system.h"
#include "run.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARENA_SOAK_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ARENA_SOAK_LSAN 1
#endif
#ifdef ARENA_SOAK_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#ifndef ARENA_DEFAULT_SETTINGS
#define ARENA_DEFAULT_SETTINGS "assets/settings.json"
#endif

namespace {

using namespace GameAssets::Scripts;

// Discards the event log: the soak reads the engine, not the records.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char* /*s*/, std::streamsize n) override { return n; }
};

double WallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Resident memory of the process, in bytes.
uint64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// The figures that must come back to the same values at the start of every match.
struct Counts {
    uint64_t objects = 0;
    uint64_t streamNodes = 0;
    uint64_t pooledOut = 0;
    uint64_t textBytes = 0;
    uint64_t textImages = 0;
};

Counts Read(arena::Engine& engine) {
    Counts c;
    c.objects = engine.ObjectCount();
    c.streamNodes = arena::rx::detail::LiveNodeCount();
    if (arena::GameObject* pool = engine.FindWithTag(GearInstantiator::GearPoolTag)) {
        if (auto* p = pool->GetComponent<arena::pool::ObjectPool>()) {
            c.pooledOut = static_cast<uint64_t>(p->SpawnedCount());
        }
    }
    if (auto* ui = engine.GetSystem<arena::ui::UiSystem>()) {
        c.textBytes = ui->Text().Stats().bytes;
        c.textImages = ui->Text().Stats().entries;
    }
    return c;
}

// Names as players type them: any script, emoji, stray controls, empty, too long.
std::string RandomName(std::mt19937_64& random) {
    static const char* const kPieces[] = {
        "Ana", "Zoë", "Борис",    "مريم", "दीपा", "李雷",      "ひかり",    "🚗",  "🏁🔥", "x",
        " ",   "\t",  "\xc2\x85", "ﷺ",    "Ǆ",    "e\xcc\x81", "<size=90>", "\\", "\"", "WWWW"};
    const int pieces = static_cast<int>(random() % 9);
    std::string name;
    for (int i = 0; i < pieces; ++i) {
        name += kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
    }
    return name;
}

struct MatchFigures {
    Counts start;  // the frame after the arena was loaded
    Counts end;    // when the end screen is shown
    uint64_t rss = 0;
    double gameMinutes = 0;
    double medianMs = 0, slowestMs = 0;
    bool fromMenu = false;
};

class Soak : public arena::sim::RunHooks {
public:
    Soak(double minutes, uint64_t seed, double slowFloorMs)
        : minutes_(minutes), random_(seed), slowFloorMs_(slowFloorMs), began_(WallSeconds()) {}

    void BeforeStep(arena::Engine& /*engine*/) override { frameStart_ = arena::sim::ThreadCpuMs(); }

    // The step draws too (headless), the UI and its text images included.
    void AfterStep(arena::Engine& engine) override {
        const double ms = arena::sim::ThreadCpuMs() - frameStart_;
        // The frames of a scene load build a whole scene; they are timed on their own.
        if (engine.Time().frameCount == loadFrame_ + 1 || inMatch_ == false) {
            slowestLoadMs_ = std::max(slowestLoadMs_, ms);
        } else {
            frameMs_.push_back(ms);
        }
    }

    void MatchStarted(arena::Engine& engine) override {
        inMatch_ = true;
        loadFrame_ = engine.Time().frameCount;
        current_ = MatchFigures{};
        current_.start = Read(engine);
        current_.fromMenu = nextFromMenu_;
        frameMs_.clear();
    }

    void MatchEnded(arena::Engine& engine, int played) override {
        inMatch_ = false;
        current_.end = Read(engine);
        current_.rss = ResidentBytes();
        current_.gameMinutes = engine.Time().time / 60.0;
        if (!frameMs_.empty()) {
            std::vector<double> sorted = frameMs_;
            std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
            current_.medianMs = sorted[sorted.size() / 2];
            current_.slowestMs = *std::max_element(frameMs_.begin(), frameMs_.end());
        }
        matches_.push_back(current_);
        Print(played, current_);
        CheckFrames(played, current_);
#ifdef ARENA_SOAK_LSAN
        // Memory no longer reachable is a leak now, not only at exit.
        if (__lsan_do_recoverable_leak_check() != 0) {
            Fail("the leak checker found memory lost during match " + std::to_string(played));
        }
#endif
    }

    bool NextFromMenu(int played, arena::content::MenuInput& input) override {
        nextFromMenu_ = played % 2 == 1;
        if (nextFromMenu_) {
            input.setName = true;
            input.name = RandomName(random_);
            input.flag =
                static_cast<int>(random_() % static_cast<uint64_t>(arena::content::FlagCount()));
        }
        return nextFromMenu_;
    }

    void MenuShown(arena::Engine& engine) override {
        const Counts c = Read(engine);
        menus_.push_back(c);
        if (auto* ui = engine.GetSystem<arena::ui::UiSystem>()) {
            if (c.textBytes > ui->Text().Budget()) {
                Fail("the text cache holds " + std::to_string(c.textBytes) +
                     " bytes, past its budget of " + std::to_string(ui->Text().Budget()));
            }
        }
        std::printf("main menu: objects %" PRIu64 ", subscriptions %" PRIu64 ", pooled out %" PRIu64
                    ", text cache %" PRIu64 " images %.1f KiB, resident %.1f MiB\n",
                    c.objects, c.streamNodes, c.pooledOut, c.textImages,
                    static_cast<double>(c.textBytes) / 1024.0,
                    static_cast<double>(ResidentBytes()) / 1048576.0);
        std::fflush(stdout);
    }

    bool Stop(const arena::Engine& /*engine*/) override {
        return failed_ || WallSeconds() - began_ >= minutes_ * 60.0;
    }

    // The verdict over the whole run; prints the summary.
    bool Finish() {
        if (!CheckGrowth()) {
            std::printf(
                "soak: %zu visits of the main menu, too few to judge growth (%d needed); "
                "the sanitizers, the text budget and the frames were checked\n",
                menus_.size(), kWarmVisits + 2 * kLeastHalf);
        }
        const double wallMinutes = (WallSeconds() - began_) / 60.0;
        std::printf(
            "soak: %zu matches, %.1f game minutes in %.1f minutes, slowest load frame "
            "%.1f ms, resident %.1f MiB: %s\n",
            matches_.size(), matches_.empty() ? 0.0 : matches_.back().gameMinutes, wallMinutes,
            slowestLoadMs_, static_cast<double>(ResidentBytes()) / 1048576.0,
            failed_ ? "FAILED" : "ok");
        std::fflush(stdout);
        return !failed_ && matches_.size() >= 2;
    }

    void Fail(const std::string& why) {
        failed_ = true;
        std::printf("soak: FAIL: %s\n", why.c_str());
        std::fflush(stdout);
    }

private:
    static void Print(int played, const MatchFigures& m) {
        std::printf(
            "match %d (%s): game %.2f min; objects %" PRIu64 "/%" PRIu64 ", subscriptions %" PRIu64
            "/%" PRIu64 ", pooled out %" PRIu64 "/%" PRIu64 ", textures and text cache %" PRIu64
            " images %.1f KiB; resident %.1f MiB; frame median %.2f ms, slowest %.2f ms\n",
            played, m.fromMenu ? "from the menu" : "respawn", m.gameMinutes, m.start.objects,
            m.end.objects, m.start.streamNodes, m.end.streamNodes, m.start.pooledOut,
            m.end.pooledOut, m.end.textImages, static_cast<double>(m.end.textBytes) / 1024.0,
            static_cast<double>(m.rss) / 1048576.0, m.medianMs, m.slowestMs);
        std::fflush(stdout);
    }

    // A frame ten times slower than the match's median is a hitch a player sees; below the
    // floor no player sees one, whatever the ratio (a machine busy with other builds slows a
    // frame now and then by a few milliseconds of its own).
    void CheckFrames(int played, const MatchFigures& m) {
        if (played <= kWarmMatches) {
            return;
        }
        if (m.slowestMs > 10 * m.medianMs && m.slowestMs > slowFloorMs_) {
            char why[160];
            std::snprintf(why, sizeof why,
                          "match %d had a frame of %.1f ms, over ten times its median %.2f ms",
                          played, m.slowestMs, m.medianMs);
            Fail(why);
        }
    }

    // Between matches, on the main menu, the arena is gone and the menu scene is new: what
    // lives then comes back to the same figures, give or take the bags that let go of ended
    // pipelines only when they have doubled (a sawtooth). Once warm (the first visits fill
    // caches and pools), a figure grows with the matches when even its lowest value over the
    // second half of the visits is above every value of the first half; the text cache may
    // fill, up to its budget. Returns false when the run was too short to judge growth.
    bool CheckGrowth() {
        const size_t n = menus_.size();
        if (n < static_cast<size_t>(kWarmVisits + 2 * kLeastHalf)) {
            return false;
        }
        const size_t half = kWarmVisits + (n - kWarmVisits) / 2;
        auto grows = [&](uint64_t Counts::*field, const char* what) {
            uint64_t first = 0;
            for (size_t i = 0; i < half; ++i) {
                first = std::max(first, menus_[i].*field);
            }
            uint64_t second = UINT64_MAX;
            for (size_t i = half; i < n; ++i) {
                second = std::min(second, menus_[i].*field);
            }
            if (second > first) {
                Fail(std::string(what) + " grow from match to match: at most " +
                     std::to_string(first) + " on the main menu over the first " +
                     std::to_string(half) + " visits, at least " + std::to_string(second) +
                     " over the last " + std::to_string(n - half));
            }
        };
        grows(&Counts::objects, "live scene objects");
        grows(&Counts::streamNodes, "live subscriptions");
        grows(&Counts::pooledOut, "pooled objects out of their pools");
        return true;
    }

    static constexpr int kWarmVisits = 2;   // visits of the main menu that warm it up
    static constexpr int kLeastHalf = 3;    // visits in each half before growth is judged
    static constexpr int kWarmMatches = 2;  // the first matches fill caches and pools

    double minutes_;
    std::mt19937_64 random_;
    double slowFloorMs_;
    double began_;
    double frameStart_ = 0;
    bool inMatch_ = false;
    uint64_t loadFrame_ = 0;
    bool nextFromMenu_ = true;  // the first match starts from the menu
    double slowestLoadMs_ = 0;
    std::vector<double> frameMs_;
    MatchFigures current_;
    std::vector<MatchFigures> matches_;
    std::vector<Counts> menus_;
    bool failed_ = false;
};

int Usage(const char* problem) {
    std::fprintf(stderr,
                 "arena soak: %s\nusage: arena_soak [--minutes M] [--seed S] [--settings FILE] "
                 "[--overlay FILE] [--slow-floor-ms F]\n",
                 problem);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    double minutes = 10;
    uint64_t seed = 1;
    double slowFloorMs = 100;
    std::string settings = ARENA_DEFAULT_SETTINGS;
    std::string overlay;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            return Usage("every option takes a value");
        }
        const std::string value = argv[++i];
        char* end = nullptr;
        if (arg == "--minutes") {
            minutes = std::strtod(value.c_str(), &end);
            if (*end != '\0' || !(minutes > 0 && minutes <= 24 * 60)) {
                return Usage("--minutes takes a number of minutes from 0 to 1440");
            }
        } else if (arg == "--seed") {
            seed = std::strtoull(value.c_str(), &end, 10);
            if (*end != '\0') {
                return Usage("--seed takes a whole number");
            }
        } else if (arg == "--slow-floor-ms") {
            slowFloorMs = std::strtod(value.c_str(), &end);
            if (*end != '\0' || !(slowFloorMs >= 0)) {
                return Usage("--slow-floor-ms takes a number of milliseconds");
            }
        } else if (arg == "--settings") {
            settings = value;
        } else if (arg == "--overlay") {
            overlay = value;
        } else {
            return Usage("unknown option");
        }
    }
    const arena::content::AppSettings load =
        arena::content::LoadAppSettings({.path = settings, .overlayPath = overlay});
    if (!load.Ok()) {
        std::fprintf(stderr, "%s\n", load.error.c_str());
        return 2;
    }
    arena::sim::Options options;
    options.settingsPath = settings;
    options.overlayPath = overlay;
    options.seed = seed;
    options.seconds = 1e9;
    options.matches = 1 << 30;
    options.draw = true;  // drawing's leaks are among what the soak is for
    NullBuffer nothing;
    std::ostream sink(&nothing);
    arena::sim::EventLog log(sink);
    Soak soak(minutes, seed, slowFloorMs);
    std::string message;
    const int status = arena::sim::RunMatch(options, load.settings, log, message, &soak);
    if (status != arena::sim::kDone) {
        soak.Fail("the run stopped: " + message);
    }
    return soak.Finish() ? 0 : 1;
}
