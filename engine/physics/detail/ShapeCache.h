// Bullet shapes shared by every collider of the same scaled size, counted by the records that hold them.
#pragma once

#include <memory>
#include <unordered_map>

#include "engine/physics/detail/ShapeKey.h"

class btCollisionShape;

namespace engine::physics::detail {

class ShapeCache {
  public:
    ShapeCache();
    ~ShapeCache();
    ShapeCache(const ShapeCache&) = delete;
    ShapeCache& operator=(const ShapeCache&) = delete;

    // The shape for `k`, made on first use; each call holds it once more.
    btCollisionShape* acquire(const ShapeKey& k);
    // Lets go of one hold; the last one frees the shape.
    void release(btCollisionShape* s);
    void clear();

  private:
    struct Entry {
        std::unique_ptr<btCollisionShape> shape;
        int refs = 0;
        ShapeKey key;
    };
    std::unordered_map<ShapeKey, Entry, ShapeKeyHash> shapes_;
};

}  // namespace engine::physics::detail
