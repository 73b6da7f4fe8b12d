// The UI system keeps what it found among each element's components from one layout to the
// next: components added, switched on or off, elements switched off, added or destroyed after
// the first frame must show in the next layout and draw as if it had looked again.

#include <string>
#include <vector>

#include "platform/rx/rx.h"
#include "ui_fixture.h"

namespace arena::ui {
namespace {

constexpr Color kRed = Color::Hex(0xff0000);
constexpr Color kGreen = Color::Hex(0x00ff00);
constexpr Color kBlue = Color::Hex(0x0000ff);
constexpr Color kWhite = Color::Hex(0xffffff);
constexpr Color kYellow = Color::Hex(0xffff00);

class ElementRecordsTest : public testing::UiTest {
protected:
    GameObject& canvas = MakeCanvas();

    // A 200 x 200 element in a row at y 100..300: slot 0 at x 100..300, slot 1 at 400..600...
    GameObject& Slot(GameObject& parent, int slot) {
        return MakeElement(parent, RectDef::At({0, 0}, {200, 200}, {100 + 300.0f * slot, 100}),
                           "Slot" + std::to_string(slot));
    }
    static Vec2 Centre(int slot) { return {200 + 300.0f * slot, 200}; }

    // The colours drawn, each run of equal ones once (vertices that show only).
    std::vector<uint32_t> Drawn() {
        std::vector<uint32_t> out;
        for (const UiVertex& v : ui.BuildDrawList().vertices) {
            if ((v.rgba >> 24) != 0 && (out.empty() || out.back() != v.rgba)) {
                out.push_back(v.rgba);
            }
        }
        return out;
    }
    static std::vector<uint32_t> Colors(std::initializer_list<Color> colors) {
        std::vector<uint32_t> out;
        for (Color c : colors) {
            out.push_back(c.Packed());
        }
        return out;
    }
};

TEST_F(ElementRecordsTest, ComponentsAndElementsChangedAfterTheFirstFrameDrawAtOnce) {
    GameObject& a = Slot(canvas, 0);
    GameObject& b = Slot(canvas, 1);
    GameObject& c = Slot(canvas, 2);
    Image& red = a.AddComponent<Image>(ImageDef{.color = kRed});
    c.AddComponent<Image>(ImageDef{.color = kBlue});
    Step();
    EXPECT_EQ(Drawn(), Colors({kRed, kBlue}));

    Image& green = b.AddComponent<Image>(ImageDef{.color = kGreen});
    EXPECT_EQ(Drawn(), Colors({kRed, kGreen, kBlue})) << "a graphic added to a laid-out element";

    red.SetEnabled(false);
    EXPECT_EQ(Drawn(), Colors({kGreen, kBlue})) << "a graphic switched off";
    red.SetEnabled(true);
    EXPECT_EQ(Drawn(), Colors({kRed, kGreen, kBlue})) << "and on again";

    b.SetActive(false);
    EXPECT_EQ(Drawn(), Colors({kRed, kBlue})) << "an element switched off before others";
    b.SetActive(true);
    EXPECT_EQ(Drawn(), Colors({kRed, kGreen, kBlue}));

    // A second graphic on the same element draws after the first, in the order they were added.
    b.AddComponent<Image>(ImageDef{.color = kWhite});
    EXPECT_EQ(Drawn(), Colors({kRed, kGreen, kWhite, kBlue}));
    green.SetEnabled(false);
    EXPECT_EQ(Drawn(), Colors({kRed, kWhite, kBlue}));
    green.SetEnabled(true);

    // An element added in the middle of the tree, and one destroyed.
    Slot(b, 0).AddComponent<Image>(ImageDef{.color = kYellow});
    EXPECT_EQ(Drawn(), Colors({kRed, kGreen, kWhite, kYellow, kBlue}));
    engine.Destroy(a);
    Step();
    EXPECT_EQ(Drawn(), Colors({kGreen, kWhite, kYellow, kBlue}));
}

TEST_F(ElementRecordsTest, PointerPartsAddedOrSwitchedAfterTheFirstFrameAreHit) {
    GameObject& a = Slot(canvas, 0);
    Image& image = a.AddComponent<Image>(ImageDef{.color = kRed, .raycastTarget = false});
    Step();
    EXPECT_EQ(ui.HitTest(Centre(0)), nullptr) << "an image that lets pointers through";

    Button& button = a.AddComponent<Button>();
    Step();
    EXPECT_EQ(ui.HitTest(Centre(0)), &a);
    button.SetInteractable(false);
    const std::vector<uint32_t> dimmed = Drawn();
    ASSERT_EQ(dimmed.size(), 1u);
    EXPECT_NE(dimmed[0], kRed.Packed()) << "the button's tint reaches its element";

    button.SetEnabled(false);
    Step();
    EXPECT_EQ(ui.HitTest(Centre(0)), nullptr);
    EXPECT_EQ(Drawn(), Colors({kRed}));
    image.SetRaycastTarget(true);
    Step();
    EXPECT_EQ(ui.HitTest(Centre(0)), &a);

    // A canvas added to an element makes it a canvas of its own; the outer one skips it.
    GameObject& b = Slot(canvas, 1);
    b.AddComponent<Image>(ImageDef{.color = kGreen});
    EXPECT_EQ(Drawn(), Colors({kRed, kGreen}));
    b.AddComponent<Canvas>();
    EXPECT_EQ(Drawn(), Colors({kRed, kGreen})) << "drawn once, by its own canvas";
}

class RecordingBackend final : public TextInputBackend {
public:
    void BeginEdit(const TextEditRequest&, TextEditSink&) override {}
    void EndEdit(uint32_t) override {}
    void PlaceFields(std::span<const TextFieldPlacement> f) override {
        placed.assign(f.begin(), f.end());
    }
    std::vector<TextFieldPlacement> placed;
};

TEST_F(ElementRecordsTest, ATextFieldAddedByAClickIsPlacedInThatFrame) {
    RecordingBackend backend;
    ui.SetTextInputBackend(&backend);
    GameObject& button = Slot(canvas, 0);
    GameObject& target = Slot(canvas, 1);
    InputField* field = nullptr;
    (button.AddComponent<Button>().ObserveClick() | rx::Subscribe([&](rx::Unit) {
         field = &target.AddComponent<InputField>();
     })).AddTo(button);
    Step();
    EXPECT_TRUE(backend.placed.empty());

    input.FeedTouchBegan(1, Centre(0));
    Step();
    input.FeedTouchEnded(1, Centre(0));
    Step();  // the click comes in this frame's pointer dispatch, after its layout
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(backend.placed.size(), 1u);
    EXPECT_EQ(backend.placed[0].fieldId, field->FieldId());
    EXPECT_EQ(backend.placed[0].screenRect, (Rect{400, 100, 200, 200}));
    ui.SetTextInputBackend(nullptr);
}

}  // namespace
}  // namespace arena::ui
