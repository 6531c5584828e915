// What the app sets aside while a recording plays back beside the session (see App::startPlayback):
// the session's world, stores, tape, random source and input, and the playback asked for.
#pragma once

#include <memory>
#include <string>

#include "engine/app/App.h"
#include "engine/app/Recording.h"
#include "engine/app/RunTape.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/storage/Stores.h"

namespace engine::app {

struct App::Aside {
    std::unique_ptr<World> world;
    std::unique_ptr<storage::Stores> stores;
    std::unique_ptr<RunTape> tape;
    std::string random;
    input::Input input;
    PlaybackOptions options;
    Recording recording;  // until it starts
};

}  // namespace engine::app
