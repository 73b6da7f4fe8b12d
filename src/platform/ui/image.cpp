/*
 * Draws a rounded rectangle or its outline band, textured or plain, with an optional soft shadow
 * and a partial fill cut out by half-planes. Fill first shrinks the rectangle to the sprite's
 * aspect, then emits the shadow, then the body through one local lambda that takes the clip
 * planes. A bar needs one plane; a radial gauge needs two, and a second draw once its wedge passes
 * half a turn. The constructor and SetFillAmount both clamp the amount, so drawing can rely on
 * 0..1.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <vector>

#include "platform/ui/mesh_builder.h"

namespace arena::ui {

namespace {

// Direction of the clockwise angle `a` (radians) from screen up.
Vec2 FromUp(float a) {
    return {Sin(a), -Cos(a)};
}

// Half-plane keeping the points clockwise after direction d (within half a turn) around c.
HalfPlane After(Vec2 c, Vec2 d) {
    // The kept side is Dot(n, p) <= offset. For d = up, (0, -1), n is (-1, 0), which keeps x >=
    // c.x, the right half.
    Vec2 n{d.y, -d.x};
    return {n, Dot(n, c)};
}
// Half-plane keeping the points clockwise before direction d around c.
HalfPlane Before(Vec2 c, Vec2 d) {
    Vec2 n{-d.y, d.x};
    return {n, Dot(n, c)};
}

}  // namespace

Image::Image(const ImageDef& def) : Graphic(def.color), def_(def) {
    // The initialiser copied the raw amount, so it is replaced by the clamped one.
    def_.fillAmount = ClampFill(def.fillAmount);
}

void Image::Fill(DrawContext& ctx, const Rect& screenRect) {
    Rect r = screenRect;
    if (def_.preserveAspect && def_.sprite.image && def_.sprite.image->height > 0 && r.height > 0) {
        // Measured on the part of the image that uv selects: a 200x100 image with uv 0.5 wide and
        // 1 high has aspect 1.
        float aspect = static_cast<float>(def_.sprite.image->width) * def_.sprite.uv.width /
                       (static_cast<float>(def_.sprite.image->height) * def_.sprite.uv.height);
        Vec2 c = r.Center();
        if (r.width / r.height > aspect) {
            r.width = r.height * aspect;
        } else {
            r.height = r.width / aspect;
        }
        r.x = c.x - r.width * 0.5f;
        r.y = c.y - r.height * 0.5f;
    }
    float k = ctx.pixelsPerUnit;
    float radius = def_.cornerRadius * k;
    MeshBuilder& mesh = ctx.mesh;

    // A partial fill method casts no shadow, even at amount 1.
    if (def_.shadowColor.a > 0 && def_.fill == FillMethod::None) {
        Rect s{r.x + def_.shadowOffset.x * k, r.y + def_.shadowOffset.y * k, r.width, r.height};
        mesh.FillRoundedRect(s, radius, Paint{.color = def_.shadowColor},
                             std::max(1.0f, def_.shadowBlur * k));
    }

    Paint paint{.color = GetColor(),
                .texture = def_.sprite.IsEmpty() ? 0 : ctx.textures.Resolve(def_.sprite),
                .uvSource = r,
                .uv = def_.sprite.uv};
    // The span points at the caller's planes, which must live until the call returns.
    auto draw = [&](std::span<const HalfPlane> clip) {
        paint.clip = clip;
        if (def_.outlineWidth > 0) {
            mesh.StrokeRoundedRect(r, radius, def_.outlineWidth * k, paint);
        } else {
            mesh.FillRoundedRect(r, radius, paint);
        }
    };

    float f = def_.fillAmount;
    // Tested before the zero check, so an image without a fill method is drawn whatever its
    // amount.
    if (def_.fill == FillMethod::None || f >= 1.0f) {
        draw({});
        return;
    }
    if (f <= 0.0f) {
        return;
    }
    bool start = def_.fillOrigin == FillOrigin::Start;
    switch (def_.fill) {
        case FillMethod::Horizontal: {
            // With x = 100, width = 200 and f = 0.25, Start keeps x <= 150 and End keeps x >= 250.
            HalfPlane cut = start ? HalfPlane{{1, 0}, r.x + r.width * f}
                                  : HalfPlane{{-1, 0}, -(r.x + r.width * (1 - f))};
            draw({&cut, 1});
            return;
        }
        case FillMethod::Vertical: {
            // Start fills from the bottom (y grows downwards).
            HalfPlane cut = start ? HalfPlane{{0, -1}, -(r.y + r.height * (1 - f))}
                                  : HalfPlane{{0, 1}, r.y + r.height * f};
            draw({&cut, 1});
            return;
        }
        case FillMethod::Radial: {
            // Clockwise from the top; End runs anticlockwise, as the mirror image.
            Vec2 c = r.Center();
            float sweep = f * 2 * kPi;
            auto dir = [&](float a) {
                Vec2 d = FromUp(a);
                return start ? d : Vec2{-d.x, d.y};
            };
            // Mirroring the directions also swaps their clockwise and anticlockwise sides, so the
            // two helpers trade places for End.
            auto after = [&](Vec2 d) { return start ? After(c, d) : Before(c, d); };
            auto before = [&](Vec2 d) { return start ? Before(c, d) : After(c, d); };
            // Two half-planes can bound at most half a turn. For f = 0.75 the first draw covers 0
            // to 180 degrees and the second 180 to 270, without overlap.
            if (sweep <= kPi) {
                HalfPlane cuts[2] = {after(dir(0)), before(dir(sweep))};
                draw(cuts);
            } else {
                HalfPlane half[1] = {after(dir(0))};
                draw(half);
                HalfPlane rest[2] = {after(dir(kPi)), before(dir(sweep))};
                draw(rest);
            }
            return;
        }
        case FillMethod::None:
            break;
    }
}

}  // namespace arena::ui
