/*
 * Turns a bottom-up RGBA image into a PNG by flipping its rows into a copy, encoding that into a
 * neighbouring file and renaming it over the target. Failures come back as false with a reason in
 * error.
 */
#include "engine/render/PngFile.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include <stb_image_write.h>

namespace engine::render {

bool writePng(const std::filesystem::path& file, const Image& image, std::string& error) {
    if (image.empty()) {
        error = "the picture is empty";
        return false;
    }
    std::error_code ec;
    const auto dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    // Missing folders are reported, not created. An unreadable path also counts as missing, since
    // the error code form does not throw.
    if (!std::filesystem::is_directory(dir, ec)) {
        error = "the folder " + dir.string() + " does not exist";
        return false;
    }
    // PNG rows go from the top down.
    const size_t row = size_t(image.width) * 4;
    std::vector<uint8_t> flipped(image.rgba.size());
    for (int y = 0; y < image.height; ++y)
        std::copy_n(&image.rgba[size_t(image.height - 1 - y) * row], row, &flipped[size_t(y) * row]);
    // Written beside the target first, so a failed write leaves any earlier file as it was.
    auto partial = file;
    // The suffix goes after the whole name, shot.png.partial, which keeps it in the target's
    // folder so the rename need not cross file systems.
    partial += ".partial";
    if (!stbi_write_png(partial.c_str(), image.width, image.height, 4, flipped.data(), int(row))) {
        std::filesystem::remove(partial, ec);
        error = "cannot write " + file.string();
        return false;
    }
    std::filesystem::rename(partial, file, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        error = "cannot write " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace engine::render
