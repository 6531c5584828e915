/*
 * Implements the scene tree: poses, parent links, activation, tags, component lookup and message
 * delivery. A transform stores only values local to its parent, and world values are recomputed by
 * walking up the parents on each call, so moving a parent needs no update of its children. The
 * world keeps the list of roots, the tag index and the refresh of active states, and the methods
 * here keep those in step with each object's own fields. While an object is being built, changes
 * are recorded but activation and attachment notices are held back.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"

namespace engine {

// ---- Transform ----------------------------------------------------------------------------

Mat4 Transform::localMatrix() const {
    // A point is scaled first, then rotated, then moved: with scale 2 and position (5,0,0), the
    // local point (1,0,0) lands on (7,0,0) if there is no rotation.
    Mat4 m = glm::translate(Mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

Mat4 Transform::localToWorld() const {
    Mat4 m = localMatrix();
    // Each ancestor multiplies from the left, so the root's matrix is applied last.
    for (GameObject* p = owner_->parent_; p; p = p->parent_) m = p->transform_.localMatrix() * m;
    return m;
}

Mat4 Transform::worldToLocal() const {
    // Needs a nonzero scale on every axis up the chain, since a flattened axis has no inverse.
    return glm::inverse(localToWorld());
}

Transform* Transform::parent() const {
    return owner_->parent_ ? &owner_->parent_->transform_ : nullptr;
}

Vec3 Transform::position() const {
    if (!owner_->parent_) return localPosition_;
    // The parent's scale and rotation act on the offset: under an unrotated root at x = 10 with
    // scale 2, local x = 3 gives world x = 16.
    return Vec3(owner_->parent_->transform_.localToWorld() * Vec4(localPosition_, 1.f));
}

Quat Transform::rotation() const {
    Quat q = localRotation_;
    for (GameObject* p = owner_->parent_; p; p = p->parent_) q = p->transform_.localRotation_ * q;
    return glm::normalize(q);
}

Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (GameObject* p = owner_->parent_; p; p = p->parent_) s *= p->transform_.localScale_;
    return s;
}

void Transform::setPosition(const Vec3& p) {
    if (!owner_->parent_) {
        localPosition_ = p;
        return;
    }
    localPosition_ = Vec3(owner_->parent_->transform_.worldToLocal() * Vec4(p, 1.f));
}

void Transform::setRotation(const Quat& q) {
    if (!owner_->parent_) {
        localRotation_ = glm::normalize(q);
        return;
    }
    // Cancels the parent's world rotation, so that parent times local gives q again.
    localRotation_ = glm::normalize(glm::inverse(owner_->parent_->transform_.rotation()) * q);
}

void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
    setPosition(p);
    setRotation(q);
}

Vec3 Transform::forward() const {
    return rotation() * Vec3(0.f, 0.f, -1.f);
}
Vec3 Transform::right() const {
    return rotation() * Vec3(1.f, 0.f, 0.f);
}
Vec3 Transform::up() const {
    return rotation() * Vec3(0.f, 1.f, 0.f);
}

void Transform::rotate(const Vec3& eulerDeg, Space space) {
    Quat q = eulerDegrees(eulerDeg);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self)
        localRotation_ = glm::normalize(localRotation_ * q);
    else
        setRotation(q * rotation());
}

void Transform::rotate(const Vec3& axis, float degrees, Space space) {
    if (glm::length(axis) == 0.f) return;
    Quat q = angleAxis(degrees, axis);
    if (space == Space::Self)
        localRotation_ = glm::normalize(localRotation_ * q);
    else
        setRotation(q * rotation());
}

void Transform::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    if (glm::length(axis) == 0.f) return;
    Quat q = angleAxis(degrees, axis);
    Vec3 pos = position();
    // Turns the offset from the point, then the object by the same rotation. About the origin and
    // +Y by 90 degrees, (1,0,0) moves to (0,0,-1).
    setPosition(point + q * (pos - point));
    setRotation(q * rotation());
}

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
    Vec3 dir = target - position();
    // A target at the object's own position gives no direction, so the rotation stays.
    if (glm::length(dir) < 1e-6f) return;
    dir = glm::normalize(dir);
    Vec3 upv = worldUp;
    // An up vector almost parallel to the view direction cannot fix the roll, so another axis
    // stands in: looking straight up uses +Z, because dir.z is 0.
    if (std::abs(glm::dot(dir, glm::normalize(upv))) > 0.9999f)
        upv = std::abs(dir.z) < 0.9f ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
    // quatLookAt builds a rotation whose -Z points along dir.
    setRotation(glm::quatLookAt(dir, glm::normalize(upv)));
}

Vec3 Transform::transformPoint(const Vec3& p) const {
    return Vec3(localToWorld() * Vec4(p, 1.f));
}
Vec3 Transform::inverseTransformPoint(const Vec3& p) const {
    return Vec3(worldToLocal() * Vec4(p, 1.f));
}
Vec3 Transform::transformDirection(const Vec3& d) const {
    // Rotation only, so the length is kept and neither scale nor position counts.
    return rotation() * d;
}
Vec3 Transform::inverseTransformDirection(const Vec3& d) const {
    return glm::inverse(rotation()) * d;
}

void Transform::setParent(Transform* parent, bool keepWorld) {
    GameObject* np = parent ? parent->owner_ : nullptr;
    if (np == owner_->parent_) return;
    // The walk starts at the new parent itself, so self-parenting is refused too. A cycle would
    // keep the walks up the parents from ending.
    for (GameObject* a = np; a; a = a->parent_)
        if (a == owner_) {
            log::warn("cannot parent '{}' under its own descendant '{}'", owner_->name(), np->name());
            return;
        }
    // The world pose has to be read before relinking, because it is derived through the old
    // parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    World& w = owner_->world();
    if (owner_->parent_) {
        auto& sib = owner_->parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), owner_), sib.end());
    } else {
        auto& r = w.rootObjects_;
        r.erase(std::remove(r.begin(), r.end(), owner_), r.end());
    }
    owner_->parent_ = np;
    if (np)
        np->children_.push_back(owner_);
    else
        w.rootObjects_.push_back(owner_);
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
        Vec3 ps = np ? np->transform_.lossyScale() : Vec3(1.f);
        // Divides out the new parent's scale: world scale 2 under a parent of scale 4 becomes
        // local 0.5. Where the parent's scale is 0, the world value is stored undivided.
        localScale_ = Vec3(ps.x ? ws.x / ps.x : ws.x, ps.y ? ws.y / ps.y : ws.y, ps.z ? ws.z / ps.z : ws.z);
    }
    // The new parent may change whether this object is effectively active; a root counts as having
    // an active parent.
    if (!owner_->building_) w.refreshActive(*owner_, np ? np->activeInHierarchy_ : true);
}

size_t Transform::childCount() const {
    return owner_->children_.size();
}
Transform& Transform::child(size_t i) const {
    return owner_->children_.at(i)->transform_;
}

// Takes one name per step: "HUD/Score" finds HUD, then looks for Score among its children. The
// first match is final, so a second child called HUD is not tried. An empty path returns this
// transform.
Transform* Transform::find(std::string_view path) const {
    const GameObject* cur = owner_;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto* c : cur->children_)
            if (c->name() == part && !c->destroyPending_) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(&cur->transform_);
}

// ---- GameObject ---------------------------------------------------------------------------

GameObject::~GameObject() = default;

void GameObject::setTag(std::string tag) {
    if (tag.empty()) tag = "Untagged";
    if (tag == tag_) return;
    // The object leaves the index under its old tag and enters under the new one, so tag_ must
    // change between the two calls.
    bool indexed = tagSlot_ != SIZE_MAX;
    if (indexed) world_->unindexTag(*this);
    tag_ = std::move(tag);
    if (indexed) world_->indexTag(*this);
}

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    if (building_) return;
    // Saved and restored so that a nested setActive during the refresh leaves the outer call's
    // value in place.
    const GameObject* outer = world_->switchedOnByHand_;
    if (on) world_->switchedOnByHand_ = this;
    world_->refreshActive(*this, parent_ ? parent_->activeInHierarchy_ : true);
    world_->switchedOnByHand_ = outer;
}

void GameObject::dontDestroyOnLoad() {
    if (parent_) {
        log::warn("'{}' survives scene loads only as a root object; moving it to the root", name_);
        transform_.setParent(nullptr, true);
    }
    survives_ = true;
}

std::string GameObject::path() const {
    std::string p = name_;
    for (GameObject* a = parent_; a; a = a->parent_) p = a->name_ + "/" + p;
    return p;
}

Component& GameObject::attach(std::unique_ptr<Component> c) {
    Component& ref = *c;
    // The owner is set before the world sees the component. The reference stays valid because
    // moving the unique_ptr does not move the component.
    ref.object_ = this;
    components_.push_back(std::move(c));
    world_->registerComponent(ref);
    if (!building_) world_->componentAttached(ref);
    return ref;
}

Component* GameObject::getComponent(std::string_view typeName) const {
    for (auto& c : components_) {
        if (c->destroyed_) continue;
        // Climbs the base types, so asking for a base name finds a derived component.
        for (const TypeInfo* t = &c->typeInfo(); t; t = t->base)
            if (t->name == typeName) return c.get();
    }
    return nullptr;
}

int GameObject::sendMessage(std::string_view method, const Arg& arg) {
    int n = 0;
    // Inactive objects receive nothing; disabled components still do, as they would a direct call.
    if (!activeInHierarchy_) return 0;
    // Components may be added while a message is delivered; only those present now receive it.
    size_t count = components_.size();
    // Indexes rather than iterators, since an added component may reallocate the vector; the
    // second bound covers a list that shrinks during delivery.
    for (size_t i = 0; i < count && i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->destroyed_) continue;
        if (reflect::call(*c, method, arg)) ++n;
    }
    return n;
}

int GameObject::sendMessageUpwards(std::string_view method, const Arg& arg) {
    int n = 0;
    // An inactive ancestor adds 0 but does not stop the walk. The parent is read after delivery,
    // so reparenting by a receiver changes the route.
    for (GameObject* o = this; o; o = o->parent_) n += o->sendMessage(method, arg);
    return n;
}

int GameObject::broadcastMessage(std::string_view method, const Arg& arg) {
    // This object receives before its children are listed, so a child added by its own receivers
    // is included.
    int n = sendMessage(method, arg);
    std::vector<GameObject*> kids = children_;  // a receiver may reshape the tree
    for (auto* k : kids)
        if (world_->resolve(k->handle_) == k) n += k->broadcastMessage(method, arg);
    return n;
}

}  // namespace engine
