// Materials: Block, BlockRed, BlockBlue, BlockYellow, BlockGreen, BlockOrange, BlockPurple (every
// block material starts on the theme 1 face; the stage controller swaps the face when a cannon is
// chosen), Glass, GlassEdge, Ball, Platform, PlatformTrim, Ground, CannonMetal, CannonWhite, CannonWood,
// Accent, AccentRed, AccentBlue, Glow, Cloud. The pictures they show are files (tools/assetgen
// paints them at build time); a material holds its texture unread until something draws it.
#include "game/presentation/GameLook.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

#ifndef TUMBRELIX_GENERATED_DIR
#define TUMBRELIX_GENERATED_DIR "assets-generated"
#endif

namespace game {

namespace {

using engine::Vec3;
using engine::Vec4;
using engine::render::findTexture;
using engine::render::Material;
using engine::render::MaterialRef;
using engine::render::TextureRef;

Vec4 rgba(uint32_t c, float a = 1.f) {
    return Vec4(Vec3(float((c >> 16) & 255u), float((c >> 8) & 255u), float(c & 255u)) / 255.f, a);
}

struct Look {
    std::vector<TextureRef> textures;
    std::vector<MaterialRef> materials;
};

MaterialRef material(Look& look, const std::string& name, Vec4 colour, float smoothness, TextureRef map = {},
                     Vec4 emission = Vec4(0.f, 0.f, 0.f, 1.f)) {
    auto m = std::make_shared<Material>(name);
    m->setColour(colour);
    m->setSmoothness(smoothness);
    if (map) {
        look.textures.push_back(map);
        m->setBaseMap(std::move(map));
    }
    m->setEmission(emission);
    look.materials.push_back(m);
    return m;
}

Look makeLook() {
    Look look;
    TextureRef blocks1 = findTexture("blocks1"), ball1 = findTexture("ball1");
    // Blocks: bright, friendly colours over the theme's face.
    material(look, "Block", rgba(0xf4efe6), 0.3f, blocks1);
    material(look, "BlockRed", rgba(0xff6257), 0.35f, blocks1);
    material(look, "BlockBlue", rgba(0x4fb3ff), 0.35f, blocks1);
    material(look, "BlockYellow", rgba(0xffd23f), 0.35f, blocks1);
    material(look, "BlockGreen", rgba(0x6fd451), 0.35f, blocks1);
    material(look, "BlockOrange", rgba(0xffa040), 0.35f, blocks1);
    material(look, "BlockPurple", rgba(0xb084ff), 0.35f, blocks1);
    // Hovering blocks glow a little, so a player sees they are held up by nothing.
    material(look, "BlockHover", rgba(0x5fe0d0), 0.5f, blocks1, rgba(0x0c3a36));
    // Moving parts that are not obstacles: dark, so they read as machinery, not as targets.
    material(look, "Hazard", rgba(0x3b4356), 0.6f);
    material(look, "Crate", rgba(0xd9a066), 0.2f, findTexture("wood"));
    // Glass: a clear blue tint with a little light of its own, so it stands out from the white
    // platform, and over it a pane of bright edges and glints on every face.
    auto glass = material(look, "Glass", rgba(0x6cc4f5, 0.55f), 0.95f, {}, rgba(0x0e3450));
    glass->setTransparent(true);
    material(look, "GlassEdge", Vec4(0.93f, 0.98f, 1.f, 0.95f), 0.95f, findTexture("glassEdges"),
             rgba(0x5a7f95))
        ->setTransparent(true);
    material(look, "Ball", Vec4(1.f), 0.8f, ball1);
    material(look, "Platform", rgba(0xfaf4ea), 0.15f, findTexture("platformTop"));
    material(look, "PlatformTrim", rgba(0x5d6b82), 0.3f);
    material(look, "Ground", rgba(0x8fd37f), 0.05f, findTexture("grass"));
    material(look, "CannonMetal", rgba(0x46536a), 0.75f);
    material(look, "CannonWhite", rgba(0xeef1f7), 0.85f);
    material(look, "CannonWood", rgba(0xe0a46e), 0.2f, findTexture("wood"));
    material(look, "Accent", rgba(0xffc935), 0.85f, {}, rgba(0x2a1c00));
    material(look, "AccentRed", rgba(0xf0564b), 0.5f);
    material(look, "AccentBlue", rgba(0x7b5cff), 0.6f);
    material(look, "Cloud", Vec4(1.f, 1.f, 1.f, 0.8f), 0.f, {}, rgba(0x3a4048))->setTransparent(true);
    material(look, "Glow", rgba(0x7ff8ff), 0.9f, {}, rgba(0x3fd8e8));
    return look;
}

}  // namespace

std::filesystem::path generatedAssetsDir() {
    if (const char* env = std::getenv("TUMBRELIX_GENERATED_ASSETS"); env && *env) return env;
    return TUMBRELIX_GENERATED_DIR;
}

void useGameMedia(const std::filesystem::path& assetRoot, const std::filesystem::path& generated) {
    engine::render::setTextureFolders({assetRoot / "textures", generated / "textures"});
    engine::audio::ClipRegistry::global().setFolders({assetRoot / "sounds", generated / "sounds"});
}

void registerGameLook() {
    if (engine::render::textureFolders().empty()) useGameMedia(engine::assets::root(), generatedAssetsDir());
    // Made once; later calls put the same textures and materials back under their names, so
    // scenes already holding them keep sharing them.
    static const Look look = makeLook();
    for (auto& t : look.textures)
        if (t) engine::render::registerTexture(t);
    for (auto& m : look.materials) engine::render::registerMaterial(m);
}

}  // namespace game
