/*
 * Turns UTF-8 text into textured triangles, using glyphs baked once into a single-channel atlas
 * texture. Load rasterises the character ranges at one fixed height and keeps a flat glyph table
 * beside the texture; measuring, wrapping and vertex building then share that table and scale its
 * numbers to the requested pixel height. Text is decoded one code point at a time and looked up in
 * the table, so measured and drawn widths agree. Load and Release need a current OpenGL context,
 * while the text methods touch only memory.
 */
#include "render/font.h"

#include <fstream>
#include <iterator>
#include <stb_truetype.h>
#include <vector>

namespace Wistmoor::Render
{

// Decodes the UTF-8 sequence at `i` and moves `i` past it; `i` must be below the text's size. Bad
// input yields '?' and advances by one byte, so a caller's loop always ends.
unsigned NextCodepoint(const std::string& text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned c = byte(i);
    // The lead byte's high bits give the number of continuation bytes, with -1 for a byte that
    // cannot start a sequence.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0))
    {
        ++i;
        return '?';
    }
    if (extra == 0)
    {
        ++i;
        return c;
    }
    // Keeps the lead byte's payload bits. For C3 A9, `extra` is 1, the mask is 0x1F and `code`
    // starts as 3; the next byte adds 0x29, giving 0xE9.
    unsigned code = c & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k)
    {
        const unsigned next = byte(i + static_cast<std::size_t>(k));
        if ((next & 0xC0) != 0x80)
        {
            // Skips just the lead byte, so the byte that broke the sequence is decoded by itself:
            // C3 41 gives '?' and then 'A'.
            ++i;
            return '?';
        }
        code = (code << 6) | (next & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return code;
}

bool Font::Load(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot read the font " + path + " (fonts-dejavu-core is needed); texts are not drawn";
        return false;
    }
    const std::vector<unsigned char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (data.empty() || stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)) == 0)
    {
        error = "the font " + path + " is not a TrueType font; texts are not drawn";
        return false;
    }
    int ascent = 0;
    int descent = 0;
    int lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    // The same height is used for packing below, so these metrics and the glyph boxes share one
    // scale. The descent is typically negative, as it lies below the baseline.
    const float scale = stbtt_ScaleForPixelHeight(&info, bakeHeight);
    _ascent = static_cast<float>(ascent) * scale;
    _descent = static_cast<float>(descent) * scale;
    _lineGap = static_cast<float>(lineGap) * scale;

    std::vector<unsigned char> bitmap(static_cast<std::size_t>(atlasSize) * atlasSize);
    std::vector<std::vector<stbtt_packedchar>> packed(std::size(ranges));
    std::vector<stbtt_pack_range> packRanges(std::size(ranges));
    for (std::size_t r = 0; r < std::size(ranges); ++r)
    {
        // Sized before its address is taken: the packer writes through this pointer, so neither
        // vector may be resized until packing ends.
        packed[r].resize(ranges[r].count);
        packRanges[r] = {};
        packRanges[r].font_size = bakeHeight;
        packRanges[r].first_unicode_codepoint_in_range = static_cast<int>(ranges[r].first);
        packRanges[r].num_chars = static_cast<int>(ranges[r].count);
        packRanges[r].chardata_for_range = packed[r].data();
    }
    stbtt_pack_context pack;
    // One pixel of padding between glyphs keeps linear filtering from blending in a neighbour's
    // edge.
    if (stbtt_PackBegin(&pack, bitmap.data(), atlasSize, atlasSize, 0, 1, nullptr) == 0)
    {
        error = "cannot lay out the font " + path;
        return false;
    }
    stbtt_PackFontRanges(&pack, data.data(), 0, packRanges.data(), static_cast<int>(packRanges.size()));
    stbtt_PackEnd(&pack);
    _glyphs.clear();
    // Glyphs are appended in the order of `ranges`, without gaps; Find computes its indices from
    // that order.
    for (const auto& range : packed)
    {
        for (const stbtt_packedchar& b : range)
        {
            _glyphs.push_back({static_cast<float>(b.x0) / atlasSize, static_cast<float>(b.y0) / atlasSize,
                               static_cast<float>(b.x1) / atlasSize, static_cast<float>(b.y1) / atlasSize, b.xoff,
                               b.yoff, b.xoff2 - b.xoff, b.yoff2 - b.yoff, b.xadvance});
        }
    }
    glGenTextures(1, &_texture);
    glBindTexture(GL_TEXTURE_2D, _texture);
    // Rows are tightly packed single bytes, whereas OpenGL by default expects rows aligned to four
    // bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlasSize, atlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, bitmap.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

void Font::Release()
{
    if (_texture != 0)
    {
        glDeleteTextures(1, &_texture);
        // Zero marks the texture as gone, making a second call harmless. The glyph table stays, so
        // measuring still works.
        _texture = 0;
    }
}

// The table must not be empty; Width and AppendLine check that first. `base` counts the glyphs of
// the ranges already passed.
const Font::Glyph* Font::Find(unsigned codepoint) const
{
    std::size_t base = 0;
    for (const Range& r : ranges)
    {
        if (codepoint >= r.first && codepoint < r.first + r.count)
        {
            return &_glyphs[base + codepoint - r.first];
        }
        base += r.count;
    }
    // Unknown characters fall back to '?', which requires the first range to contain it.
    return &_glyphs['?' - ranges[0].first];
}

float Font::Width(const std::string& line, float pixelHeight) const
{
    if (_glyphs.empty())
    {
        return 0;
    }
    float width = 0;
    for (std::size_t i = 0; i < line.size();)
    {
        width += Find(NextCodepoint(line, i))->advance;
    }
    // Advances are stored at the baked height, so the sum scales linearly: twice that height gives
    // twice the width.
    return width * pixelHeight / bakeHeight;
}

// Breaks greedily at spaces and keeps explicit line breaks. With equal-width characters and room
// for five, "ab cd ef" becomes "ab cd" and "ef". A `maxWidth` of zero or less turns off breaking
// at spaces.
std::vector<std::string> Font::Wrap(const std::string& text, float pixelHeight, float maxWidth) const
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The comparison includes the end position, so empty text gives one empty line and a trailing
    // line break gives a final empty one.
    while (start <= text.size())
    {
        std::size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string line;
        std::size_t word = 0;
        while (word <= paragraph.size())
        {
            std::size_t space = paragraph.find(' ', word);
            std::string next = paragraph.substr(word, space == std::string::npos ? std::string::npos : space - word);
            std::string candidate = line.empty() ? next : line + " " + next;
            // A non-empty line is required before breaking, so a word wider than `maxWidth` gets a
            // line to itself and is not split.
            if (!line.empty() && maxWidth > 0 && Width(candidate, pixelHeight) > maxWidth)
            {
                lines.push_back(line);
                line = next;
            }
            else
            {
                line = candidate;
            }
            if (space == std::string::npos)
            {
                break;
            }
            word = space + 1;
        }
        lines.push_back(line);
        if (end == std::string::npos)
        {
            break;
        }
        start = end + 1;
    }
    return lines;
}

// Appends six vertices per character to `out`, keeping what is already there. `y` is the baseline,
// not the top of the line.
void Font::AppendLine(const std::string& line, float x, float y, float pixelHeight, Platform::Color color,
                      std::vector<FlatVertex>& out) const
{
    if (_glyphs.empty())
    {
        return;
    }
    const float s = pixelHeight / bakeHeight;
    float pen = x;
    for (std::size_t i = 0; i < line.size();)
    {
        const Glyph* g = Find(NextCodepoint(line, i));
        // Baked offsets are y down from the baseline; the screen is y up.
        const float w = g->width * s;
        const float h = g->height * s;
        const float left = pen + g->xoff * s;
        // With `s` 0.5, `y` 100, `yoff` -20 and height 24, the top is 110 and the bottom 98, two
        // pixels below the baseline.
        const float top = y - g->yoff * s;
        const float bottom = top - h;
        // The bottom corners take `y1` because atlas rows run downward while screen y runs upward.
        const FlatVertex a{left, bottom, 0, g->x0, g->y1, color.r, color.g, color.b, color.a};
        const FlatVertex b{left + w, bottom, 0, g->x1, g->y1, color.r, color.g, color.b, color.a};
        const FlatVertex c{left + w, top, 0, g->x1, g->y0, color.r, color.g, color.b, color.a};
        const FlatVertex d{left, top, 0, g->x0, g->y0, color.r, color.g, color.b, color.a};
        out.insert(out.end(), {a, b, c, a, c, d});
        pen += g->advance * s;
    }
}

} // namespace Wistmoor::Render
