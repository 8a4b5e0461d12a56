#pragma once

#include "platform/core/json.h"
#include "platform/math/math.h"

#include <map>
#include <string>

namespace Wistmoor::Platform
{

struct FieldReadContext;

/// How a surface is drawn: a shader name and named properties ("_Color", "_Emission", "_MainTex", "_EmissionMap").
///
/// In a file: {"shader": "Standard", "colors": {"_Color": [1, 1, 1], "_Emission": "#FFEB04"},
/// "floats": {"_Glossiness": 0.2}, "textures": {"_EmissionMap": "glow"}, "offsets": {"_EmissionMap": [0, 0]},
/// "scales": {"_EmissionMap": [1, 1]}}. "color" is short for colors._Color.
class Material
{
public:
    std::string shader = "Standard";

    /// "_Color"; white unless set.
    Color color() const { return GetColor("_Color"); }

    void SetColor(Color c) { SetColor("_Color", c); }

    /// A colour property; white for one that was never set (the renderer's default).
    Color GetColor(const std::string& name) const;

    void SetColor(const std::string& name, Color c) { _colors[name] = c; }

    /// A float property; 0 for one that was never set.
    float GetFloat(const std::string& name) const;

    void SetFloat(const std::string& name, float value) { _floats[name] = value; }

    /// A texture's resource name; empty when none.
    std::string GetTexture(const std::string& name) const;

    void SetTexture(const std::string& name, const std::string& texture) { _textures[name] = texture; }

    /// Where a texture starts, in texture widths (the scrolling glow moves it); zero unless set.
    Vector2 GetTextureOffset(const std::string& name) const;

    void SetTextureOffset(const std::string& name, Vector2 offset) { _offsets[name] = offset; }

    /// How often a texture repeats across the surface; one unless set.
    Vector2 GetTextureScale(const std::string& name) const;

    void SetTextureScale(const std::string& name, Vector2 scale) { _scales[name] = scale; }

    /// True when the colour, float or texture property has been set.
    bool HasProperty(const std::string& name) const;

    /// The colour property for writing in place (animation), created white when missing.
    Color& ColorRef(const std::string& name);

    const std::map<std::string, Color>& colors() const { return _colors; }

    const std::map<std::string, float>& floats() const { return _floats; }

    const std::map<std::string, std::string>& textures() const { return _textures; }

    static bool ReadField(const Json& j, Material& out, FieldReadContext& ctx);

private:
    std::map<std::string, Color> _colors;
    std::map<std::string, float> _floats;
    std::map<std::string, std::string> _textures;
    std::map<std::string, Vector2> _offsets;
    std::map<std::string, Vector2> _scales;
};

} // namespace Wistmoor::Platform
