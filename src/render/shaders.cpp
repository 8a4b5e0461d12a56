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
uniform vec3 uAmbient;
uniform int uShadowLight;                  // index of the light that casts the shadow map, -1 for none
uniform int uShadowSoft;
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;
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
    if (uShadowSoft == 0)
        return texture(uShadowMap, vec3(p.xy, p.z - bias));
    float sum = 0.0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            sum += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowTexel, p.z - bias));
    return sum / 9.0;
}

void main()
{
    vec3 n = normalize(vNormal);
    vec3 light = uAmbient + vVertexLight;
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
    vec3 color = base.rgb * light;
    if (uEmissionMode == 1)
    {
        color += uEmission;
    }
    else if (uEmissionMode >= 2)
    {
        vec2 uv = vUv * uEmissionScale + uEmissionOffset;
        float shape;
        if (uEmissionMode == 2)
            shape = texture(uEmissionMap, uv).r;
        else
            shape = 0.5 + 0.5 * sin(6.2831853 * uv.x) * sin(6.2831853 * uv.y + 1.3);
        color += uEmission * shape;
    }
    fragColor = vec4(color, base.a);
}
)";

const char* const depthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uLightViewProjection;
void main()
{
    gl_Position = uLightViewProjection * uModel * vec4(aPosition, 1.0);
}
)";

const char* const depthFragment = R"(#version 330 core
void main()
{
}
)";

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
