/*
 * Copies the current translation of a term into the text component on the same object, writing
 * only when the string differs because the refresh runs every frame.
 */
#include "platform/localization/LocalizedText.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "platform/localization/Localization.h"

namespace platform {

TUMBRELIX_DESCRIBE(LocalizedText) {
    t.field("term", &LocalizedText::term);
}

void LocalizedText::refresh() {
    auto* label = gameObject().getComponent<engine::ui::Text>();
    if (!label || term.empty()) return;
    std::string now = Localization::instance().translate(term);
    if (label->text != now) label->text = std::move(now);
}

}  // namespace platform
