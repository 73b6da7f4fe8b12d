#pragma once

// A minimap: a panel that shows the arena from above, with a dot for every active
// MinimapMarker at its object's world position. World +x is right on the map, world +z up.

#include "platform/ui/element.h"

namespace arena::ui {

struct MinimapDef {
    Vec2 worldCenter{};          // world (x, z) at the map's centre
    Vec2 worldHalfSize{50, 50};  // world (x, z) half extents shown
    Color background = Color::Hex(0x0d1420, 0.55f);
    Color border = Color::Hex(0xffffff, 0.35f);
    float cornerRadius = 24;  // canvas units
    float markerSize = 16;    // dot diameter, canvas units
};

class Minimap : public Graphic {
public:
    explicit Minimap(const MinimapDef& def = {}) : Graphic(def.background), def_(def) {}

    void SetWorldArea(Vec2 center, Vec2 halfSize) {
        def_.worldCenter = center;
        def_.worldHalfSize = halfSize;
    }
    const MinimapDef& Def() const { return def_; }
    // The map point (fractions of the panel, (0, 0) top-left) of a world position.
    Vec2 MapPoint(Vec3 world) const;

protected:
    void Fill(DrawContext& ctx, const Rect& screenRect) override;

private:
    MinimapDef def_;
};

struct MinimapMarkerDef {
    Color color = Color::White();
    float scale = 1;     // times the map's marker size
    bool onTop = false;  // drawn after the others (the player)
};

class MinimapMarker : public Component {
public:
    explicit MinimapMarker(const MinimapMarkerDef& def = {}) : def_(def) {}

    Color GetColor() const { return def_.color; }
    void SetColor(Color color) { def_.color = color; }
    const MinimapMarkerDef& Def() const { return def_; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    MinimapMarkerDef def_;
};

}  // namespace arena::ui
