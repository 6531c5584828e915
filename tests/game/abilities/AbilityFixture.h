// A bare world with physics and a main camera at the game camera's pose, over the shipped asset
// folder (records, templates, icons), and records made in code.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/abilities/Ability.h"
#include "game/abilities/AbilityAssets.h"
#include "game/presentation/GameLook.h"

class AbilityFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::assets::setRoot(TUMBRELIX_ASSET_DIR);
        game::registerGameLook();
        engine::random::seed(7);
        world = std::make_unique<engine::World>();
        auto& cam = world->createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0.f, 3.7f, 10.f});
        cam.addComponent<engine::render::Camera>();
    }
    void TearDown() override { world.reset(); }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) world->frame(1.f / 60);
    }
    // A one-metre block with a collider, a body and a renderer of the shared "Block" material.
    engine::GameObject& block(const std::string& name, engine::Vec3 at, const char* tag = "Obstacles") {
        auto& o = world->createObject(name);
        o.setTag(tag);
        o.transform().setPosition(at);
        auto& r = o.addComponent<engine::render::MeshRenderer>();
        r.mesh = engine::render::findMesh("box");
        r.material = engine::render::findMaterial("Block");
        o.addComponent<engine::physics::BoxCollider>();
        o.addComponent<engine::physics::RigidBody>();
        return o;
    }
    static std::shared_ptr<game::Ability> record(const std::string& asset, float rarity = 0.f, int uses = 1) {
        auto a = std::make_shared<game::Ability>();
        a->assetName = asset;
        a->Name = asset + " name";
        a->Rarity = rarity;
        a->Uses = uses;
        a->GlowColor = {1.f, 0.5f, 0.f, 1.f};
        a->Icon = engine::render::findTexture("abilityBlast");
        return a;
    }

    std::unique_ptr<engine::World> world;
};
