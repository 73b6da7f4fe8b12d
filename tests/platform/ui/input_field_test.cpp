/*
 * Checks editing of a text field along two paths: touches, characters and keys fed to the input
 * module, and a platform backend whose edits come in through the UI's sink. Fed events take effect
 * in the next Step, while sink calls and hiding the canvas act at once. The fixture records what
 * both observables send, so the tests can tell a changed value from a finished edit. Field ids tie
 * a platform call to its field.
 */
#include "platform/rx/rx.h"
#include "ui_fixture.h"

namespace arena::ui {
namespace {

class InputFieldTest : public testing::UiTest {
protected:
    GameObject& canvas = MakeCanvas();
    // 600 x 120 at the centre: x 240..840, y 900..1020.
    GameObject& object = MakeElement(canvas, RectDef::At({0.5f, 0.5f}, {600, 120}), "Name");
    InputField& field = object.AddComponent<InputField>(InputFieldDef{.text = "Player"});
    std::vector<std::string> ended;
    std::vector<std::string> changed;
    // Members, so they end before the vectors they fill go.
    rx::Subscription endSub = field.ObserveEndEdit() |
                              rx::Subscribe([this](const std::string& s) { ended.push_back(s); });
    rx::Subscription changedSub =
        field.ObserveValueChanged() |
        rx::Subscribe([this](const std::string& s) { changed.push_back(s); });

    // Queues the whole text before a single Step, so several characters arrive in one frame and
    // have to be applied in order.
    void Type(std::u32string_view text) {
        for (char32_t c : text) {
            input.FeedText(c);
        }
        Step();
    }
    // Down and up get a frame each, so a repeated call is a new key press.
    void Press(input::Key key) {
        input.FeedKeyDown(key);
        Step();
        input.FeedKeyUp(key);
        Step();
    }
};

TEST_F(InputFieldTest, ATapStartsEditingAndEnterEndsItWithTheText) {
    Tap({540, 960});
    ASSERT_TRUE(field.IsEditing());
    Press(input::Key::Backspace);
    // Backspace left "Playe", so these three characters complete "Player 2"; editing therefore
    // starts at the end of the text.
    Type(U"r 2");
    EXPECT_EQ(field.Text(), "Player 2");
    EXPECT_TRUE(ended.empty()) << "typing alone ends nothing";
    Press(input::Key::Enter);
    EXPECT_FALSE(field.IsEditing());
    EXPECT_EQ(ended, (std::vector<std::string>{"Player 2"}));
    EXPECT_EQ(changed.back(), "Player 2");
    Type(U"x");
    EXPECT_EQ(field.Text(), "Player 2") << "not editing any more";
}

TEST_F(InputFieldTest, TheCharacterLimitCountsCharactersNotBytes) {
    // Lowering the limit cuts the text already there: the first four characters of "Player"
    // remain.
    field.SetCharacterLimit(4);
    EXPECT_EQ(field.Text(), "Play");
    field.SetText("");
    Tap({540, 960});
    // Five characters against a limit of four: the second exclamation mark is dropped. The four
    // kept take six bytes in UTF-8, so a limit on bytes would have cut earlier.
    Type(U"\u00e9t\u00e9!!");
    EXPECT_EQ(field.Text(), "\xc3\xa9t\xc3\xa9!");
    Press(input::Key::Backspace);
    // This one removes an accented letter, both of its bytes at once; taking a single byte would
    // leave broken UTF-8.
    Press(input::Key::Backspace);
    EXPECT_EQ(field.Text(), "\xc3\xa9t");
}

TEST_F(InputFieldTest, ATapElsewhereOrHidingTheFieldEndsTheEdit) {
    Tap({540, 960});
    Tap({540, 100});
    EXPECT_FALSE(field.IsEditing());
    EXPECT_EQ(ended, (std::vector<std::string>{"Player"}));

    Tap({540, 960});
    // No Step follows: the edit has to end, and be reported, inside SetActive.
    canvas.SetActive(false);
    EXPECT_FALSE(field.IsEditing());
    EXPECT_EQ(ended.size(), 2u);
}

// Records the calls it gets and edits nothing itself; the tests play the platform's part by
// calling the sink. PlaceFields replaces the previous list, so `placed` holds the fields of the
// latest call.
class FakeBackend : public TextInputBackend {
public:
    std::vector<TextEditRequest> begun;
    std::vector<uint32_t> endedIds;
    std::vector<TextFieldPlacement> placed;
    void BeginEdit(const TextEditRequest& r, TextEditSink&) override { begun.push_back(r); }
    void EndEdit(uint32_t id) override { endedIds.push_back(id); }
    void PlaceFields(std::span<const TextFieldPlacement> f) override {
        placed.assign(f.begin(), f.end());
    }
};

TEST_F(InputFieldTest, APlatformBackendEditsThroughTheSink) {
    FakeBackend backend;
    ui.SetTextInputBackend(&backend);
    // Cuts "Player" to "Playe" without a value-changed event: `changed` later holds the platform's
    // edit alone.
    field.SetCharacterLimit(5);
    Step();
    ASSERT_EQ(backend.placed.size(), 1u);
    EXPECT_EQ(backend.placed[0].fieldId, field.FieldId());
    EXPECT_EQ(backend.placed[0].screenRect, (Rect{240, 900, 600, 120}));

    TextEditSink& sink = ui.TextEdits();
    sink.BeginEditFromPlatform(field.FieldId());  // the user tapped the native input
    ASSERT_EQ(backend.begun.size(), 1u);
    EXPECT_EQ(backend.begun[0].text, "Playe");
    EXPECT_EQ(backend.begun[0].characterLimit, 5);
    EXPECT_EQ(backend.begun[0].screenRect, (Rect{240, 900, 600, 120}));

    sink.SetEditText(field.FieldId() + 1, "Nope");  // not the field being edited
    // Text from the platform is held to the limit as well: nine characters come in, five stay, and
    // the event carries the cut text.
    sink.SetEditText(field.FieldId(), "Robertson");
    EXPECT_EQ(field.Text(), "Rober");
    EXPECT_EQ(changed, (std::vector<std::string>{"Rober"}));
    sink.FinishEdit(field.FieldId());
    EXPECT_FALSE(field.IsEditing());
    EXPECT_EQ(ended, (std::vector<std::string>{"Rober"}));
    EXPECT_EQ(backend.endedIds, (std::vector<uint32_t>{field.FieldId()}));
    // The backend is a local while `ui` belongs to the fixture, so it is detached before it goes
    // out of scope.
    ui.SetTextInputBackend(nullptr);
}

// The platform reports focus between frames (a browser event), after the end of the frame
// freed what was destroyed in it; the field's native input is still there until the next frame.
TEST_F(InputFieldTest, BetweenFramesAFieldDestroyedInTheLastFrameIsLeftAlone) {
    FakeBackend backend;
    ui.SetTextInputBackend(&backend);
    Step();
    // Read now, since the field is gone by the time the id is used.
    const uint32_t id = field.FieldId();
    engine.Destroy(object);
    Step();  // laid out once more, then freed at the end of the frame
    ui.TextEdits().BeginEditFromPlatform(id);
    EXPECT_TRUE(backend.begun.empty());
    EXPECT_EQ(ui.HitTest({540, 960}), nullptr);
    ui.SetTextInputBackend(nullptr);
}

}  // namespace
}  // namespace arena::ui
