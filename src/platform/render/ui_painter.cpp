/*
 * Keeps a CPU-side record of each UI texture and mirrors it onto a GPU device that may come and
 * go. Uploads go straight to the device when there is one; otherwise the pixels wait in the record
 * until AttachDevice creates the GPU textures from them. Draw checks a list against these records
 * before passing it on with the handle-indexed tables.
 */
#include "platform/render/ui_painter.h"

#include "platform/base/assert.h"
#include "platform/render/gl_device.h"

namespace arena::render {

namespace {
// Widens before multiplying so the product is not computed in int: 64 x 32 gives 8192 bytes as
// Rgba8, 2048 otherwise.
size_t BytesOf(int width, int height, ui::TextureFormat format) {
    return static_cast<size_t>(width) * static_cast<size_t>(height) *
           (format == ui::TextureFormat::Rgba8 ? 4u : 1u);
}
}  // namespace

// Handles start at 1, as 0 means the white texture: handle 1 is textures_[0] but glTextures_[1]
// and alphaFlags_[1].
void UiPainter::Check(ui::TextureHandle t) const {
    ARENA_ASSERT(t >= 1 && t <= textures_.size(), "Painter: unknown texture handle");
}

ui::TextureHandle UiPainter::CreateTexture(int width, int height, ui::TextureFormat format,
                                           const uint8_t* pixels) {
    ARENA_ASSERT(width > 0 && height > 0, "Painter: a texture needs a positive size");
    ++uploads_;
    Texture t{width, height, format, {}};
    if (device_ == nullptr) {
        t.pending.assign(pixels, pixels + BytesOf(width, height, format));
    }
    textures_.push_back(std::move(t));
    // Slot 0 must exist before the first push, or every handle would index one place too low.
    if (glTextures_.empty()) {
        glTextures_.push_back(0);
        alphaFlags_.push_back(0);
    }
    glTextures_.push_back(device_ != nullptr ? device_->CreateTexture(width, height, format, pixels)
                                             : 0);
    alphaFlags_.push_back(format == ui::TextureFormat::Alpha8 ? 1 : 0);
    return static_cast<ui::TextureHandle>(textures_.size());
}

void UiPainter::UpdateTexture(ui::TextureHandle texture, int width, int height,
                              ui::TextureFormat format, const uint8_t* pixels) {
    Check(texture);
    ARENA_ASSERT(width > 0 && height > 0, "Painter: a texture needs a positive size");
    ++uploads_;
    Texture& t = textures_[texture - 1];
    t.width = width;
    t.height = height;
    t.format = format;
    alphaFlags_[texture] = format == ui::TextureFormat::Alpha8 ? 1 : 0;
    if (device_ == nullptr) {
        // Replaces pixels still waiting, so only the latest headless upload reaches the next
        // device.
        t.pending.assign(pixels, pixels + BytesOf(width, height, format));
    } else {
        device_->UpdateTexture(glTextures_[texture], width, height, format, pixels);
    }
}

void UiPainter::Draw(const ui::DrawList& list, int screenWidth, int screenHeight) {
    // The whole list is checked before anything is counted or drawn. A command with firstIndex 6
    // and indexCount 6 needs at least 12 indices.
    for (const ui::DrawCommand& c : list.commands) {
        ARENA_ASSERT(c.texture == 0 || c.texture <= textures_.size(),
                     "Painter: a draw command names an unknown texture");
        ARENA_ASSERT(static_cast<size_t>(c.firstIndex) + c.indexCount <= list.indices.size(),
                     "Painter: a draw command reaches past the index list");
    }
    // Counted without a device too, so headless runs report the same numbers.
    commands_ += static_cast<int>(list.commands.size());
    if (device_ != nullptr && !list.commands.empty()) {
        if (glTextures_.empty()) {
            glTextures_.push_back(0);
            alphaFlags_.push_back(0);
        }
        device_->DrawUi(list, screenWidth, screenHeight, glTextures_, alphaFlags_);
    }
}

int UiPainter::TextureWidth(ui::TextureHandle t) const {
    Check(t);
    return textures_[t - 1].width;
}

int UiPainter::TextureHeight(ui::TextureHandle t) const {
    Check(t);
    return textures_[t - 1].height;
}

int UiPainter::TakeCommandCount() {
    int n = commands_;
    commands_ = 0;
    return n;
}

void UiPainter::AttachDevice(GlDevice* device) {
    device_ = device;
    // Overwrites names left from an earlier device; alphaFlags_ stays valid because it depends on
    // format alone.
    for (size_t i = 0; i < textures_.size(); ++i) {
        Texture& t = textures_[i];
        // A texture uploaded before the last device went has no pixels here: it starts clear.
        glTextures_[i + 1] = device_->CreateTexture(t.width, t.height, t.format,
                                                    t.pending.empty() ? nullptr : t.pending.data());
        t.pending.clear();
        // clear() keeps the capacity, so this asks for the memory back.
        t.pending.shrink_to_fit();
    }
}

}  // namespace arena::render
