// The file a linked program's driver binary is kept in between launches: a header that says which
// sources and which driver made it and a checksum over the binary, so that a file from another
// driver, other shaders or a damaged disk is refused rather than handed to the driver.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::render::gl {

struct ProgramBinary {
    uint32_t format = 0;  // the driver's own binary format enum
    std::vector<uint8_t> bytes;
};

// A 64-bit FNV-1a hash of the parts, each followed by its length so "ab"+"c" differs from "a"+"bc".
uint64_t programKey(const std::vector<std::string_view>& parts);

std::vector<uint8_t> encodeProgramBinary(uint64_t key, const ProgramBinary& binary);
// False with the reason when the file is not one of ours, was made for another key, or is damaged.
bool decodeProgramBinary(const std::vector<uint8_t>& file, uint64_t key, ProgramBinary& out,
                         std::string& why);

}  // namespace engine::render::gl
