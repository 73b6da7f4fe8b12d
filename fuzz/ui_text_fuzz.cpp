// Fuzzes text that reaches the UI as a name: any bytes, invalid UTF-8 and markup included, as
// a nameplate's label (markup on, as the level label uses it), a wrapped label and the name
// input field, typed through the platform's text edits. Every input is laid out and drawn into
// the draw list; a crash, a sanitizer report, a timeout or a memory limit is a find.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace {

using namespace arena;
using namespace arena::ui;

// One engine for the whole run, like the menu scene of a long session.
struct Screen {
    Engine engine;
    input::Input& input = engine.RequireSystem<input::Input>();
    UiSystem& ui = engine.RequireSystem<UiSystem>();
    Label* nameplate = nullptr;
    Label* wrapped = nullptr;
    InputField* field = nullptr;

    Screen() {
        input.SetScreen({1080, 1920});
        GameObject& canvas = engine.CreateObject("Canvas");
        canvas.AddComponent<Canvas>(CanvasDef{});
        nameplate = &Add(canvas, RectDef::At({0.5f, 0.2f}, {400, 60})).AddComponent<Label>();
        wrapped = &Add(canvas, RectDef::At({0.5f, 0.5f}, {500, 400}))
                       .AddComponent<Label>(LabelDef{.fontSize = 30, .wrap = true});
        field = &Add(canvas, RectDef::At({0.5f, 0.8f}, {600, 120})).AddComponent<InputField>();
        field->SetCharacterLimit(16);
    }

    GameObject& Add(GameObject& parent, const RectDef& rect) {
        GameObject& o = engine.CreateObject("Element", &parent.GetTransform());
        o.AddComponent<RectTransform>(rect);
        return o;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Screen* screen = new Screen();  // lives for the whole run: never destroyed
    std::string text(reinterpret_cast<const char*>(data), size);
    screen->nameplate->SetText(text);
    screen->wrapped->SetText("<size=3>LVL </size>" + text);
    screen->field->SetText(text);
    TextEditSink& edits = screen->ui.TextEdits();
    edits.BeginEditFromPlatform(screen->field->FieldId());
    edits.SetEditText(screen->field->FieldId(), text);
    edits.FinishEdit(screen->field->FieldId());
    screen->engine.Step(1.0 / 60.0);
    screen->ui.BuildDrawList();
    return 0;
}
