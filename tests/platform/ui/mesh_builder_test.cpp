// The UI mesh builder keeps scratch work from one shape to the next (the outline of the last
// rounded rectangle, for the stroke that follows its fill); whatever came before, a shape must
// come out exactly as it does from a builder that draws nothing else.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/ui/mesh_builder.h"

namespace arena::ui {
namespace {

using Shape = std::function<void(MeshBuilder&)>;

bool SameVertices(const std::vector<UiVertex>& a, const std::vector<UiVertex>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(UiVertex)) == 0);
}

// The draw list of `shapes` drawn in turn by one builder, and the same list put together from
// each shape drawn by a builder of its own.
void ExpectSameAsAlone(const char* name, const std::vector<Shape>& shapes) {
    DrawList together;
    MeshBuilder builder(together);
    for (const Shape& shape : shapes) {
        shape(builder);
    }
    DrawList alone;
    for (const Shape& shape : shapes) {
        DrawList one;
        MeshBuilder fresh(one);
        shape(fresh);
        const auto base = static_cast<uint32_t>(alone.vertices.size());
        alone.vertices.insert(alone.vertices.end(), one.vertices.begin(), one.vertices.end());
        for (uint32_t i : one.indices) {
            alone.indices.push_back(base + i);
        }
    }
    EXPECT_TRUE(SameVertices(together.vertices, alone.vertices)) << name;
    EXPECT_EQ(together.indices, alone.indices) << name;
}

Shape Fill(Rect r, float radius, float feather = 1) {
    return [=](MeshBuilder& m) { m.FillRoundedRect(r, radius, Paint{}, feather); };
}
Shape Stroke(Rect r, float radius, float width) {
    return [=](MeshBuilder& m) { m.StrokeRoundedRect(r, radius, width, Paint{}); };
}
Shape Triangle(Vec2 at) {
    return [=](MeshBuilder& m) {
        const Vec2 p[3] = {at, at + Vec2{40, 10}, at + Vec2{5, 30}};
        m.FillConvex(p, Paint{});
    };
}

TEST(UiMeshBuilderTest, AShapeComesOutTheSameWhateverWasDrawnBeforeIt) {
    const Rect disc{500.25f, 811.5f, 64, 64};
    const Rect bigger{500.25f, 811.5f, 80, 80};
    const Shape invisible = [=](MeshBuilder& m) {
        m.FillRoundedRect(bigger, 40, Paint{.color = Color::Clear()});
    };
    const std::vector<std::pair<const char*, std::vector<Shape>>> cases = {
        {"a disc's fill, then its rim", {Fill(disc, 32), Stroke(disc, 32, 3.5f)}},
        {"a rim, then a disc that grew", {Stroke(disc, 32, 3.5f), Stroke(bigger, 40, 3.5f)}},
        {"a disc that moved", {Fill(disc, 32), Stroke({520, 811.5f, 64, 64}, 32, 3.5f)}},
        {"a bar that grew, same corners",
         {Fill({10, 10, 100, 40}, 10), Stroke({10, 10, 120, 40}, 10, 2)}},
        {"same rectangle, other radius", {Fill(disc, 32), Fill(disc, 8), Stroke(disc, 32, 2)}},
        {"a convex shape between two of the same rectangle",
         {Fill(disc, 32), Triangle({510, 820}), Stroke(disc, 32, 3.5f)}},
        {"a shape that draws nothing between", {Fill(disc, 32), invisible, Stroke(bigger, 40, 2)}},
        {"a degenerate stroke, then the fill", {Stroke(disc, 32, 0), Fill(disc, 32, 8)}},
        {"square corners", {Fill({0, 0, 30, 20}, 0), Stroke({0, 0, 30, 20}, 0.2f, 4)}},
    };
    for (const auto& [name, shapes] : cases) {
        ExpectSameAsAlone(name, shapes);
    }
}

}  // namespace
}  // namespace arena::ui
