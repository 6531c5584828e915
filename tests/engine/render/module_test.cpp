// The render module's register function: every type a scene file may name.
#include <gtest/gtest.h>

#include "engine/core/Reflect.h"
#include "engine/render/Module.h"

using namespace engine;

TEST(RenderModule, RegistersItsTypesOnceHoweverOftenCalled) {
    render::registerModule();
    // Counted after the first call, so types registered from elsewhere do not matter; only growth
    // caused by the second call would show.
    const size_t types = reflect::all().size();
    for (const char* name :
         {"Camera", "Light", "MeshRenderer", "SpriteRenderer", "ParticleSystem", "Animator"}) {
        const TypeInfo* t = reflect::find(name);
        // Stops the test here on a missing type, since the next line dereferences the pointer.
        ASSERT_NE(t, nullptr) << name;
        EXPECT_TRUE(t->create) << name << " can be made from a scene file";
    }

    render::registerModule();
    EXPECT_EQ(reflect::all().size(), types);
}
