// A one-line text entry: while it has the focus it takes the text typed on the keyboard (the
// input's typed text), Backspace takes off the last character, Return hands the text to onSubmit
// and Escape gives the focus up. It shows its text in a Text label with a caret at the end, or the
// placeholder while empty and unfocused. A Button on the same object usually calls Focus.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Text.h"

namespace engine::ui {

class TextField : public Component {
    TUMBRELIX_COMPONENT(TextField)
  public:
    std::string text;
    std::string placeholder;  // shown, dimmed, while the field is empty and has no focus
    int characterLimit = 24;  // characters (code points), not bytes; 0 for no limit
    Ref<Text> textComponent;  // unset: the Text on this object or its first child with one
    Vec4 placeholderColour{0.6f, 0.6f, 0.6f, 1.f};
    Event onSubmit;  // Return pressed while focused; `text` holds what was entered

    void Focus();
    void Unfocus();
    bool focused() const { return focused_; }

    void start() override;
    void update() override;
    void onDisable() override;

    // What the label shows: the text and a caret while focused.
    static constexpr const char* kCaret = "|";

  private:
    Text* label() const;
    void refresh();
    bool focused_ = false;
    Vec4 labelColour_{1.f};
    bool haveColour_ = false;
};

// Takes the last character (a whole UTF-8 sequence) off `s`.
void eraseLastCharacter(std::string& s);
// `s` cut to at most `limit` characters, never inside a UTF-8 sequence.
std::string limitCharacters(const std::string& s, int limit);

}  // namespace engine::ui
