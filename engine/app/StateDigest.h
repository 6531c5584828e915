// A digest of the state of a run: named parts (an object's pose, a stored key), each hashed, folded
// into one number and into a few bytes that tell which parts changed. Two runs that agree on every
// part have the same digest; when a check differs, the parts whose bytes differ name the suspects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/Recording.h"

namespace engine::app {

class StateDigest {
  public:
    // A part: its name and its bytes. Names repeat only when two parts are alike in name; a
    // repeated name is told apart by the order it came in.
    void add(std::string_view name, const void* bytes, size_t size);
    void add(std::string_view name, std::string_view value) { add(name, value.data(), value.size()); }

    uint64_t value() const;
    Recording::Check check() const;
    // The names of the parts that fall in a byte where `a` and `b` differ.
    std::vector<std::string> suspects(const Recording::Check& a, const Recording::Check& b) const;

  private:
    struct Part {
        std::string name;
        uint64_t hash;
        size_t slot;
    };
    std::vector<Part> parts_;
};

uint64_t fnv1a(const void* bytes, size_t size, uint64_t h = 0xcbf29ce484222325ull);

}  // namespace engine::app
