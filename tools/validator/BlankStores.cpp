#include "tools/validator/BlankStores.h"

#include <unistd.h>

#include <vector>

#include <fmt/format.h>

#include "engine/storage/Stores.h"
#include "platform/gameservices/LocalBoard.h"

namespace tools {

namespace fs = std::filesystem;

namespace {
// The folder runs copy from; empty while there is none. Forked workers inherit it.
fs::path g_current;
}  // namespace

BlankStores::BlankStores(const fs::path& root)
    : dir_(root / fmt::format("tumbrelix-validate-{}-blank", long(::getpid()))) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    {
        // Closed again before they are copied, so each file is whole on its own.
        engine::storage::Stores stores(dir_);
        platform::LocalBoard board(dir_);
        if (!stores.plain().savesToDisk() || !stores.secure().savesToDisk()) return;
    }
    g_current = dir_;
}

BlankStores::~BlankStores() {
    if (g_current == dir_) g_current.clear();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void BlankStores::copyInto(const fs::path& dir) {
    if (g_current.empty()) return;
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::vector<fs::path> copied;
    for (auto it = fs::directory_iterator(g_current, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        fs::path to = dir / it->path().filename();
        if (!fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, ec)) break;
        copied.push_back(to);
    }
    // Half a set of stores would read as damaged: none at all is a first launch.
    if (ec)
        for (const fs::path& p : copied) fs::remove(p, ec);
}

}  // namespace tools
