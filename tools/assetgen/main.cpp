// Paints the pictures and synthesizes the sounds, and writes them where the game finds them:
//
//   assetgen OUT      writes OUT/textures/<name>.png (with OUT/textures/filtering.json) and
//                     OUT/sounds/<name>.wav
//   assetgen --list   prints the file names it writes, one a line, relative to OUT
//
// The build runs it whenever the generator changes. Everything comes out the same on every run.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "engine/render/PngFile.h"
#include "tools/assetgen/Pictures.h"
#include "tools/assetgen/Synth.h"
#include "tools/assetgen/WavWriter.h"

namespace {

std::vector<assetgen::Picture> pictures() {
    auto all = assetgen::basicPictures();
    for (auto& p : assetgen::gamePictures()) all.push_back(std::move(p));
    for (auto& p : assetgen::abilityPictures()) all.push_back(std::move(p));
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: assetgen OUT | --list\n";
        return 2;
    }
    const auto pics = pictures();
    if (std::strcmp(argv[1], "--list") == 0) {
        for (auto& p : pics) std::cout << "textures/" << p.name << ".png\n";
        std::cout << "textures/filtering.json\n";
        for (auto n : assetgen::synth::builtinNames()) std::cout << "sounds/" << n << ".wav\n";
        return 0;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    for (const char* sub : {"textures", "sounds"}) {
        std::filesystem::create_directories(out / sub, ec);
        if (ec) {
            std::cerr << "assetgen: cannot make " << (out / sub).string() << ": " << ec.message() << "\n";
            return 1;
        }
    }
    std::string error;
    std::string nearest;
    for (auto& p : pics) {
        if (!engine::render::writePng(out / "textures" / (p.name + ".png"), p.paint(), error)) {
            std::cerr << "assetgen: " << p.name << ": " << error << "\n";
            return 1;
        }
        if (!p.smooth) nearest += (nearest.empty() ? "\"" : ", \"") + p.name + "\"";
    }
    std::ofstream(out / "textures" / "filtering.json") << "{\"nearest\": [" << nearest << "]}\n";
    for (auto& clip : assetgen::synth::all()) {
        if (!assetgen::writeWav(out / "sounds" / (clip.name + ".wav"), clip, error)) {
            std::cerr << "assetgen: " << error << "\n";
            return 1;
        }
    }
    return 0;
}
