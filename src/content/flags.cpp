/*
 * Draws small national flags as pixels, with a paint function for each flag that answers which
 * colour lies at a given point. MakeFlag walks the pixels of the wanted size, asks the paint
 * function at sixteen points inside each one and stores the average as four bytes. The paint
 * functions keep no state and sit in one constant table. A flag's index in that table fixes its
 * picture, its display name and its "FlagNN" name together, so reordering the table changes what
 * an already stored name shows.
 */
#include "content/flags.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "platform/base/assert.h"
#include "platform/render/color.h"

namespace arena::content {

namespace {

using render::Color;

// A flag is a colour at (u, v) in [0,1]², u to the right (away from the pole), v downwards;
// `aspect` is width / height, for round discs and even crosses.
using Paint = Color (*)(float u, float v, float aspect);

constexpr Color kWhite = Color::Hex(0xffffff);
constexpr Color kBlue = Color::Hex(0x0055a4);

Color Vertical3(float u, Color a, Color b, Color c) {
    return u < 1.0f / 3 ? a : (u < 2.0f / 3 ? b : c);
}
Color Horizontal3(float v, Color a, Color b, Color c) {
    return v < 1.0f / 3 ? a : (v < 2.0f / 3 ? b : c);
}

// Nordic cross: vertical bar centred at `cx` (fraction of width), both bars `w` of the height.
bool InCross(float u, float v, float aspect, float cx, float w) {
    // Scaling by the aspect measures x in flag heights, the unit v already has, so both bars come
    // out equally thick. At 96 by 64 a bar of w = 0.2 covers 0.2 of the height but 0.2 / 1.5 =
    // 0.133 of the width.
    float x = u * aspect;
    return std::fabs(x - cx * aspect) < w * 0.5f || std::fabs(v - 0.5f) < w * 0.5f;
}

bool InDisc(float u, float v, float aspect, float cx, float r) {
    // The radius is in flag heights too: r = 0.3 is 30% of the height at any aspect. Comparing
    // squares saves the square root.
    float dx = (u - cx) * aspect, dy = v - 0.5f;
    return dx * dx + dy * dy < r * r;
}

struct FlagDef {
    const char* displayName;
    Paint paint;
};

// The position decides the asset name, so new flags belong at the end. The count is part of the
// type: raising it without adding an entry would leave a null paint function for MakeFlag to call.
const std::array<FlagDef, 16> kFlags = {{
    {"France",
     [](float u, float, float) { return Vertical3(u, kBlue, kWhite, Color::Hex(0xef4135)); }},
    {"Germany",
     [](float, float v, float) {
         return Horizontal3(v, Color::Hex(0x141414), Color::Hex(0xdd0000), Color::Hex(0xffce00));
     }},
    {"Italy",
     [](float u, float, float) {
         return Vertical3(u, Color::Hex(0x009246), kWhite, Color::Hex(0xce2b37));
     }},
    {"Japan", [](float u, float v,
                 float a) { return InDisc(u, v, a, 0.5f, 0.3f) ? Color::Hex(0xbc002d) : kWhite; }},
    {"Sweden",
     [](float u, float v, float a) {
         return InCross(u, v, a, 0.375f, 0.2f) ? Color::Hex(0xfecc02) : Color::Hex(0x006aa7);
     }},
    {"Norway",
     [](float u, float v, float a) {
         // The narrow blue cross lies inside the wide white one, so it has to be tested first; in
         // the other order no blue would be left.
         if (InCross(u, v, a, 0.36f, 0.125f))
             return Color::Hex(0x00205b);
         if (InCross(u, v, a, 0.36f, 0.25f))
             return kWhite;
         return Color::Hex(0xba0c2f);
     }},
    {"Denmark",
     [](float u, float v, float a) {
         return InCross(u, v, a, 0.36f, 0.14f) ? kWhite : Color::Hex(0xc8102e);
     }},
    {"Finland",
     [](float u, float v, float a) {
         return InCross(u, v, a, 0.36f, 0.27f) ? Color::Hex(0x002f6c) : kWhite;
     }},
    {"Switzerland",
     [](float u, float v, float a) {
         // Centred coordinates in flag heights. The arms end 0.31 from the middle, short of the
         // edge, which InCross can't draw because its bars run right across.
         float x = (u - 0.5f) * a, y = v - 0.5f;
         bool arm = (std::fabs(x) < 0.1f && std::fabs(y) < 0.31f) ||
                    (std::fabs(y) < 0.1f && std::fabs(x) < 0.31f);
         return arm ? kWhite : Color::Hex(0xda291c);
     }},
    {"Netherlands",
     [](float, float v, float) {
         return Horizontal3(v, Color::Hex(0xae1c28), kWhite, Color::Hex(0x21468b));
     }},
    {"Ireland",
     [](float u, float, float) {
         return Vertical3(u, Color::Hex(0x169b62), kWhite, Color::Hex(0xff883e));
     }},
    {"Ukraine",
     [](float, float v, float) { return v < 0.5f ? Color::Hex(0x0057b7) : Color::Hex(0xffd700); }},
    {"Bangladesh",
     [](float u, float v, float a) {
         return InDisc(u, v, a, 0.45f, 0.3f) ? Color::Hex(0xf42a41) : Color::Hex(0x006a4e);
     }},
    {"Poland", [](float, float v, float) { return v < 0.5f ? kWhite : Color::Hex(0xdc143c); }},
    {"Austria",
     [](float, float v, float) {
         return Horizontal3(v, Color::Hex(0xed2939), kWhite, Color::Hex(0xed2939));
     }},
    {"Greece",
     [](float u, float v, float a) {
         const Color blue = Color::Hex(0x0d5eaf);
         float stripe = 1.0f / 9.0f;
         // Dividing by the aspect turns flag heights into a fraction of the width: at 96 by 64
         // this is 5/9 / 1.5, about 0.37.
         float cantonW = 5.0f * stripe / a;  // the canton is five stripes square
         if (u < cantonW && v < 5.0f * stripe) {
             float x = u * a, half = stripe * 0.5f;
             bool cross =
                 std::fabs(x - 2.5f * stripe) < half || std::fabs(v - 2.5f * stripe) < half;
             return cross ? kWhite : blue;
         }
         // Bands run from 0 at the top to 8 at the bottom; the even ones are blue, so both outer
         // stripes are blue.
         int band = static_cast<int>(v / stripe);
         return band % 2 == 0 ? blue : kWhite;
     }},
}};

}  // namespace

int FlagCount() {
    return static_cast<int>(kFlags.size());
}

std::string FlagName(int index) {
    // Room for "Flag", the longest int with its sign and the closing zero. The index isn't checked
    // here, unlike in MakeFlag.
    char name[16];
    std::snprintf(name, sizeof name, "Flag%02d", index + 1);
    return name;
}

FlagImage MakeFlag(int index, int width, int height) {
    ARENA_ASSERT(index >= 0 && index < FlagCount(), "flag index out of range");
    ARENA_ASSERT(width > 0 && height > 0, "a flag needs a positive size");
    const FlagDef& def = kFlags[static_cast<size_t>(index)];
    FlagImage img;
    img.name = FlagName(index);
    img.displayName = def.displayName;
    img.width = width;
    img.height = height;
    // Widened before multiplying, so that a large size doesn't overflow int.
    img.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    constexpr int kSamples = 4;  // per axis
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float r = 0, g = 0, b = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at the centres of a 4 by 4 grid in the pixel, at offsets 0.125,
                    // 0.375, 0.625 and 0.875, so u and v stay strictly between 0 and 1.
                    float u = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples) /
                              static_cast<float>(width);
                    float v = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples) /
                              static_cast<float>(height);
                    Color c = def.paint(u, v, aspect);
                    r += c.r;
                    g += c.g;
                    b += c.b;
                }
            }
            // A pixel with 8 of its 16 samples on either side of an edge gets an even mix of both
            // colours.
            const float n = kSamples * kSamples;
            uint32_t packed = render::PackRgba8({r / n, g / n, b / n, 1.0f});
            uint8_t* p =
                img.rgba.data() +
                (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
            // Taking the bytes out by shifts keeps their order in memory the same whatever the
            // machine's byte order.
            p[0] = static_cast<uint8_t>(packed & 0xffu);
            p[1] = static_cast<uint8_t>((packed >> 8) & 0xffu);
            p[2] = static_cast<uint8_t>((packed >> 16) & 0xffu);
            p[3] = static_cast<uint8_t>(packed >> 24);
        }
    }
    return img;
}

std::vector<FlagImage> MakeFlags(int width, int height) {
    std::vector<FlagImage> out;
    out.reserve(kFlags.size());
    for (int i = 0; i < FlagCount(); ++i) {
        out.push_back(MakeFlag(i, width, height));
    }
    return out;
}

}  // namespace arena::content
