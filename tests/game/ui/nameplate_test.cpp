// The nameplate: its level label one frame after each level, random names and flags from the
// settings, the player's profile on the player's car, the experience bar, and the rules for
// showing names from outside.

#include <gtest/gtest.h>

#include <map>

#include "game/vehicle/display_name.h"
#include "ui_fixture.h"

namespace GameAssets::Scripts::UI::fixture {
namespace {

using Car::DisplayName;

// SetUp stops at the main menu, so a test can still set the levels, names and flags that the arena
// reads when Play loads it.
class NameplateTest : public UiTest {
protected:
    void SetUp() override { Start(); }
    // Starts a match with the player's profile as given and runs its first frame.
    void Play(const std::string& name) {
        // Set after Start, because the starting menu writes its field's initial text into the
        // profile. This bypasses the field, so the field's limit of 16 does not apply.
        ThePlayer().SetName(name);
        Fire(StateTriggers::StartGame);
        Frame();
    }
};

TEST_F(NameplateTest, TheLevelLabelShowsTheLevelOneFrameLater) {
    playerLevel = 4;
    Play("Ann");
    // The label lags one frame behind the level, so the level given while the arena was built
    // needs this second frame to show.
    Frame();
    EXPECT_EQ(player.levelText->Text(), "<size=3>LVL </size>4");
    EXPECT_TRUE(player.levelText->Markup());
    player.levelManager->SetLevel(5);
    EXPECT_EQ(player.levelText->Text(), "<size=3>LVL </size>4");
    Frame();
    EXPECT_EQ(player.levelText->Text(), "<size=3>LVL </size>5");
}

TEST_F(NameplateTest, ComputerCarsDrawNamesAndFlagsFromTheSettingsIndependently) {
    settings->Names = {"A", "B"};
    settings->flags = {Sprite{"Flag01"}, Sprite{"Flag02"}, Sprite{"Flag03"}};
    aiLevels.assign(300, 1);
    Play("Ann");
    std::map<std::string, int> names;
    std::map<std::pair<std::string, int>, int> pairs;
    for (const CarParts& car : ai) {
        const std::string n = car.nameplate->NameText();
        ++names[n];
        // Stays -1 for a car with no flag image or with a picture other than the three, which
        // makes a key outside the six expected pairs.
        int flag = -1;
        for (int i = 1; i <= 3; ++i) {
            if (car.nameplate->flagImage.Get() != nullptr &&
                car.nameplate->flagImage->GetSprite() == Picture(i)) {
                flag = i;
            }
        }
        ++pairs[{n, flag}];
    }
    EXPECT_EQ(names.size(), 2u);
    EXPECT_GT(names["A"], 100);
    EXPECT_GT(names["B"], 100);
    // Two names times three flags make six pairs. One draw shared by both would tie a car's flag
    // to its name and could leave pairs out.
    EXPECT_EQ(pairs.size(), 6u) << "every name with every flag: drawn independently";
}

TEST_F(NameplateTest, ThePlayersCarShowsTheProfileAfterTheTwoDraws) {
    settings->Names = {"Bot"};
    settings->flags = {Sprite{"Flag01"}};
    ThePlayer().SetFlag(Sprite{"Flag03"});
    // Draws from a copy, so the engine's own generator does not advance. With one name and one
    // flag to choose from, only the moved generator can show that a draw took place.
    const uint32_t before = arena::Random(engine.GetRandom()).NextU32();
    Play("Ann");
    EXPECT_EQ(player.nameplate->NameText(), "Ann");
    EXPECT_EQ(player.nameplate->flagImage->GetSprite(), Picture(3));
    EXPECT_NE(arena::Random(engine.GetRandom()).NextU32(), before) << "the draws were made";
}

TEST_F(NameplateTest, EmptyNameAndFlagListsKeepTheTemplatesPlaceholders) {
    settings->Names.clear();
    settings->flags.clear();
    aiLevels = {1};
    ai.clear();
    Play("");
    EXPECT_EQ(ai[0].nameplate->NameText(), "") << "the template's authored text stays";
    EXPECT_EQ(player.nameplate->NameText(), "Player") << "an empty profile name";
}

TEST_F(NameplateTest, TheExperienceBarIsTheFractionAndEmptyForARequirementOfZero) {
    Play("Ann");
    struct Case {
        int xp, requirement;
        float fill;
    };
    // 5 of 20 fills 0.25, and 30 of 10 is capped at 1. A requirement of zero or below gives an
    // empty bar whatever the experience.
    for (const Case& c : {Case{5, 20, 0.25f}, Case{0, 10, 0.0f}, Case{30, 10, 1.0f},
                          Case{5, 0, 0.0f}, Case{0, 0, 0.0f}, Case{3, -4, 0.0f}}) {
        player.nameplate->UpdateXpBar(c.xp, c.requirement);
        EXPECT_FLOAT_EQ(player.xpBar->FillAmount(), c.fill) << c.xp << "/" << c.requirement;
    }
}

// What a typed name shows as, on the nameplate, wherever it came from.
TEST_F(NameplateTest, TypedNamesShowAsTypedAndNeverAsMarkup) {
    struct Case {
        const char* what;
        std::string typed;
        std::string shown;
    };
    const std::string longName(10000, 'W');
    // The field's limit of 16 counts code points, and a character that does not fit whole is
    // dropped whole. 14 letters and a flag of two code points make 16 and stay; with 15 letters
    // the flag would end at 17, so only the letters remain. Spaces replace line breaks and tabs,
    // and a name with nothing visible becomes the placeholder.
    const std::vector<Case> cases = {
        {"plain", "Ann", "Ann"},
        {"empty: placeholder", "", "Player"},
        {"only spaces: placeholder", "   ", "Player"},
        {"size markup stays text", "<size=99>Big", "<size=99>Big"},
        {"a stray closing tag", "</size>", "</size>"},
        {"emoji", "Ace \xF0\x9F\x8F\x8E\xEF\xB8\x8F", "Ace \xF0\x9F\x8F\x8E\xEF\xB8\x8F"},
        {"right to left", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
        {"line breaks and tabs as spaces", "A\nB\tC", "A B C"},
        {"line and paragraph separators as spaces", "A\u2028B\u2029C", "A B C"},
        {"only zero-width spaces: placeholder", "\u200B\u200B", "Player"},
        {"only a hangul filler: placeholder", "\u3164", "Player"},
        {"only format and filler characters: placeholder", "\uFEFF\u2060\u2800\u115F\uFFA0",
         "Player"},
        {"only bidi controls: placeholder", "\u202E\u2066", "Player"},
        {"an override cannot reorder the label", "\u202Eevil\u202C ok", "evil ok"},
        {"an isolate is dropped, the marks stay", "\u2067A\u2069\u200F", "A\u200F"},
        {"ten thousand characters cut by the field", longName, std::string(16, 'W')},
        {"a flag over the limit is not cut in half", std::string(15, 'A') + "\U0001F1EB\U0001F1F7",
         std::string(15, 'A')},
        {"half a flag at the limit is dropped", std::string(15, 'A') + "\U0001F1EB",
         std::string(15, 'A')},
        {"flags that fit stay whole", std::string(14, 'A') + "\U0001F1EB\U0001F1F7",
         std::string(14, 'A') + "\U0001F1EB\U0001F1F7"},
        {"an emoji sequence is kept whole or not at all",
         std::string(12, 'A') + "\U0001F468\u200D\U0001F469\u200D\U0001F467", std::string(12, 'A')},
        {"a letter keeps its marks", std::string(15, 'A') + "e\u0301\u0323", std::string(15, 'A')},
        {"sixteen emoji are sixteen characters",
         [] {
             // Each emoji is one code point but four bytes, so 20 typed are cut to 16, which still
             // take 64 bytes.
             std::string s;
             for (int i = 0; i < 20; ++i) {
                 s += "\U0001F3CE";
             }
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 16; ++i) {
                 s += "\U0001F3CE";
             }
             return s;
         }()},
    };
    for (const Case& c : cases) {
        // The text goes in through the field, unlike in Play, so the limit applies. The edit is
        // still open at the click, which ends it and stores the name.
        menu.name->BeginEdit();
        menu.name->SetText(c.typed);
        menu.play->Click();
        Frame();
        EXPECT_EQ(player.nameplate->NameText(), c.shown) << c.what;
        EXPECT_FALSE(player.nameText->Markup()) << c.what;
        // Goes back through the end screen to a reloaded menu, so the next case starts with a new
        // field and car; menu then points at the new widgets.
        Fire(StateTriggers::FinishGame);
        Frame();
        Fire(StateTriggers::ToMainMenu);
        Frame();
    }
}

TEST(DisplayName, BoundsTheWorkOfAnyNameAndReplacesControlCharacters) {
    EXPECT_EQ(DisplayName(std::string(10000, 'x'), "P", 32), std::string(32, 'x'));
    EXPECT_EQ(DisplayName("\x01\x7f", "P", 32), "P") << "nothing visible";
    EXPECT_EQ(DisplayName("\xE3\x80\x80", "P", 32), "P") << "an ideographic space only";
    // The literal is split because a hex escape takes in every hex digit that follows, and b is
    // one.
    EXPECT_EQ(DisplayName("a\xff"
                          "b",
                          "P", 32),
              "a\xff"
              "b")
        << "broken bytes pass to the label";
}

}  // namespace
}  // namespace GameAssets::Scripts::UI::fixture
