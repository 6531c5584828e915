// Keeps the label on its object showing the translation of a term, so a language switch shows at
// once. For the interface's fixed labels ("PLAY", "RETRY", ...).
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace platform {

class LocalizedText : public engine::Component {
    TUMBRELIX_COMPONENT(LocalizedText)
  public:
    std::string term;
    void start() override { refresh(); }
    void lateUpdate() override { refresh(); }
    void refresh();
};

}  // namespace platform
