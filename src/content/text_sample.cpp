/*
 * Lays out a leaderboard, a clock and a configurable number of name plates on one canvas, then
 * keeps rewriting a few of their texts. AddTextSample builds everything once and collects the
 * level label that AddPlate returns for each plate. Those labels and the clock go to
 * TextSampleTicker, which every few frames rewrites a moving window of nine levels and the clock.
 * Names and bars stay as first built. Player names go in as plain text, while level texts rely on
 * markup.
 */
#include "content/text_sample.h"

#include <string>
#include <vector>

#include "content/ui_overlay.h"
#include "platform/ui/ui.h"

namespace arena::content {

namespace {

using ui::RectDef;

// Names as players type them: plain text in many scripts.
const char* const kNames[] = {
    "\xd8\xb3\xd8\xa7\xd8\xa6\xd9\x82 \xd9\x85\xd8\xa7\xd9\x87\xd8\xb1",  // Arabic
    "\xe0\xa4\xa4\xe0\xa5\x87\xe0\xa4\x9c\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xb5\xe0\xa5\x80",  // Devanagari
    "\xf0\x9f\x8f\x8e\xef\xb8\x8f \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd \xf0\x9f\x94\xa5",  // emoji
    "Zo\xc3\xab R\xc3\xa4\x63\x65r",
    "\xd0\x93\xd0\xbe\xd0\xbd\xd1\x89\xd0\xb8\xd0\xba",           // Cyrillic
    "\xd7\xa0\xd7\x94\xd7\x92 \xd7\x9e\xd7\x94\xd7\x99\xd7\xa8",  // Hebrew
    "\xe8\xbd\xa6\xe6\x89\x8b\xe7\x8e\x8b",                       // CJK
    "\xce\x9f\xce\xb4\xce\xb7\xce\xb3\xcf\x8c\xcf\x82",           // Greek
    "\xd9\x84\xd8\xa7\xd8\xb9\xd8\xa8 42",                        // Arabic and digits
    "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7 Crew",
    "<size=99>Big</size>",  // typed markup, drawn as typed
    "Ame\xcc\x81lie",
};
// The modulus wherever names are picked. The leaderboard steps by 5, which gives five different
// names with 12 entries (0, 5, 10, 3, 8) but would repeat with 10 (0, 5, 0, 5, 0).
constexpr int kNameCount = sizeof kNames / sizeof kNames[0];

const Color kGold = Color::Hex(0xffd23f);
const Color kPanel = Color::Hex(0x0d1420, 0.62f);

GameObject& Element(Engine& e, GameObject& parent, const RectDef& rect) {
    GameObject& o = e.CreateObject("Element", &parent.GetTransform());
    o.AddComponent<ui::RectTransform>(rect);
    return o;
}

// The result holds a size tag, so the label showing it must have markup on.
std::string Level(int n) {
    return "<size=60%>LVL </size>" + std::to_string(n);
}

// Pads the seconds to two digits: 65 gives "1:05" and 600 gives "10:00". Expects a count of zero
// or more.
std::string Clock(int seconds) {
    std::string s = std::to_string(seconds % 60);
    return std::to_string(seconds / 60) + (s.size() < 2 ? ":0" : ":") + s;
}

// A plate of `size` canvas units (the game's nameplate is 380 x 124), scaled content.
ui::Label& AddPlate(Engine& e, GameObject& parent, Vec2 at, Vec2 size, const char* name, int level,
                    Color flag) {
    // Everything inside scales with the height, not the width: a 70-unit plate has k of about
    // 0.56, so the 40-unit type becomes about 22.6.
    const float k = size.y / 124.0f;
    GameObject& plate = Element(e, parent, RectDef::At({0, 0}, size, at));
    plate.AddComponent<ui::Image>(ui::ImageDef{.color = kPanel, .cornerRadius = 26 * k});
    Element(e, plate, RectDef::At({0, 0}, {60 * k, 40 * k}, {14 * k, 14 * k}))
        .AddComponent<ui::Image>(ui::ImageDef{.color = flag, .cornerRadius = 8 * k});
    // Markup is off and the text is set as plain, so a name containing a size tag shows the tag
    // instead of changing size.
    Element(e, plate, RectDef::Insets(86 * k, 6 * k, 134 * k, 52 * k))
        .AddComponent<ui::Label>(ui::LabelDef{.fontSize = 40 * k,
                                              .align = ui::HAlign::Left,
                                              .style = ui::FontStyle::Bold,
                                              .markup = false,
                                              .outlineColor = Color::Hex(0x0d1420, 0.85f),
                                              .outlineWidth = 3 * k})
        .SetPlainText(name);
    // The left inset is measured back from the right edge, which makes the label 116k wide and
    // leaves 4k between it and the name, whatever the plate's width.
    auto& lvl = Element(e, plate, RectDef::Insets(size.x - 130 * k, 6 * k, 14 * k, 52 * k))
                    .AddComponent<ui::Label>(ui::LabelDef{.text = Level(level),
                                                          .fontSize = 40 * k,
                                                          .color = kGold,
                                                          .align = ui::HAlign::Right,
                                                          .style = ui::FontStyle::Bold});
    GameObject& track = Element(e, plate, RectDef::Insets(14 * k, 86 * k, 14 * k, 16 * k));
    track.AddComponent<ui::Image>(
        ui::ImageDef{.color = Color::Hex(0xffffff, 0.22f), .cornerRadius = ui::kFullyRound});
    // The bar runs from 0.2 (level 12) to 0.86 (level 11). It is set once, so later level changes
    // do not move it.
    Element(e, track, RectDef::Stretch())
        .AddComponent<ui::Image>(
            ui::ImageDef{.color = kGold,
                         .cornerRadius = ui::kFullyRound,
                         .fill = ui::FillMethod::Horizontal,
                         .fillAmount = 0.2f + 0.06f * static_cast<float>(level % 12)});
    return lvl;
}

// Holds references to labels made elsewhere and checks each before writing, so a label that is
// gone is skipped.
class TextSampleTicker : public Component {
public:
    TextSampleTicker(std::vector<Ref<ui::Label>> levels, Ref<ui::Label> timer, int every)
        : levels_(std::move(levels)), timer_(timer), every_(every) {}

protected:
    void OnFrame() override {
        // The order matters: a zero interval returns before the remainder is taken, and an empty
        // list returns before it is used as a divisor below. Without plates the clock stands still
        // too.
        if (every_ <= 0 || ++frame_ % every_ != 0 || levels_.empty()) {
            return;
        }
        ++round_;
        for (int i = 0; i < 9; ++i) {
            // The window moves on by nine and wraps: with 50 plates round 1 writes 9 to 17, and
            // round 5 writes 45 to 49, then 0 to 3. With fewer than nine plates some labels are
            // written twice in a round.
            const size_t at = static_cast<size_t>(round_ * 9 + i) % levels_.size();
            if (ui::Label* l = levels_[at].Get()) {
                // Levels stay within 2 to 61, and the step of 7 changes the numbers from round to
                // round: round 1 starts at 9, round 2 at 16.
                l->SetText(Level(2 + (round_ * 7 + i) % 60));
            }
        }
        if (ui::Label* t = timer_.Get()) {
            // Counts rounds, not time: it steps once a second only at 60 frames a second with an
            // interval of 60.
            t->SetText(Clock(round_));
        }
    }

private:
    std::vector<Ref<ui::Label>> levels_;
    Ref<ui::Label> timer_;
    int every_;
    int frame_ = 0;
    int round_ = 0;
};

}  // namespace

void AddTextSample(Engine& e, const TextSampleDef& def) {
    e.RequireSystem<UiOverlay>();
    GameObject& root = e.CreateObject("TextSample");
    root.AddComponent<ui::Canvas>(ui::CanvasDef{.sortOrder = 20});
    const Color flags[] = {Color::Hex(0x2fb35a), Color::Hex(0xff9933), Color::Hex(0x2f8cff),
                           Color::Hex(0xe0414f), Color::Hex(0xf2f2f2), Color::Hex(0x8a4fff)};
    std::vector<Ref<ui::Label>> levels;

    // Leaderboard and timer.
    GameObject& board = Element(e, root, RectDef::At({0, 0}, {560, 250}, {20, 24}));
    board.AddComponent<ui::Image>(ui::ImageDef{.color = kPanel, .cornerRadius = 24});
    for (int i = 0; i < 5; ++i) {
        // The bottom inset falls as y grows, so each row is 54 units tall in the 250-unit board.
        // Rows start 45 apart, the last at 194.
        const float y = 14 + 45.0f * static_cast<float>(i);
        Element(e, board, RectDef::Insets(24, y, 150, 236 - y - 40))
            .AddComponent<ui::Label>(ui::LabelDef{.fontSize = 34,
                                                  .align = ui::HAlign::Left,
                                                  .style = ui::FontStyle::Bold,
                                                  .markup = false,
                                                  .shadowColor = Color::Hex(0x000000, 0.5f),
                                                  .shadowOffset = {0, 2}})
            .SetPlainText(std::to_string(i + 1) + ". " + kNames[(i * 5) % kNameCount]);
        Element(e, board, RectDef::Insets(410, y, 24, 236 - y - 40))
            .AddComponent<ui::Label>(ui::LabelDef{.text = std::to_string(980 - i * 137),
                                                  .fontSize = 34,
                                                  .color = kGold,
                                                  .align = ui::HAlign::Right,
                                                  .style = ui::FontStyle::Bold});
    }
    GameObject& clock = Element(e, root, RectDef::At({0, 0}, {300, 110}, {640, 24}));
    clock.AddComponent<ui::Image>(ui::ImageDef{.color = kPanel, .cornerRadius = 24});
    auto& timer = Element(e, clock, RectDef::Stretch())
                      .AddComponent<ui::Label>(ui::LabelDef{.text = Clock(0),
                                                            .fontSize = 64,
                                                            .style = ui::FontStyle::Bold,
                                                            .outlineColor = Color::Black(),
                                                            .outlineWidth = 4});

    // Four large plates, then the small ones.
    int made = 0;
    // `made` is shared with the next loop, so both together stop at def.plates. A count of 2 gives
    // two large plates and no small ones.
    for (int i = 0; i < 4 && made < def.plates; ++i, ++made) {
        const Vec2 at{20 + 480.0f * static_cast<float>(i % 2),
                      300 + 150.0f * static_cast<float>(i / 2)};
        levels.emplace_back(AddPlate(e, root, at, {460, 124}, kNames[i], 3 + i, flags[i % 6]));
    }
    // Restarts i for the grid while `made` carries on. With 50 plates this makes 46, four to a
    // row, the last row at y 1468.
    for (int i = 0; made < def.plates; ++i, ++made) {
        const Vec2 at{20 + 236.0f * static_cast<float>(i % 4),
                      610 + 78.0f * static_cast<float>(i / 4)};
        // The offset of 4 continues after the names the large plates used; index 8 wraps to name
        // 0.
        levels.emplace_back(AddPlate(e, root, at, {228, 70}, kNames[(i + 4) % kNameCount],
                                     1 + i % 30, flags[i % 6]));
    }
    // The ticker takes over the list in plate order, so its window moves across the screen in the
    // order the plates were laid out.
    root.AddComponent<TextSampleTicker>(std::move(levels), Ref<ui::Label>(timer), def.changeEvery);
}

}  // namespace arena::content
