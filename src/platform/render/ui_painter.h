#pragma once

// The renderer's implementation of the UI painter: RGBA8 and Alpha8 textures, and draw lists
// in screen pixels blended over the scene. Reached through Renderer::Painter(). While the
// renderer is headless (or its GPU context is lost) it keeps the uploaded pixels and hands them
// to the GPU at InitGpu (or RestoreGpu).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/painter.h"

namespace arena::render {

class GlDevice;

class UiPainter final : public ui::Painter {
public:
    UiPainter() = default;

    ui::TextureHandle CreateTexture(int width, int height, ui::TextureFormat format,
                                    const uint8_t* pixels) override;
    void UpdateTexture(ui::TextureHandle texture, int width, int height, ui::TextureFormat format,
                       const uint8_t* pixels) override;
    void Draw(const ui::DrawList& list, int screenWidth, int screenHeight) override;
    uint64_t ContentsGeneration() const override { return generation_; }

    // Number of textures made (the built-in white one not counted).
    size_t TextureCount() const { return textures_.size(); }
    int TextureWidth(ui::TextureHandle t) const;
    int TextureHeight(ui::TextureHandle t) const;
    // Draw commands seen since the last call.
    int TakeCommandCount();
    // Textures made or given new pixels, ever.
    uint64_t Uploads() const { return uploads_; }

    // Makes a GPU texture for every handle on the device (with the pixels of uploads made
    // while there was none) and draws with it from now on.
    void AttachDevice(GlDevice* device);
    // The device is gone with its textures: uploads are kept until the next AttachDevice.
    void DetachDevice() { device_ = nullptr; }
    // Textures without pixels of their own since the last AttachDevice: the next
    // ContentsGeneration tells their owners.
    void MarkContentsLost() { ++generation_; }

private:
    struct Texture {
        int width = 0, height = 0;
        ui::TextureFormat format = ui::TextureFormat::Rgba8;
        std::vector<uint8_t> pending;  // pixels kept while headless
    };
    void Check(ui::TextureHandle t) const;

    GlDevice* device_ = nullptr;
    std::vector<Texture> textures_;
    std::vector<uint32_t> glTextures_;  // 0: the device's white texture, then one per handle
    std::vector<uint8_t> alphaFlags_;   // parallel to glTextures_
    int commands_ = 0;
    uint64_t uploads_ = 0;
    uint64_t generation_ = 0;
};

}  // namespace arena::render
