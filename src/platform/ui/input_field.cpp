/*
 * A one-line text box whose editing session is run by UiSystem. BeginEdit and EndEdit check the
 * state and pass the request on; EditText takes in the new text during the session, and
 * FinishEditing clears the flag and emits the final text. The constructor, SetText, EditText and
 * SetCharacterLimit all cut the text in the same way, so it keeps to the limit. Fill draws the
 * box, the text or placeholder, and the blinking caret.
 */
#include "platform/ui/input_field.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/label.h"
#include "platform/ui/mesh_builder.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace arena::ui {

namespace {

bool IsRegionalIndicator(char32_t c) {
    return c >= 0x1f1e6 && c <= 0x1f1ff;
}

// Returns a copy, so the argument may be a view of the very string the result is assigned to, as
// in SetCharacterLimit.
std::string Cut(std::string_view utf8, int limit) {
    return std::string(CutToLimit(utf8, limit));
}

}  // namespace

std::string_view CutToLimit(std::string_view utf8, int limit) {
    if (limit <= 0) {
        return utf8;
    }
    // Walks the clusters, remembering where the last whole one that fits ends.
    size_t fits = 0;
    // Counts code points, while cuts fall only between clusters. With limit 2, "a" followed by "e"
    // and a combining accent gives "a": the accent is the third code point, and the last boundary
    // lies before the "e".
    size_t count = 0;
    size_t i = 0;
    char32_t previous = 0;
    int regionalRun = 0;  // regional indicators in a row: pairs make flags
    while (i < utf8.size()) {
        const size_t at = i;
        const char32_t c = NextCodePoint(utf8, i);
        // After an odd run this indicator completes a flag; after an even one it starts the next,
        // so four in a row make two clusters.
        const bool pairsWithPrevious = IsRegionalIndicator(c) && regionalRun % 2 == 1;
        regionalRun = IsRegionalIndicator(c) ? regionalRun + 1 : 0;
        const bool boundary =
            at == 0 || (!ContinuesCluster(c) && !JoinsNext(previous) && !pairsWithPrevious);
        // Updated before the count is checked: if this code point is the one too many and starts a
        // cluster, everything before it is kept.
        if (boundary) {
            fits = at;
        }
        if (++count > static_cast<size_t>(limit)) {
            return utf8.substr(0, fits);
        }
        previous = c;
    }
    // All of it fits, but an odd regional indicator at the limit is half a flag whose other
    // half was refused.
    if (count == static_cast<size_t>(limit) && regionalRun % 2 == 1) {
        return utf8.substr(0, fits);
    }
    return utf8;
}

InputField::InputField(const InputFieldDef& def)
    : Graphic(def.background), def_(def), text_(Cut(def.text, def.characterLimit)) {}

void InputField::OnCreate() {
    fieldId_ = GetEngine().RequireSystem<UiSystem>().NextFieldId();
}

void InputField::SetText(std::string_view utf8) {
    text_ = Cut(utf8, def_.characterLimit);
}

void InputField::SetCharacterLimit(int limit) {
    // A negative limit becomes 0, no limit. Text already cut off does not return when the limit is
    // raised, and no change event is emitted.
    def_.characterLimit = std::max(0, limit);
    text_ = Cut(text_, def_.characterLimit);
}

void InputField::SetInteractable(bool interactable) {
    // Cleared before ending the edit, so a subscriber reacting to the end cannot start a new one.
    interactable_ = interactable;
    if (!interactable) {
        EndEdit();
    }
}

void InputField::BeginEdit() {
    if (!editing_ && interactable_ && IsActiveAndEnabled()) {
        GetEngine().RequireSystem<UiSystem>().BeginEditing(*this);
    }
}

void InputField::EndEdit() {
    if (editing_) {
        GetEngine().RequireSystem<UiSystem>().EndEditing(*this);
    }
}

void InputField::EditText(std::string_view utf8) {
    std::string cut = Cut(utf8, def_.characterLimit);
    // Compared after the cut, so typing beyond the limit emits nothing when the stored text stays
    // the same.
    if (cut != text_) {
        text_ = std::move(cut);
        changed_.OnNext(text_);
    }
}

void InputField::FinishEditing() {
    // Cleared before emitting, so subscribers see the field as no longer editing and a nested
    // EndEdit does nothing.
    editing_ = false;
    endEdit_.OnNext(text_);
}

void InputField::OnPointerUp(const PointerEvent& /*e*/, bool inside) {
    if (inside) {
        BeginEdit();
    }
}

void InputField::OnDisable() {
    EndEdit();
}

void InputField::OnDestroy() {
    // Comes before the completions, because a completed stream could not deliver the final text.
    EndEdit();
    endEdit_.OnCompleted();
    changed_.OnCompleted();
}

void InputField::Fill(DrawContext& ctx, const Rect& r) {
    float k = ctx.pixelsPerUnit;
    float radius = def_.cornerRadius * k;
    MeshBuilder& mesh = ctx.mesh;
    mesh.FillRoundedRect({r.x, r.y + 4 * k, r.width, r.height}, radius,
                         Paint{.color = Color::Hex(0x000000, 0.18f * GetColor().a)}, 10 * k);
    mesh.FillRoundedRect(r, radius, Paint{.color = GetColor()});
    if (editing_) {
        mesh.StrokeRoundedRect(r, radius, 4 * k, Paint{.color = def_.focusColor});
    } else {
        mesh.StrokeRoundedRect(r, radius, 2 * k, Paint{.color = Color::Hex(0x1b2330, 0.18f)});
    }

    float pad = def_.padding * k;
    Rect box{r.x + pad, r.y, std::max(0.0f, r.width - 2 * pad), r.height};
    bool empty = text_.empty();
    const std::string& shown = empty ? def_.placeholder : text_;
    // Typed text is drawn as typed (no markup), on one line; a long one keeps its end (where
    // the caret is) in view, cut to the box.
    const float size = def_.fontSize * k;
    const TextMetrics m = ctx.text.Measure(shown, size, def_.style);
    TextLayout& layout = shown_;
    layout.size = {};
    if (shown.empty()) {
        layout.runs.clear();
    } else {
        // Centres ascent plus descent in the box: height 100, ascent 30 and descent 10 put the
        // baseline 60 below the top.
        const float baseline = box.y + (box.height - (m.ascent + m.descent)) * 0.5f + m.ascent;
        layout.runs.resize(1);
        PlacedRun& run = layout.runs.front();
        run.text = shown;  // keeps the capacity of the last draw
        run.size = size;
        run.pen = {0, baseline - box.y};
        run.width = m.width;
        layout.size = {m.width, m.ascent + m.descent};
    }
    // Zero while the text fits. At k = 1, a 400 wide text in a 300 wide box shifts by -104,
    // leaving 4 units free at the right. A placeholder is not shifted and shows its start.
    float shift = empty ? 0.0f : std::min(0.0f, box.width - layout.size.x - 4 * k);
    Vec2 origin{box.x + shift, box.y};
    const Color color = empty ? def_.placeholderColor : def_.textColor;
    DrawText(ctx, layout, TextStyle{.weight = def_.style, .color = color}, origin, color.a, &box);

    // On for the first half of each 1.06 period of the context's clock; starting an edit does not
    // restart the blink.
    bool caretOn = std::fmod(ctx.time, 1.06) < 0.53;
    if (editing_ && caretOn) {
        // In an empty field the caret stands at the start, over the placeholder, not after it.
        float x = empty ? box.x : origin.x + layout.size.x + 2 * k;
        float h = m.ascent + m.descent;
        mesh.FillRoundedRect({x, r.Center().y - h * 0.5f, 3 * k, h}, 1.5f * k,
                             Paint{.color = def_.focusColor});
    }
}

}  // namespace arena::ui
