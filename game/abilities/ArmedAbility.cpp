/*
 * Keeps the armed record and its shot count in step. Both arm and the JSON reader end in restore,
 * the one place a record is stored, so a held record has at least one shot left and armed can test
 * the pointer alone.
 */
#include "game/abilities/ArmedAbility.h"

#include <utility>

namespace game {

void ArmedAbility::arm(const AbilityRef& record) {
    restore(record, record ? record->Uses : 0);
}

void ArmedAbility::restore(AbilityRef record, int shotsLeft) {
    if (!record || shotsLeft <= 0) {
        record_ = nullptr;
        shotsLeft_ = 0;
        return;
    }
    record_ = std::move(record);
    shotsLeft_ = shotsLeft;
}

AbilityRef ArmedAbility::takeShot() {
    if (!record_) return nullptr;
    // Copied first because the last shot clears record_: with one shot left, the caller still gets
    // the record and the next call returns null.
    AbilityRef used = record_;
    if (--shotsLeft_ <= 0) record_ = nullptr;
    return used;
}

}  // namespace game

namespace engine {

void Codec<game::ArmedAbility>::read(const Json& j, game::ArmedAbility& v, LoadContext& c) {
    game::AbilityRef record;
    if (j.is_null() || j.is_string()) {
        Codec<game::AbilityRef>::read(j, record, c);
        v.arm(record);
        return;
    }
    if (!j.is_object() || !j.contains("ability") || !j.contains("shotsLeft"))
        detail::failExpected(c, "null, an ability asset name or {\"ability\": name, \"shotsLeft\": n}", j);
    Codec<game::AbilityRef>::read(j["ability"], record, c);
    int left = 0;
    Codec<int>::read(j["shotsLeft"], left, c);
    v.restore(record, left);
}

Json Codec<game::ArmedAbility>::write(const game::ArmedAbility& v) {
    if (!v.armed()) return nullptr;
    return Json{{"ability", v.record()->assetName}, {"shotsLeft", v.shotsLeft()}};
}

}  // namespace engine
