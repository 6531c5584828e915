/*
 * Connects the in-game share panel to its world's share system for as long as the component is
 * enabled. A share calls the listener, which keeps the message for the copy button, fills in the
 * widgets and opens the view; the copy and folder buttons call back into the same system. Each
 * widget reference may be unset and is checked before use.
 */
#include "platform/share/SharePanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "platform/share/ShareSheet.h"

namespace platform {

TUMBRELIX_DESCRIBE(SharePanel) {
    t.field("view", &SharePanel::view);
    t.field("picture", &SharePanel::picture);
    t.field("messageText", &SharePanel::messageText);
    t.field("copiedNote", &SharePanel::copiedNote);
    t.field("noPictureNote", &SharePanel::noPictureNote);
    t.field("folderButton", &SharePanel::folderButton);
    t.method("CopyMessage", &SharePanel::CopyMessage);
    t.method("OpenFolder", &SharePanel::OpenFolder);
    t.method("Close", &SharePanel::Close);
}

void SharePanel::onEnable() {
    if (folderButton && !ShareSheet::canOpenFolder()) folderButton->setActive(false);
    // The listener captures this component, so onDisable has to remove it.
    listener_ = ShareSheet::of(world()).addPanelListener([this](const ShareSheet::Shared& s) {
        message_ = s.message;
        if (messageText) messageText->text = s.message;
        if (picture) {
            picture->sprite = s.captured ? s.textureName : "";
            picture->gameObject().setActive(s.captured);
        }
        if (noPictureNote) noPictureNote->setActive(!s.captured);
        // A note left from copying an earlier message would be wrong for the new one.
        if (copiedNote) copiedNote->setActive(false);
        if (view) view->show();
    });
}

void SharePanel::onDisable() {
    // Looks the system up directly, because of() would add one to a world that has none.
    if (auto* s = world().system<ShareSheet>()) s->removePanelListener(listener_);
    listener_ = 0;
}

void SharePanel::CopyMessage() {
    const bool ok = ShareSheet::of(world()).copyToClipboard(message_);
    if (copiedNote) copiedNote->setActive(ok);
}

void SharePanel::OpenFolder() {
    ShareSheet::of(world()).openFolder();
}

void SharePanel::Close() {
    if (view) view->hide();
}

}  // namespace platform
