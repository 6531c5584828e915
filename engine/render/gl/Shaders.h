// The GLSL sources of every pass, one vertex and one fragment shader each.
//
// Colours arrive as they look on screen: lit shaders turn them into linear light, light them and
// encode the result back for the screen; unlit ones (sky, sprites, particles, overlay) pass them
// through as they are.
#pragma once

namespace engine::render::gl {

// Holds the GLSL source of each pass as a string constant. Vertex and fragment stages meet by the
// names of their out and in variables, and the C++ side meets them by attribute locations and
// uniform names, so a rename or a moved location must be made on both sides. The mesh pair lights
// instances and looks up shadows in the light space that kShadowVS draws in. The sprite, particle
// and overlay pairs tint textures without lighting, and kFrameVS serves both kResolveFS and
// kCopyFS. In the mesh vertex shader, a matrix that flattens the mesh has no inverse, so the
// normal is then passed on untransformed.
inline constexpr const char* kMeshVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in mat4 iModel;
layout(location = 7) in vec4 iColour;
layout(location = 8) in vec4 iEmission;
layout(location = 9) in vec4 iGlow;
layout(location = 10) in vec4 iFlags;
uniform mat4 uViewProj;
uniform float uHalo;
uniform vec3 uFogColour;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
// What is the same over an instance goes as it is, and what the lighting needs of it in linear
// light is worked out here, once a vertex, rather than for every pixel the instance covers.
flat out vec4 vColour;
flat out vec4 vEmission;
flat out vec4 vGlow;
flat out float vShininess;
flat out vec3 vFogColour;
flat out float vReceive;
flat out vec4 vHalo;
vec3 toLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
void main() {
    // The halo pass draws each glowing mesh again, grown about its centre (see kMeshFS).
    vec4 w = iModel * vec4(uHalo > 0.0 ? aPos * uHalo : aPos, 1.0);
    vWorld = w.xyz;
    mat3 m = mat3(iModel);
    vNormal = abs(determinant(m)) > 1e-12 ? transpose(inverse(m)) * aNormal : aNormal;
    vUV = aUV;
    vColour = vec4(toLinear(iColour.rgb), iColour.a);
    vEmission = vec4(toLinear(iEmission.rgb), clamp(iEmission.w, 0.0, 1.0));
    vGlow = iGlow;
    vShininess = exp2(vEmission.w * 8.0 + 2.0);
    vFogColour = toLinear(uFogColour);
    vReceive = iFlags.x;
    // The instance's centre and mean scale, for the halo's fall-off.
    vHalo = vec4(iModel[3].xyz, (length(iModel[0].xyz) + length(iModel[1].xyz) + length(iModel[2].xyz)) / 3.0);
    gl_Position = uViewProj * w;
}
)";

// Compiled twice: as it is, and with LEAN defined for the batches that have no icon, no edges
// and no glow, and draw no halo. A software renderer runs the code of a branch that no pixel
// takes, masked, as often as not: the lean program leaves it out, and gives the same colours.
inline constexpr const char* kMeshFS = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
flat in vec4 vColour;    // linear light
flat in vec4 vEmission;  // linear light; smoothness in w
flat in vec4 vGlow;
flat in float vShininess;
flat in vec3 vFogColour;  // linear light
flat in float vReceive;
flat in vec4 vHalo;
uniform sampler2D uBaseMap;
uniform sampler2D uIcon;
uniform int uHasIcon;
uniform sampler2DShadow uShadowMap;
uniform int uShadows;
uniform mat4 uLightViewProj;
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform float uShadowSoftness;
uniform int uShadowKernel;  // 4: taps across the soft edge
uniform float uNormalOffset;
uniform vec3 uLightDir;
uniform vec3 uLightColour;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uCameraPos;
uniform vec2 uFog;
uniform float uTime;
uniform int uEdges;
uniform float uHalo;
out vec4 fragColour;

vec3 toLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }

// Gentle shoulder: values up to 0.8 stay, brighter ones roll off towards 1.
vec3 shoulder(vec3 c) {
    vec3 k = vec3(0.8);
    vec3 over = max(c - k, vec3(0.0));
    return min(c, k) + (vec3(1.0) - k) * (vec3(1.0) - exp(-over / (vec3(1.0) - k)));
}

float shadowAt(vec3 world, vec3 n, float ndl) {
    // Pushing the lookup out along the normal keeps surfaces from shadowing themselves.
    vec3 p = world + n * uNormalOffset * (1.5 - ndl);
    vec4 ls = uLightViewProj * vec4(p, 1.0);
    vec3 s = ls.xyz / ls.w * 0.5 + 0.5;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    float r = uShadowSoftness * uShadowTexel;
    float ref = s.z - 0.0004;
    // The kernel's corners first: where they agree the point is wholly lit or wholly shadowed,
    // which is most of the screen, and the other taps would change nothing.
    float corners = texture(uShadowMap, vec3(s.xy + vec2(-r, -r), ref)) + texture(uShadowMap, vec3(s.xy + vec2(r, -r), ref)) +
                    texture(uShadowMap, vec3(s.xy + vec2(-r, r), ref)) + texture(uShadowMap, vec3(s.xy + vec2(r, r), ref));
    if (corners < 0.001 || corners > 3.999) return corners * 0.25;
    // The bound comes as a uniform so that the loop stays a loop: unrolled, a software renderer
    // runs all sixteen taps for every pixel, these corners' verdict or not, while a loop is left
    // as soon as no pixel it shades together needs it.
    float sum = 0.0;
    for (int y = 0; y < uShadowKernel; ++y)
        for (int x = 0; x < uShadowKernel; ++x) {
            vec2 o = (vec2(float(x), float(y)) - 1.5) * (r / 1.5);
            sum += texture(uShadowMap, vec3(s.xy + o, ref));
        }
    return sum / 16.0;
}

void main() {
#ifndef LEAN
    if (uHalo > 0.0) {
        // The halo: the back of a grown copy, seen only round the mesh's outline, pulsing in the
        // glow colour (as it looks on screen, unlit).
        if (vGlow.w <= 0.0) discard;
        // Soft with the distance of the view ray from the instance's centre: full just outside
        // the mesh, nothing at the shell's edge.
        vec3 ray = normalize(vWorld - uCameraPos);
        float off = length(cross(ray, vHalo.xyz - uCameraPos)) / max(vHalo.w, 1e-4);
        float pulse = 0.7 + 0.3 * sin(uTime * 5.0);
        float a = sqrt(1.0 - smoothstep(0.5, 0.5 * uHalo, off)) * clamp(vGlow.w, 0.0, 1.0) * pulse;
        fragColour = vec4(vGlow.rgb, a);
        return;
    }
#endif
    vec4 tex = texture(uBaseMap, vUV);
    vec3 albedo = toLinear(tex.rgb) * vColour.rgb;
    float alpha = tex.a * vColour.a;
#ifndef LEAN
    if (uHasIcon != 0) {
        vec4 icon = texture(uIcon, vUV);
        albedo = mix(albedo, toLinear(icon.rgb), icon.a);
    }
    float edge = 0.0;
    if (uEdges != 0) {
        // A soft darker rim along each face's border gives blocks crisp, friendly edges.
        vec2 e = min(vUV, 1.0 - vUV);
        float d = min(e.x, e.y);
        albedo *= mix(0.7, 1.0, smoothstep(0.0, 0.05, d));
        edge = 1.0 - smoothstep(0.0, 0.14, d);
    }
#endif
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(uCameraPos - vWorld);
    float ndl = dot(n, uLightDir);
    float diffuse = max(ndl, 0.0);
    float lit = 1.0;
    if (uShadows != 0 && vReceive > 0.5) {
        float sh = ndl > 0.0 ? shadowAt(vWorld, n, ndl) : 0.0;
        lit = mix(1.0 - uShadowStrength, 1.0, sh);
    }
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
    float smoothness = vEmission.w;
    vec3 h = normalize(uLightDir + v);
    float highlight = pow(max(dot(n, h), 0.0), vShininess) * smoothness * 0.45 * step(0.0, ndl);
    vec3 colour = albedo * (ambient + uLightColour * diffuse * lit) + uLightColour * highlight * lit;
    colour += vEmission.rgb;
#ifndef LEAN
    if (vGlow.w > 0.0) {
        // Bold enough to pick out a single block across the play area: the face takes on the glow
        // colour, and a pulsing band along the face borders and the silhouette burns in it.
        vec3 glow = toLinear(vGlow.rgb);
        float strength = clamp(vGlow.w, 0.0, 2.0);
        float rim = pow(1.0 - max(dot(n, v), 0.0), 2.0);
        float pulse = 0.6 + 0.4 * sin(uTime * 5.0);
        colour = mix(colour, colour * 0.55 + glow * 0.6, min(0.5 * strength, 1.0));
        float band = uEdges != 0 ? 1.0 - smoothstep(0.0, 0.22, min(min(vUV.x, 1.0 - vUV.x), min(vUV.y, 1.0 - vUV.y)))
                                 : 0.0;
        float burn = clamp((0.9 * band + 1.2 * rim) * pulse * strength, 0.0, 1.0);
        colour = mix(colour, glow * 2.2 + vec3(0.12), burn);
        colour += glow * 0.15 * strength * pulse;
    }
#endif
    float fog = smoothstep(uFog.x, uFog.y, length(uCameraPos - vWorld));
    colour = mix(colour, vFogColour, fog);
    fragColour = vec4(pow(shoulder(colour), vec3(1.0 / 2.2)), alpha);
}
)";

// Position and model matrix sit at the same locations as in kMeshVS, so the same vertex and
// instance layout can serve both; the matrix takes up locations 3 to 6. The transform has to stay
// the one shadowAt in kMeshFS applies to a world position, or shadows come away from the meshes
// that cast them. That function then divides by w and maps -1..1 to 0..1, so a clip position of
// 0.5 is looked up at 0.75. uHalo is not applied here: a mesh casts its shadow at its own size,
// without the grown shell.
inline constexpr const char* kShadowVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 iModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * iModel * vec4(aPos, 1.0); }
)";

// Writes no colour: the depth that rasterising leaves behind is the whole result. Nothing is
// discarded and no texture is read, so a mesh with see-through texels still casts the shadow of
// its full triangles. In kMeshFS the lookup depth is drawn 0.0004 towards the light before
// comparing, 0.5 becoming 0.4996, to allow for rounding in the stored depth.
inline constexpr const char* kShadowFS = R"(#version 330 core
void main() {}
)";

// A unit quad (corners -0.5..0.5) placed by uTransform; the sky uses a full-screen transform.
inline constexpr const char* kSpriteVS = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec2 aUV;
uniform mat4 uTransform;
out vec2 vUV;
void main() {
    vUV = aUV;
    gl_Position = uTransform * vec4(aCorner, 0.0, 1.0);
}
)";

inline constexpr const char* kSpriteFS = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uTexture;
uniform vec4 uColour;
out vec4 fragColour;
void main() { fragColour = texture(uTexture, vUV) * uColour; }
)";

// Builds a quad facing the camera from uRight and uUp, which should be perpendicular and of length
// 1 or the size changes. With a trail, the quad is lengthened and shifted back by half the trail:
// size 1 and length 3 reach from 0.5 ahead of the centre to 3.5 behind it, against the trail
// vector. A trail pointing straight at the viewer has almost no length on screen; the threshold
// avoids dividing by it and uses the spin, in radians, instead. The two branches wind their
// triangles opposite ways, so both show only with face culling off.
inline constexpr const char* kParticleVS = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 iPosSize;
layout(location = 3) in vec4 iColour;
layout(location = 4) in vec4 iTrailSpin;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vUV;
out vec4 vColour;
void main() {
    float size = iPosSize.w;
    vec3 centre = iPosSize.xyz;
    // The trail as it lies across the screen: a streak from the particle back along it.
    vec2 trail = vec2(dot(iTrailSpin.xyz, uRight), dot(iTrailSpin.xyz, uUp));
    float len = length(trail);
    vec2 q;
    if (len > 1e-4) {
        vec2 along = trail / len;
        q = along * (aCorner.y * (size + len)) + vec2(-along.y, along.x) * (aCorner.x * size);
        q -= along * (0.5 * len);
    } else {
        float c = cos(iTrailSpin.w), s = sin(iTrailSpin.w);
        q = mat2(c, s, -s, c) * aCorner * size;
    }
    vec3 p = centre + uRight * q.x + uUp * q.y;
    vUV = aUV;
    vColour = iColour;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Works as kSpriteFS does, but the tint comes with the instance and not from a uniform, so one
// draw call can hold particles of many colours. All corners of a quad carry the same colour, so
// interpolating it changes nothing. A particle fades through alpha alone: texel alpha 0.5 and
// instance alpha 0.4 give 0.2, while red, green and blue keep their strength until blending.
inline constexpr const char* kParticleFS = R"(#version 330 core
in vec2 vUV;
in vec4 vColour;
uniform sampler2D uTexture;
out vec4 fragColour;
void main() { fragColour = texture(uTexture, vUV) * vColour; }
)";

// Positions are in the units of uScreen, with the origin at the bottom left and y upwards: on a
// screen of 800 by 600, the point (400, 150) lands at (0, -0.5), a quarter of the way up. Callers
// that count from the top must flip y themselves, and neither side of uScreen may be 0. Every
// vertex gets depth 0, so what lies on top is decided by drawing order when depth testing is off.
// In kOverlayFS, the smaller of alpha and red serves glyphs kept in either channel, as long as the
// other one reads 1.
inline constexpr const char* kOverlayVS = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColour;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColour;
void main() {
    vUV = aUV;
    vColour = aColour;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// uMode: 0 plain colour, 1 texture times colour, 2 coverage texture (glyphs) in the vertex colour.
inline constexpr const char* kOverlayFS = R"(#version 330 core
in vec2 vUV;
in vec4 vColour;
uniform sampler2D uTexture;
uniform int uMode;
out vec4 fragColour;
void main() {
    if (uMode == 0) {
        fragColour = vColour;
    } else if (uMode == 1) {
        fragColour = texture(uTexture, vUV) * vColour;
    } else {
        vec4 t = texture(uTexture, vUV);
        fragColour = vec4(vColour.rgb, vColour.a * min(t.a, t.r));
    }
}
)";

// The frame's last steps, drawn rather than blitted (see RenderTargets): one triangle over the
// whole target, each pixel fetched where it lies.
inline constexpr const char* kFrameVS = R"(#version 330 core
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The mean of a pixel's samples, into the window or the copy kept for reading.
inline constexpr const char* kResolveFS = R"(#version 330 core
uniform sampler2DMS uFrame;
uniform int uSamples;
out vec4 fragColour;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < uSamples; ++i) sum += texelFetch(uFrame, p, i);
    fragColour = sum / float(uSamples);
}
)";

// A frame of one sample a pixel as it is, into the window.
inline constexpr const char* kCopyFS = R"(#version 330 core
uniform sampler2D uFrame;
out vec4 fragColour;
void main() { fragColour = texelFetch(uFrame, ivec2(gl_FragCoord.xy), 0); }
)";

}  // namespace engine::render::gl
