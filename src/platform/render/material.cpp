/*
 * Looks up named material properties, with a default for those not set, and reads a material from
 * JSON. Reading merges the members into a copy of the target and hands the copy over at the end,
 * so a failed read leaves the target unchanged. The getters do not add entries; ColorRef does, and
 * HasProperty then reports the name.
 */
#include "platform/render/material.h"

#include "platform/reflection/field_codec.h"

namespace Wistmoor::Platform
{

namespace
{

template <class V>
V Lookup(const std::map<std::string, V>& map, const std::string& name, V fallback)
{
    auto it = map.find(name);
    return it != map.end() ? it->second : fallback;
}

// Entries are merged: names absent from the section keep their old value, and a missing section
// counts as success. After a failure `out` may hold the entries read before the bad one, so
// ReadField passes the maps of its working copy.
template <class V>
bool ReadMap(const Json& j, const char* key, std::map<std::string, V>& out, FieldReadContext& ctx)
{
    if (!j.contains(key))
    {
        return true;
    }
    FieldPathScope scope(ctx, key);
    const Json& section = j[key];
    if (!section.is_object())
    {
        return ctx.Expected("an object of property names", section);
    }
    for (const auto& [name, value] : section.items())
    {
        FieldPathScope inner(ctx, name);
        V v{};
        if (!FieldCodec<V>::Read(value, v, ctx))
        {
            return false;
        }
        out[name] = v;
    }
    return true;
}

} // namespace

Color Material::GetColor(const std::string& name) const
{
    return Lookup(_colors, name, Color::white());
}

float Material::GetFloat(const std::string& name) const
{
    return Lookup(_floats, name, 0.0f);
}

std::string Material::GetTexture(const std::string& name) const
{
    return Lookup(_textures, name, std::string());
}

Vector2 Material::GetTextureOffset(const std::string& name) const
{
    return Lookup(_offsets, name, Vector2::zero());
}

Vector2 Material::GetTextureScale(const std::string& name) const
{
    return Lookup(_scales, name, Vector2::one());
}

bool Material::HasProperty(const std::string& name) const
{
    // An offset or a scale alone does not count as having the property.
    return _colors.count(name) != 0 || _floats.count(name) != 0 || _textures.count(name) != 0;
}

// The reference survives later additions, as std::map does not move its nodes, but not a ReadField
// that replaces the material.
Color& Material::ColorRef(const std::string& name)
{
    return _colors.try_emplace(name, Color::white()).first->second;
}

bool Material::ReadField(const Json& j, Material& out, FieldReadContext& ctx)
{
    if (!j.is_object())
    {
        return ctx.Expected("a material object", j);
    }
    for (const auto& [key, value] : j.items())
    {
        // Checked before any value is read, so a misspelt member fails instead of being ignored.
        if (key != "shader" && key != "color" && key != "colors" && key != "floats" && key != "textures" &&
            key != "offsets" && key != "scales")
        {
            FieldPathScope scope(ctx, key);
            return ctx.Fail("unknown member; a material has shader, color, colors, floats, textures, offsets, scales");
        }
    }
    Material m = out;
    if (j.contains("shader"))
    {
        FieldPathScope scope(ctx, "shader");
        if (!FieldCodec<std::string>::Read(j["shader"], m.shader, ctx))
        {
            return false;
        }
    }
    if (j.contains("color"))
    {
        FieldPathScope scope(ctx, "color");
        Color c;
        if (!FieldCodec<Color>::Read(j["color"], c, ctx))
        {
            return false;
        }
        // Stored before "colors" is read, so colors._Color wins when both are present.
        m._colors["_Color"] = c;
    }
    if (!ReadMap(j, "colors", m._colors, ctx) || !ReadMap(j, "floats", m._floats, ctx) ||
        !ReadMap(j, "textures", m._textures, ctx) || !ReadMap(j, "offsets", m._offsets, ctx) ||
        !ReadMap(j, "scales", m._scales, ctx))
    {
        return false;
    }
    out = std::move(m);
    return true;
}

} // namespace Wistmoor::Platform
