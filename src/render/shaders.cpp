/*
 * Supplies the GLSL sources for four programs: lit surfaces, sky, shadow depth, and flat coloured
 * or textured drawing. The depth and flat strings are complete, but the lit and sky ones carry no
 * #version line, so one must be put in front, followed by the shared text they call: lightCommon
 * for the lit vertex stage, atmosphereCommon for the sky fragment stage, both for the lit fragment
 * stage. The depth pass has to run before the lit pass, which compares against its result. Lit and
 * sky do their sums in linear light and encode once at the end through ToDisplay.
 */
#include "render/shaders.h"

namespace Wistmoor::Render::Shaders
{

// The light arriving at a point from one light, without shadow: the same sum per pixel and per vertex.
const char* const lightCommon = R"(
const int MAX_LIGHTS = 8;
uniform int uLightCount;
uniform int uPixelLights;
uniform vec4 uLightPosition[MAX_LIGHTS];   // xyz position, w type (0 spot, 1 directional, 2 point)
uniform vec4 uLightDirection[MAX_LIGHTS];  // xyz direction the light shines, w range
uniform vec4 uLightColor[MAX_LIGHTS];      // rgb colour times intensity, w cosine of the cone's half angle
uniform vec3 uCameraPosition;
uniform float uGlossiness;

// Direction to the light in `l`; returns the attenuation (distance and cone), 0 outside its reach.
float LightAt(int i, vec3 world, out vec3 l)
{
    int type = int(uLightPosition[i].w + 0.5);
    if (type == 1)
    {
        l = -uLightDirection[i].xyz;
        return 1.0;
    }
    vec3 d = uLightPosition[i].xyz - world;
    float distance = length(d);
    l = d / max(distance, 1e-4);
    float fall = clamp(1.0 - distance / max(uLightDirection[i].w, 1e-4), 0.0, 1.0);
    float attenuation = fall * fall;
    if (type == 0)
    {
        float cosOuter = uLightColor[i].w;
        attenuation *= smoothstep(cosOuter, mix(cosOuter, 1.0, 0.2), dot(-l, uLightDirection[i].xyz));
    }
    return attenuation;
}

vec3 Shade(int i, vec3 l, vec3 n, vec3 world, float attenuation)
{
    float diffuse = max(dot(n, l), 0.0);
    vec3 h = normalize(l + normalize(uCameraPosition - world));
    float specular = uGlossiness * pow(max(dot(n, h), 0.0), 8.0 + 120.0 * uGlossiness);
    return uLightColor[i].rgb * attenuation * (diffuse + specular) * step(0.0001, diffuse);
}
)";

// Fog along the view ray and the mapping of linear light to the display, shared by the lit and sky programs.
const char* const atmosphereCommon = R"(
uniform vec3 uFogColor;
uniform float uFogDensity;        // distance fog per unit of view distance
uniform float uHeightFogDensity;  // mist per unit at and below uHeightFogBase, thinning upwards
uniform float uHeightFogBase;
uniform float uHeightFogFalloff;
uniform float uExposure;

// How much of what lies at `world` the fog hides, seen from `eye`, 0 to 1.
float FogAmount(vec3 eye, vec3 world)
{
    vec3 ray = world - eye;
    float distance = length(ray);
    float optical = uFogDensity * distance;
    if (uHeightFogDensity > 0.0)
    {
        // The mist's density falls off exponentially with height: its integral along the ray, in closed form.
        float k = max(uHeightFogFalloff, 1e-3);
        float y0 = eye.y - uHeightFogBase;
        float dy = ray.y;
        float start = exp(-k * max(y0, 0.0));
        float mean = abs(dy) > 1e-3 ? (exp(-k * max(y0, 0.0)) - exp(-k * max(y0 + dy, 0.0))) / (k * dy) : start;
        optical += uHeightFogDensity * distance * max(mean, 0.0);
    }
    return 1.0 - exp(-optical);
}

// Filmic curve on linear light, then the display's gamma.
vec3 ToDisplay(vec3 linear)
{
    vec3 x = max(linear * uExposure, vec3(0.0));
    vec3 mapped = (x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14);
    return pow(clamp(mapped, 0.0, 1.0), vec3(1.0 / 2.2));
}

vec3 ToLinear(vec3 display)
{
    return pow(max(display, vec3(0.0)), vec3(2.2));
}
)";

// The light list is split by index: with uLightCount 5 and uPixelLights 3, this stage sums lights
// 3 and 4 and the fragment stage 0 to 2, so none counts twice. uLightCount must not exceed
// MAX_LIGHTS, the size of the arrays. Directions must arrive at unit length, since LightAt uses
// them as they are. A spot or point light at half its range gives 0.5 squared, 0.25; a spot with
// cosOuter 0.5 reaches full strength at cosine 0.6.
const char* const litVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vShadow;
out vec3 vVertexLight;
void main()
{
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(uNormalMatrix) * aNormal;
    vUv = aUv;
    vShadow = uLightViewProjection * world;
    // Lights past the quality level's per-pixel count are summed here and blended across the triangle.
    vec3 n = normalize(vNormal);
    vVertexLight = vec3(0.0);
    for (int i = uPixelLights; i < uLightCount; ++i)
    {
        vec3 l;
        float attenuation = LightAt(i, vWorld, l);
        if (attenuation > 0.0)
            vVertexLight += Shade(i, l, n, vWorld, attenuation);
    }
    gl_Position = uViewProjection * world;
}
)";

const char* const litFragment = R"(
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform vec2 uMainOffset;
uniform vec2 uMainScale;
uniform vec3 uEmission;
// 0 none, 1 a flat colour, 2 a colour shaped by the emission map, 3 the same with a procedural glow pattern.
uniform int uEmissionMode;
uniform sampler2D uEmissionMap;
uniform vec2 uEmissionOffset;
uniform vec2 uEmissionScale;
uniform vec3 uAmbient;                     // linear light from the sky above; uGroundAmbient from below
uniform vec3 uGroundAmbient;
uniform int uShadowLight;                  // index of the light that casts the shadow map, -1 for none
uniform int uShadowSoft;
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;
uniform int uShadowKernel;                 // taps either side of the centre: 0, 1 or 2
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vShadow;
in vec3 vVertexLight;
out vec4 fragColor;

float ShadowFactor(vec3 normal, vec3 toLight)
{
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.z > 1.0 || p.x < 0.0 || p.y < 0.0 || p.x > 1.0 || p.y > 1.0)
        return 1.0;
    // Slope-scaled bias keeps lit faces from shadowing themselves.
    float bias = max(0.0025 * (1.0 - dot(normal, toLight)), 0.0008);
    int kernel = uShadowSoft == 0 ? 0 : uShadowKernel;
    float sum = 0.0;
    for (int x = -kernel; x <= kernel; ++x)
        for (int y = -kernel; y <= kernel; ++y)
            sum += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowTexel, p.z - bias));
    float side = float(2 * kernel + 1);
    return sum / (side * side);
}

void main()
{
    vec3 n = normalize(vNormal);
    vec3 light = mix(uGroundAmbient, uAmbient, n.y * 0.5 + 0.5) + vVertexLight;
    for (int i = 0; i < min(uPixelLights, uLightCount); ++i)
    {
        vec3 l;
        float attenuation = LightAt(i, vWorld, l);
        if (attenuation <= 0.0)
            continue;
        if (i == uShadowLight)
            attenuation *= ShadowFactor(n, l);
        light += Shade(i, l, n, vWorld, attenuation);
    }
    vec4 base = uColor * texture(uMainTex, vUv * uMainScale + uMainOffset);
    vec3 color = ToLinear(base.rgb) * light;
    if (uEmissionMode == 1)
    {
        color += ToLinear(uEmission);
    }
    else if (uEmissionMode >= 2)
    {
        vec2 uv = vUv * uEmissionScale + uEmissionOffset;
        float shape;
        if (uEmissionMode == 2)
            shape = texture(uEmissionMap, uv).r;
        else
            shape = 0.5 + 0.5 * sin(6.2831853 * uv.x) * sin(6.2831853 * uv.y + 1.3);
        color += ToLinear(uEmission) * shape;
    }
    color = mix(color, ToLinear(uFogColor), FogAmount(uCameraPosition, vWorld));
    fragColor = vec4(ToDisplay(color), base.a);
}
)";

// Position xy is taken directly as clip coordinates and z is ignored. Depth comes out at the far
// limit, so a depth test against a buffer cleared to 1 must accept equal values. Subtracting the
// unprojected near point from the far one gives the ray without needing the camera position. It is
// left unnormalised so that it interpolates correctly; the fragment stage normalises it.
const char* const skyVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uInverseViewProjection;
out vec3 vDirection;
void main()
{
    // A triangle over the whole screen at the far plane; each corner looks along its own view ray.
    vec4 far = uInverseViewProjection * vec4(aPosition.xy, 1.0, 1.0);
    vec4 near = uInverseViewProjection * vec4(aPosition.xy, -1.0, 1.0);
    vDirection = far.xyz / far.w - near.xyz / near.w;
    gl_Position = vec4(aPosition.xy, 1.0, 1.0);
}
)";

// The three sky colours and the fog colour are decoded from display values, while uMoonColor is
// used as linear light. The disc is full within about 1 degree of the moon's direction and gone by
// 1.5. Fog goes on last, so it also veils a low moon. At up 0.125 the band is 0.5; with
// uFogDensity 0.01 the second factor is 0.6, so 0.3 of the fog colour is mixed in. Zero density
// leaves the sky untouched.
const char* const skyFragment = R"(
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uMoonDirection;   // towards the moon
uniform vec3 uMoonColor;
in vec3 vDirection;
out vec4 fragColor;
void main()
{
    vec3 d = normalize(vDirection);
    float up = d.y;
    vec3 sky = mix(ToLinear(uHorizon), ToLinear(uZenith), pow(clamp(up, 0.0, 1.0), 0.55));
    // Below the horizon the moor goes on into the mist.
    sky = mix(sky, ToLinear(uGround), smoothstep(0.0, -0.08, up));
    float facing = dot(d, normalize(uMoonDirection));
    float disc = smoothstep(0.99965, 0.99985, facing);
    float halo = pow(max(facing, 0.0), 64.0) * 0.35 + pow(max(facing, 0.0), 8.0) * 0.08;
    sky += uMoonColor * (disc * 3.0 + halo);
    // The far fog meets the sky at the horizon, so that no level ends in a hard line, and fills the moor beyond the
    // level's edges below it.
    float band = up >= 0.0 ? 1.0 - smoothstep(0.0, 0.25, up) : 1.0 - 0.5 * smoothstep(0.0, 0.6, -up);
    sky = mix(sky, ToLinear(uFogColor), band * min(1.0, uFogDensity * 60.0));
    fragColor = vec4(ToDisplay(sky), 1.0);
}
)";

// Transforms positions just as litVertex computes vShadow, so both matrices must hold the same
// values in the two passes or shadows will drift from their casters. Only location 0 is read,
// which lets the lit vertex layout serve here too.
const char* const depthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uLightViewProjection;
void main()
{
    gl_Position = uLightViewProjection * uModel * vec4(aPosition, 1.0);
}
)";

// Empty because the rasteriser writes the depth itself, so no colour target is needed. Nothing is
// discarded or sampled, so a surface with a transparent texture still casts a solid shadow.
const char* const depthFragment = R"(#version 330 core
void main()
{
}
)";

// Locations 1 and 2 hold uv and colour here, but normal and uv in litVertex, so the two programs
// cannot share a vertex layout.
const char* const flatVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
void main()
{
    vUv = aUv;
    vColor = aColor;
    gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

// Colours are written as given, without fog or ToDisplay, so they must already be display values.
// Mode 1 scales alpha alone: alpha 0.8 at coverage 0.5 gives 0.4, with the colour left
// unmultiplied for ordinary source-alpha blending. Mode 2 multiplies all four channels, so a white
// vertex colour shows the texture unchanged. The discard stops all but invisible fragments from
// writing depth.
const char* const flatFragment = R"(#version 330 core
// 0 the colour alone, 1 a glyph atlas (coverage in red), 2 an RGBA texture, 3 a soft round dot.
uniform int uMode;
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main()
{
    vec4 c = vColor;
    if (uMode == 1)
        c.a *= texture(uTexture, vUv).r;
    else if (uMode == 2)
        c *= texture(uTexture, vUv);
    else if (uMode == 3)
        c.a *= smoothstep(1.0, 0.35, length(vUv * 2.0 - 1.0));
    if (c.a <= 0.002)
        discard;
    fragColor = c;
}
)";

} // namespace Wistmoor::Render::Shaders
