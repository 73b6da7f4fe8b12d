/*
 * Folds scene names and object state into one running 64-bit hash, whose final state is the
 * result. A single hasher is passed by reference through the whole recursive walk, so the order of
 * scenes, roots, children and fields all counts. Floats go in by bit pattern with no tolerance, so
 * even a last-bit difference in a position feeds different bytes.
 */
#include "platform/core/world_hash.h"

#include <cstring>
#include <string_view>

#include "platform/core/engine.h"

namespace arena {
namespace {

// 64-bit FNV-1a over the bytes fed in.
class Fnv1a {
public:
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            hash_ = (hash_ ^ p[i]) * 1099511628211ULL;
        }
    }
    void Text(std::string_view s) {
        Bytes(s.data(), s.size());
        Bytes("", 1);  // separator, so "ab"+"c" differs from "a"+"bc"
    }
    void Float(float f) {
        // -0 and +0 place an object alike.
        uint32_t bits = 0;
        // Both zeros leave bits at 0; copied raw, -0 would give 0x80000000 and hash differently.
        // NaN compares unequal to zero, so its own bits go in.
        if (f != 0.0f) {
            std::memcpy(&bits, &f, sizeof bits);  // the browser's library has no bit_cast
        }
        Bytes(&bits, sizeof bits);
    }
    void Vec(Vec3 v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    uint64_t Value() const { return hash_; }

private:
    uint64_t hash_ = 14695981039346656037ULL;
};

void HashTree(Fnv1a& h, const GameObject& o) {
    const Transform& t = o.GetTransform();
    h.Text(o.Name());
    uint8_t active = o.ActiveSelf() ? 1 : 0;
    h.Bytes(&active, 1);
    h.Vec(t.Position());
    Quat r = t.Rotation();
    h.Float(r.x);
    h.Float(r.y);
    h.Float(r.z);
    h.Float(r.w);
    h.Vec(t.LossyScale());
    for (size_t i = 0; i < t.ChildCount(); ++i) {
        HashTree(h, t.Child(i).GetGameObject());
    }
}

}  // namespace

uint64_t WorldHash(const Engine& engine) {
    Fnv1a h;
    for (const Scene* scene : engine.LoadedScenes()) {
        h.Text(scene->Name());
        for (const auto& root : scene->Roots()) {
            HashTree(h, *root);
        }
    }
    return h.Value();
}

}  // namespace arena
