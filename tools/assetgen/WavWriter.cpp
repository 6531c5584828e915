/*
 * Builds the whole WAV image in memory, 44 header bytes and then the samples, so the disk is
 * touched only once the clip has passed its own check.
 */
#include "tools/assetgen/WavWriter.h"

#include <cstdint>
#include <fstream>

namespace assetgen {

namespace {
// WAV fields are little-endian whatever the machine.
void put(std::string& out, uint32_t v, int bytes) {
    // Low byte first: 44100 (0xAC44) in 4 bytes comes out as 44 AC 00 00.
    for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xffu));
}
}  // namespace

bool writeWav(const std::filesystem::path& file, const engine::audio::AudioClip& clip, std::string& error) {
    if (std::string why = clip.problem(); !why.empty()) {
        error = "clip '" + clip.name + "' cannot be written: " + why;
        return false;
    }
    const uint32_t channels = uint32_t(clip.channels), rate = uint32_t(clip.sampleRate);
    const uint32_t dataBytes = uint32_t(clip.samples.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // Counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of the data
    // chunk's header, then the samples.
    put(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    put(out, 16, 4);
    put(out, 1, 2);  // PCM
    put(out, channels, 2);
    put(out, rate, 4);
    put(out, rate * channels * 2, 4);  // bytes per second
    put(out, channels * 2, 2);         // bytes per frame
    put(out, 16, 2);                   // bits per sample
    out += "data";
    put(out, dataBytes, 4);
    for (int16_t s : clip.samples) put(out, uint32_t(uint16_t(s)), 2);

    // shot.wav goes to shot.wav.partial in the same folder, so the rename need not cross file
    // systems.
    auto partial = file;
    partial += ".partial";
    {
        std::ofstream f(partial, std::ios::binary | std::ios::trunc);
        if (!f) {
            error = "cannot write " + partial.string();
            return false;
        }
        f.write(out.data(), std::streamsize(out.size()));
        // Flushed before the check: bytes still buffered could otherwise fail unseen when the
        // stream closes.
        if (!f.flush()) {
            error = "cannot write " + partial.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(partial, file, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        error = "cannot write " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace assetgen
