#pragma once

#include "render/gl_util.h"

#include <string>
#include <vector>

namespace Wistmoor::Render
{

/// DejaVu Sans baked once into an alpha atlas (Latin-1, Latin Extended-A, general punctuation, the euro sign), laid
/// out at any pixel size; other characters draw as "?".
class Font
{
public:
    /// Bakes the font file into a texture in the current context; false with `error` when the file cannot be read.
    bool Load(const std::string& path, std::string& error);

    void Release();

    bool loaded() const { return _texture != 0; }

    GLuint texture() const { return _texture; }

    /// Pixels from one baseline to the next at `pixelHeight`.
    float LineHeight(float pixelHeight) const { return (_ascent - _descent + _lineGap) * pixelHeight / bakeHeight; }

    float Ascent(float pixelHeight) const { return _ascent * pixelHeight / bakeHeight; }

    /// Width in pixels of one line of UTF-8 text at `pixelHeight`.
    float Width(const std::string& line, float pixelHeight) const;

    /// Splits UTF-8 text at newlines and, where a line is wider than `maxWidth` pixels, between words.
    std::vector<std::string> Wrap(const std::string& text, float pixelHeight, float maxWidth) const;

    /// Appends the quads of one line whose baseline starts at (x, y), screen pixels with y up.
    void AppendLine(const std::string& line, float x, float y, float pixelHeight, Platform::Color color,
                    std::vector<FlatVertex>& out) const;

    static constexpr float bakeHeight = 48;

private:
    struct Glyph
    {
        float x0, y0, x1, y1;
        float xoff, yoff, width, height, advance;
    };

    struct Range
    {
        unsigned first;
        unsigned count;
    };

    const Glyph* Find(unsigned codepoint) const;

    static constexpr int atlasSize = 1024;
    static constexpr Range ranges[] = {{32, 224}, {0x100, 0x80}, {0x2010, 0x4F}, {0x20AC, 1}};

    GLuint _texture = 0;
    std::vector<Glyph> _glyphs;
    float _ascent = 0;
    float _descent = 0;
    float _lineGap = 0;
};

/// The next code point of UTF-8 text at `i`, advancing `i`; malformed bytes read as '?'.
unsigned NextCodepoint(const std::string& text, std::size_t& i);

} // namespace Wistmoor::Render
