// Builds the renderer's programs together: every compile is issued, then every link, and only then
// is any status asked for, so a driver that compiles in the background works on all of them at once
// instead of stalling on each in turn. Where the driver can hand back a linked program's binary, it
// is kept in a folder between launches and given back to the driver the next time; a kept binary
// the driver refuses, or a file that does not check out, is set aside and the program compiled.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/gl/Program.h"

namespace engine::render::gl {

class ProgramBatch {
  public:
    // `cacheFolder` empty: no binaries kept.
    explicit ProgramBatch(std::filesystem::path cacheFolder) : cacheFolder_(std::move(cacheFolder)) {}

    // `what` names the program in errors and its kept binary's file; the sources must outlive build().
    void add(Program& program, const char* vs, const char* fs, const char* what);
    // False with the first reason (naming the program) when the driver refuses one.
    bool build(std::string& error);

    // How the last build went, for the log and the tests.
    int fromCache() const { return fromCache_; }
    int compiled() const { return compiled_; }

  private:
    struct Entry {
        Program* program;
        const char* vs;
        const char* fs;
        const char* what;
        uint64_t key = 0;
        GLuint v = 0, f = 0;
        bool cached = false;
    };
    void compileAndLink(Entry& e) const;
    bool linked(Entry& e, std::string& error) const;
    bool loadCached(Entry& e) const;
    void storeBinary(const Entry& e) const;
    std::filesystem::path fileOf(const Entry& e) const;

    std::filesystem::path cacheFolder_;
    std::vector<Entry> entries_;
    bool binaries_ = false;
    int fromCache_ = 0;
    int compiled_ = 0;
};

}  // namespace engine::render::gl
