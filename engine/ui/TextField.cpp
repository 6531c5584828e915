/*
 * Edits a UTF-8 string from keyboard input while focused and mirrors it into a Text label. The
 * label is output only: each refresh overwrites its text and colour with the typed text, the text
 * plus caret, or the placeholder.
 */
#include "engine/ui/TextField.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"

namespace engine::ui {

TUMBRELIX_DESCRIBE(TextField) {
    t.field("text", &TextField::text);
    t.field("placeholder", &TextField::placeholder);
    t.field("characterLimit", &TextField::characterLimit);
    t.field("textComponent", &TextField::textComponent);
    t.field("placeholderColour", &TextField::placeholderColour);
    t.field("onSubmit", &TextField::onSubmit);
    t.method("Focus", &TextField::Focus);
    t.method("Unfocus", &TextField::Unfocus);
}

namespace {
bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}
}  // namespace

// Strips continuation bytes and then the lead byte, so a three-byte character goes in one step.
void eraseLastCharacter(std::string& s) {
    while (!s.empty() && continuation(static_cast<unsigned char>(s.back()))) s.pop_back();
    if (!s.empty()) s.pop_back();
}

std::string limitCharacters(const std::string& s, int limit) {
    if (limit <= 0) return s;
    int count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (continuation(static_cast<unsigned char>(s[i]))) continue;
        // Cuts only where a new character starts: "a€b" with limit 2 stops at byte 4, keeping the
        // euro sign whole. A limit of zero or less means none.
        if (count == limit) return s.substr(0, i);
        ++count;
    }
    return s;
}

// An explicit reference wins, then this object's own Text, then the first one on a direct child.
Text* TextField::label() const {
    if (auto* t = textComponent.get()) return t;
    if (auto* t = gameObject().getComponent<Text>()) return t;
    for (auto* child : gameObject().children())
        if (auto* t = child->getComponent<Text>()) return t;
    return nullptr;
}

void TextField::start() {
    // Typed text is shown as typed: "<b>" is three characters, not markup.
    if (Text* l = label()) {
        l->richText = false;
        labelColour_ = l->colour;
        haveColour_ = true;
    }
    refresh();
}

void TextField::Focus() {
    focused_ = true;
    refresh();
}

void TextField::Unfocus() {
    focused_ = false;
    refresh();
}

void TextField::onDisable() {
    focused_ = false;
}

void TextField::update() {
    if (focused_) {
        auto& in = input::current();
        // Control characters never enter the field (a pasted line break, a tab).
        for (char c : in.textTyped())
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) text += c;
        // Trimming comes before Backspace, so in a full field the key still removes a character
        // that was kept.
        text = limitCharacters(text, characterLimit);
        if (in.buttonDown("Backspace")) eraseLastCharacter(text);
        if (in.buttonDown("Escape")) focused_ = false;
        if (in.buttonDown("Return") || in.buttonDown("Keypad Enter")) {
            // Focus is dropped before the callback, so a handler that calls Focus() keeps the
            // field active.
            focused_ = false;
            onSubmit.invoke();
        }
    }
    refresh();
}

void TextField::refresh() {
    Text* l = label();
    if (!l) return;
    // Saved before the first recolouring, as the placeholder colour would otherwise be remembered
    // as the label's own.
    if (!haveColour_) {
        labelColour_ = l->colour;
        haveColour_ = true;
    }
    const bool showPlaceholder = text.empty() && !focused_;
    l->text = showPlaceholder ? placeholder : focused_ ? text + kCaret : text;
    l->colour = showPlaceholder ? placeholderColour : labelColour_;
}

}  // namespace engine::ui
