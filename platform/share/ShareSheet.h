// The share layer. On the desktop the share sheet is a panel in the game (SharePanel): the picture,
// the message, a button that copies the message to the clipboard and one that opens the folder
// holding the picture. Nothing leaves the device unless the player presses one of them.
//
//   platform::ShareSheet::of(world).shareScreenshot("Name 2025-01-02 10.11.12", message, subject);
//
// The screenshot is what the window shows (the last frame drawn), stored as <name>.png in the data
// folder. A run without a window has no picture to take: the panel opens with the message only.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace engine::app {
class Platform;
}

namespace platform {

class ShareSheet : public engine::System {
    struct Key {
        explicit Key() = default;
    };

  public:
    struct Shared {
        std::filesystem::path file;  // where the picture is (or would have been) stored
        bool captured = false;
        std::string textureName;  // the picture as a texture, when captured
        std::string message;
        std::string subject;
    };

    // The device the screenshot and the clipboard come from (the console setup attaches the app's).
    static void attachDevice(engine::app::Platform* device);
    // The program that opens a folder; its one argument is the folder's path (never a shell).
    static void setFolderOpener(std::string program);

    static ShareSheet& of(engine::World& world);
    explicit ShareSheet(engine::World& /*world*/, Key) {}

    void shareScreenshot(const std::string& fileName, const std::string& message, const std::string& subject);
    const std::optional<Shared>& last() const { return last_; }

    // Each only on the player's press.
    bool copyToClipboard(const std::string& text);
    bool openFolder();
    // Whether this device has a file manager to open the picture's folder in (a browser has none).
    static bool canOpenFolder();

    int addPanelListener(std::function<void(const Shared&)> open);
    void removePanelListener(int id);

  private:
    std::optional<Shared> last_;
    std::map<int, std::function<void(const Shared&)>> panels_;
    int nextId_ = 1;
};

}  // namespace platform
