/*
 * Ends the playback when its button is clicked, and tells whether a screen point lies on that
 * button so that a caller can match raw presses against it.
 */
#include "game/stage/PlaybackSkip.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "game/stage/WatchAgain.h"

namespace game {

TUMBRELIX_DESCRIBE(PlaybackSkip) {
    t.method("Click", &PlaybackSkip::Click);
}

void PlaybackSkip::Click() {
    watchAgain::skip();
}

// The edges count as inside. An inactive button, or one without a RectTransform, covers nothing.
bool PlaybackSkip::covers(engine::Vec2 p) const {
    if (!gameObject().activeInHierarchy()) return false;
    auto* rect = gameObject().getComponent<engine::ui::RectTransform>();
    if (!rect) return false;
    const engine::ui::ScreenRect r = rect->screenRect();
    return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

}  // namespace game
