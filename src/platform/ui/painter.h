#pragma once

// The seam between the UI toolkit and the renderer: the toolkit fills a draw list of textured
// triangles in screen pixels each frame; a painter (the renderer's) draws it over the scene.

#include <cstdint>
#include <vector>

namespace arena::ui {

// 0 names the painter's built-in 1x1 white texture.
using TextureHandle = uint32_t;

struct UiVertex {
    float x = 0, y = 0;  // pixels, origin top-left, y down
    float u = 0, v = 0;
    uint32_t rgba = 0xffffffffu;  // bytes r, g, b, a from low to high
};

struct DrawCommand {
    TextureHandle texture = 0;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

struct DrawList {
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<DrawCommand> commands;

    void Clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
    }
};

enum class TextureFormat { Rgba8, Alpha8 };

class Painter {
public:
    virtual ~Painter() = default;
    // Uploads pixels (rows top to bottom); Alpha8 textures sample as white with that alpha.
    virtual TextureHandle CreateTexture(int width, int height, TextureFormat format,
                                        const uint8_t* pixels) = 0;
    virtual void UpdateTexture(TextureHandle texture, int width, int height, TextureFormat format,
                               const uint8_t* pixels) = 0;
    // Draws the list over what is on screen, alpha blended, in command order.
    virtual void Draw(const DrawList& list, int screenWidth, int screenHeight) = 0;
    // Changes each time the painter's textures lost their pixels (a GPU context lost and given
    // back): every handle stays valid with its size, and its owner uploads the pixels again
    // (UpdateTexture) before drawing with it.
    virtual uint64_t ContentsGeneration() const { return 0; }
};

}  // namespace arena::ui
