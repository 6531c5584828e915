// recording_edit IN OUT N DX: writes IN's recording to OUT with its Nth press of the pointer (from 0)
// moved DX pixels to the right, and prints the frame it is in. recording_edit IN OUT version V: as if
// version V of the game had made it. The replay tests part a run with it, as a hand-edited file would.
#include <iostream>
#include <string>

#include "engine/app/Recording.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: recording_edit IN OUT N DX\n";
        return 2;
    }
    std::string error;
    auto r = engine::app::readRecording(argv[1], error);
    if (!r) {
        std::cerr << error << "\n";
        return 2;
    }
    if (std::string(argv[3]) == "version") {
        r->version = argv[4];
        if (engine::app::writeRecording(argv[2], *r, error)) return 0;
        std::cerr << error << "\n";
        return 2;
    }
    const long n = std::stol(argv[3]);
    const float dx = std::stof(argv[4]);
    long seen = 0;
    for (size_t i = 0; i < r->events.size(); ++i) {
        auto& e = r->events[i];
        if (e.kind != engine::app::RecordedEvent::PointerPress || seen++ != n) continue;
        e.x += dx;
        if (i > 0 && r->events[i - 1].kind == engine::app::RecordedEvent::PointerMove)
            r->events[i - 1].x += dx;
        if (!engine::app::writeRecording(argv[2], *r, error)) {
            std::cerr << error << "\n";
            return 2;
        }
        std::cout << e.frame << "\n";
        return 0;
    }
    std::cerr << "the recording has " << seen << " presses\n";
    return 2;
}
