// Grouping renderers into batches by what they draw with, and ordering their instances for a view.
#include "engine/render/Batching.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"

namespace engine::render {

namespace {
// What renderers must share to land in one batch. Pointers are compared, not contents, so two
// identical materials held as separate objects give two batches.
struct Key {
    const Mesh* mesh;
    const Material* material;
    const Texture* baseMap;
    const Texture* icon;
    bool castShadows;
    bool operator==(const Key&) const = default;
};
// Must draw on the same fields as Key's equality, or equal keys could hash apart and split a
// batch. The shadow flag takes the lowest bit.
struct KeyHash {
    size_t operator()(const Key& k) const {
        size_t h = std::hash<const void*>{}(k.mesh);
        for (const void* p : {static_cast<const void*>(k.material), static_cast<const void*>(k.baseMap),
                              static_cast<const void*>(k.icon)})
            h = h * 1000003u ^ std::hash<const void*>{}(p);
        return h * 2u + (k.castShadows ? 1u : 0u);
    }
};
}  // namespace

std::vector<Batch> buildBatches(const std::vector<const MeshRenderer*>& renderers) {
    std::vector<Batch> out;
    std::unordered_map<Key, size_t, KeyHash> index;
    for (const MeshRenderer* r : renderers) {
        if (!r || !r->mesh || !r->isActiveAndEnabled()) continue;
        Surface s = r->surface();
        MaterialRef mat = r->sharedMaterial();
        Key key{r->mesh.get(), mat.get(), s.baseMap.get(), s.icon.get(), r->castShadows};
        // Maps the key to a position in out, not to a pointer, because out may reallocate as it
        // grows. With two batches present, a new key gets 2, the slot that push_back fills below.
        auto [it, added] = index.try_emplace(key, out.size());
        if (added) {
            Batch b;
            b.mesh = r->mesh;
            b.material = mat;
            b.baseMap = s.baseMap;
            b.icon = s.icon;
            b.transparent = s.transparent;
            b.castShadows = r->castShadows;
            out.push_back(std::move(b));
        }
        InstanceData d;
        d.model = r->transform().localToWorld();
        d.colour = s.colour;
        d.emission = Vec4(Vec3(s.emission), s.smoothness);
        d.glow = Vec4(Vec3(s.glowColour), s.glowStrength);
        d.flags = Vec4(r->receiveShadows ? 1.f : 0.f, 0.f, 0.f, 0.f);
        out[it->second].instances.push_back(d);
    }
    return out;
}

std::vector<Batch> collectBatches(const World& world) {
    std::vector<const MeshRenderer*> mine;
    // This list spans every world, hence the filter. Removing a component moves the last one into
    // its slot, so batch order can change after a disable.
    const auto& all = EnabledList<MeshRenderer>::all();
    mine.reserve(all.size());
    for (const MeshRenderer* r : all)
        if (&r->world() == &world) mine.push_back(r);
    return buildBatches(mine);
}

void sortForView(std::vector<Batch>& batches, Vec3 eye) {
    std::vector<std::pair<float, uint32_t>> order;
    std::vector<InstanceData> sorted;
    for (auto& b : batches) {
        order.clear();
        for (uint32_t i = 0; i < b.instances.size(); ++i) {
            Vec3 d = Vec3(b.instances[i].model[3]) - eye;
            // Squared distance orders the same as distance and saves the root. Instances 2 and 5
            // units away get keys 4 and 25 when opaque, so the near one leads; when transparent
            // they get -4 and -25, so the far one leads. Equal keys fall back to the index.
            order.emplace_back(b.transparent ? -glm::dot(d, d) : glm::dot(d, d), i);
        }
        std::sort(order.begin(), order.end());
        sorted.clear();
        for (auto& [key, i] : order) sorted.push_back(b.instances[i]);
        // The swap leaves the old storage in sorted, to be reused for the next batch.
        b.instances.swap(sorted);
    }
}

}  // namespace engine::render
