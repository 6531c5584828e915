// Helpers shared by the render tests: a world with objects made in code, and scratch folders.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"

namespace rendertest {

// A folder of its own for one test, removed afterwards.
class ScratchDir {
  public:
    // Works only inside a running test: current_test_info() is null elsewhere and info is used
    // unchecked. The path depends only on suite and test name, so a second ScratchDir in one test
    // would wipe the first one's files.
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::path(::testing::TempDir()) /
                (std::string("render_") + info->test_suite_name() + "_" + info->name());
        // Clears what a run that ended before its destructor left behind.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the whole test program.
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& name, const std::string& text) const {
        auto p = path_ / name;
        // An ofstream does not create folders, so a name such as "a/b.txt" needs its parent made
        // first.
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p;
    }

  private:
    std::filesystem::path path_;
};

inline engine::render::MeshRenderer& addRenderer(engine::World& w, const char* mesh,
                                                 engine::render::MaterialRef mat,
                                                 engine::Vec3 at = engine::Vec3(0.f)) {
    auto& o = w.createObject("Block");
    o.transform().setPosition(at);
    auto& r = o.addComponent<engine::render::MeshRenderer>();
    r.mesh = engine::render::findMesh(mesh);
    r.material = std::move(mat);
    return r;
}

}  // namespace rendertest
