/*
 * Saves a picture of the window, remembers the result as the last share and hands it to the panels
 * registered with this world's system. The device and the folder program are process-wide, while
 * the last share and the panel listeners belong to one world. A missing device or a failed capture
 * does not stop a share: it goes on with the message alone.
 */
#include "platform/share/ShareSheet.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include "engine/app/Platform.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/storage/Stores.h"

extern char** environ;

namespace platform {

namespace {
// Borrowed, not owned: it must stay valid while attached. It is null until then, and each use
// checks for that.
engine::app::Platform* g_device = nullptr;
std::string& folderOpener() {
    static std::string program = "xdg-open";
    return program;
}
}  // namespace

void ShareSheet::attachDevice(engine::app::Platform* device) {
    g_device = device;
}

void ShareSheet::setFolderOpener(std::string program) {
    folderOpener() = std::move(program);
}

// Adds the system on first use; the private Key keeps other code from constructing one itself.
ShareSheet& ShareSheet::of(engine::World& world) {
    if (auto* s = world.system<ShareSheet>()) return *s;
    return world.addSystem<ShareSheet>(world, Key());
}

void ShareSheet::shareScreenshot(const std::string& fileName, const std::string& message,
                                 const std::string& subject) {
    Shared s;
    s.file = engine::storage::stores().dataDir() / (fileName + ".png");
    s.message = message;
    s.subject = subject;
    // This text stands when there is no device, since the screenshot call that could replace it is
    // then skipped.
    std::string error = "no window to capture";
    if (g_device && g_device->screenshot(s.file, error)) {
        s.captured = true;
        // A name of its own per picture: a texture already drawn under an old name keeps its pixels.
        s.textureName = "share:" + s.file.filename().string();
        engine::render::registerTexture(engine::render::Texture::fromFile(s.textureName, s.file));
        engine::log::info("share: picture saved to {}", s.file.string());
    } else {
        engine::log::warn("share: no picture ({}); sharing the message alone", error);
    }
    // Stored before the panels open, so openFolder already has a folder when a panel's button
    // calls it.
    last_ = s;
    if (panels_.empty()) {
        engine::log::warn("share: this scene has no share panel to show");
        return;
    }
    // Looping over a copy lets a panel add or remove listeners while it is being opened.
    auto panels = panels_;
    for (auto& [id, open] : panels) open(s);
}

bool ShareSheet::copyToClipboard(const std::string& text) {
    std::string error = "no clipboard on this device";
    if (g_device && g_device->setClipboardText(text, error)) {
        engine::log::info("share: the message is on the clipboard");
        return true;
    }
    engine::log::warn("share: cannot copy to the clipboard ({})", error);
    return false;
}

bool ShareSheet::canOpenFolder() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return true;
#endif
}

bool ShareSheet::openFolder() {
    if (!last_ || !canOpenFolder()) return false;
#ifdef __EMSCRIPTEN__
    return false;
#else
    // The path is filled in even when the capture failed, so the data folder can be opened then
    // too.
    const std::string folder = last_->file.parent_path().string();
    const std::string& program = folderOpener();
    // The folder is an argument of its own: a name with spaces or quotes is never read by a shell.
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp looks the program up in PATH and returns the error number itself, so rc and not
    // errno goes to strerror.
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        engine::log::warn("share: cannot run {} to open {}: {}", program, folder, std::strerror(rc));
        return false;
    }
    engine::log::info("share: opening {} with {}", folder, program);
    // Reaped on the side, so the frame does not wait for a file manager to start.
    std::thread([pid] {
        int status = 0;
        // Without this wait the ended child would stay behind as a zombie process while the game
        // runs.
        waitpid(pid, &status, 0);
    }).detach();
    return true;
#endif
}

// Ids start at 1, so a panel's 0 means not registered, and removing it erases nothing.
int ShareSheet::addPanelListener(std::function<void(const Shared&)> open) {
    panels_[nextId_] = std::move(open);
    return nextId_++;
}

void ShareSheet::removePanelListener(int id) {
    panels_.erase(id);
}

}  // namespace platform
