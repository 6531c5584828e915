// Small components the core tests build their scenes from.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"

namespace coretest {

// Every hook and received call is appended here as "<name>.<hook>".
std::vector<std::string>& journal();

class Recorder : public engine::Component {
    TUMBRELIX_COMPONENT(Recorder)
  public:
    explicit Recorder(std::string l = "r") : label(std::move(l)) {}
    std::string label;
    int hits = 0;
    std::string lastText;
    bool updates = false;  // journal update too (off by default to keep journals short)

    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    void update() override {
        if (updates) note("update");
    }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }

    void ping() { note("ping"); }
    void hit(int n) {
        hits += n;
        note("hit" + std::to_string(n));
    }
    void say(const std::string& s) {
        lastText = s;
        note("say:" + s);
    }
    void note(const std::string& what) { journal().push_back(label + "." + what); }
};

// Fields of every kind a data file can set.
class Settings : public engine::Component {
    TUMBRELIX_COMPONENT(Settings)
  public:
    enum class Mode { Easy, Hard };
    int count = 0;
    float speed = 1.f;
    bool flag = false;
    std::string title;
    engine::Vec3 offset{0.f};
    engine::Vec4 colour{1.f};
    Mode mode = Mode::Easy;
    std::vector<int> steps;
    engine::ObjectRef target;
    engine::Ref<Recorder> recorder;
    engine::Template spawn;
    engine::Event onPress;
    int percent = 0;         // limited to 0..100
    float share = 0.f;       // limited to 0..1
    std::vector<int> picks;  // at least two
};

}  // namespace coretest
