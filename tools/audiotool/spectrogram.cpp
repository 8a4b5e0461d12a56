/*
 * Turns mono samples into a PNG: a marker band on top, a log-frequency spectrogram below it, and a
 * time axis at the bottom. Everything is painted into one RGB buffer in memory and written out
 * once at the end, so later drawing covers earlier drawing. Each pixel column gets one power
 * spectrum, whose bins become decibels and then a colour. Text and shapes all end in the same
 * clipped pixel write, so callers need not check the picture's edges.
 */
#include "spectrogram.h"

#include "platform/audio/audio_analysis.h"

#include <algorithm>
#include <cmath>
#include <stb_easy_font.h>
#include <stb_image_write.h>

namespace Wistmoor::Tools
{

namespace
{

constexpr int bandHeight = 66;
constexpr int axisHeight = 18;
constexpr int margin = 48;

// The buffer is not sized here: rgb must hold width * height * 3 bytes before anything is drawn,
// since Put checks coordinates against width and height only.
struct Image
{
    int width;
    int height;
    std::vector<unsigned char> rgb;

    void Put(int x, int y, const unsigned char* c)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
        {
            std::copy(c, c + 3, rgb.begin() + 3 * (static_cast<std::ptrdiff_t>(y) * width + x));
        }
    }

    // The right and bottom edges are exclusive, so x1 == x0 draws nothing and x0 + 1 gives a
    // one-pixel line.
    void Fill(int x0, int y0, int x1, int y1, const unsigned char* c)
    {
        for (int y = y0; y < y1; ++y)
        {
            for (int x = x0; x < x1; ++x)
            {
                Put(x, y, c);
            }
        }
    }

    /// Text from stb_easy_font's quads, at its own size (about 7 pixels high).
    void Text(int x, int y, const std::string& text, const unsigned char* c)
    {
        // Shared by every call, so text must be drawn from one thread at a time.
        static char buffer[60000];
        std::string copy = text;
        const int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, buffer, sizeof buffer);
        for (int q = 0; q < quads; ++q)
        {
            // A quad is four 16-byte vertices (x, y, z, colour), 64 bytes in all; floats 0 and 1
            // are its first corner, 8 and 9 the opposite one.
            const float* v = reinterpret_cast<const float*>(buffer + q * 64);
            Fill(x + static_cast<int>(v[0]), y + static_cast<int>(v[1]), x + static_cast<int>(v[8]),
                 y + static_cast<int>(v[9]), c);
        }
    }
};

/// Night blue through violet and ember to pale yellow.
void Colour(float t, unsigned char* out)
{
    static const float stops[5][3] = {{8, 8, 24}, {60, 20, 110}, {180, 40, 90}, {250, 140, 40}, {255, 250, 190}};
    t = std::clamp(t, 0.0f, 1.0f) * 4;
    // Capped at 3 so that i + 1 stays inside the table: t = 1 scales to 4, giving i = 3 and f = 1,
    // which is exactly the last stop.
    const int i = std::min(static_cast<int>(t), 3);
    const float f = t - static_cast<float>(i);
    for (int c = 0; c < 3; ++c)
    {
        out[c] = static_cast<unsigned char>(stops[i][c] + (stops[i + 1][c] - stops[i][c]) * f);
    }
}

} // namespace

bool WriteSpectrogram(const std::vector<float>& mono, int rate, const std::vector<Mark>& marks,
                      const SpectrogramOptions& o, const std::string& path, std::string& error)
{
    const int columns = static_cast<int>(o.seconds * o.pixelsPerSecond);
    Image img{columns + margin + 8, o.height + bandHeight + axisHeight + 24, {}};
    img.rgb.assign(static_cast<std::size_t>(img.width) * img.height * 3, 16);
    const unsigned char grey[3] = {150, 150, 160};
    const unsigned char white[3] = {235, 235, 240};
    img.Text(margin, 4, o.title, white);
    const int top = bandHeight + 20;
    constexpr std::size_t window = 4096;
    const std::size_t hop = static_cast<std::size_t>(rate / o.pixelsPerSecond);
    for (int x = 0; x < columns; ++x)
    {
        const std::size_t at = static_cast<std::size_t>(x) * hop;
        // Centres the window on the column's time, except near the beginning, where it starts at
        // sample 0. At 48000 Hz and 20 pixels per second, column 1 is at sample 2400 and reads
        // from 352.
        const std::size_t start = at > window / 2 ? at - window / 2 : 0;
        if (start >= mono.size())
        {
            // Columns past the end of the audio keep the background grey.
            break;
        }
        const std::vector<float> p = Platform::PowerSpectrum(mono.data() + start, mono.size() - start, window);
        for (int y = 0; y < o.height; ++y)
        {
            // Log frequency, high at the top; each row takes the strongest bin it covers.
            const float f0 = o.lowHz * std::pow(o.highHz / o.lowHz, static_cast<float>(o.height - y - 1) / o.height);
            const float f1 = o.lowHz * std::pow(o.highHz / o.lowHz, static_cast<float>(o.height - y) / o.height);
            std::size_t k0 = static_cast<std::size_t>(f0 * window / rate);
            // Low rows are narrower than a bin, so each takes at least one. At 48000 Hz the
            // default bottom row spans about 40 to 40.7 Hz, and both ends fall in bin 3.
            std::size_t k1 = std::max(k0 + 1, static_cast<std::size_t>(f1 * window / rate));
            float power = 0;
            for (std::size_t k = k0; k < k1 && k < p.size(); ++k)
            {
                power = std::max(power, p[k]);
            }
            // The tiny offset keeps the logarithm finite for silence and for rows above the last
            // bin.
            const float db = 10 * std::log10(power + 1e-20f);
            unsigned char c[3];
            // Maps -40 dB to the darkest colour and 50 dB to the brightest; 5 dB lands in the
            // middle.
            Colour((db + 40) / 90, c);
            img.Put(margin + x, top + y, c);
        }
    }
    for (float hz : {100.0f, 1000.0f, 10000.0f})
    {
        // Inverts the row formula above, so ticks line up with the bins: with the defaults, 100 Hz
        // is 55 rows above the bottom one.
        const int y =
            top + o.height - 1 - static_cast<int>(std::log(hz / o.lowHz) / std::log(o.highHz / o.lowHz) * o.height);
        img.Fill(margin - 6, y, margin, y + 1, grey);
        img.Text(4, y - 6, hz >= 1000 ? std::to_string(static_cast<int>(hz / 1000)) + "kHz" : "100Hz", grey);
    }
    for (int s = 0; s <= static_cast<int>(o.seconds); s += 10)
    {
        const int x = margin + s * o.pixelsPerSecond;
        img.Fill(x, top + o.height, x + 1, top + o.height + 5, grey);
        img.Text(x - 6, top + o.height + 7, std::to_string(s) + "s", grey);
    }
    const char* rows[3] = {"steps", "guards", "chase"};
    for (int r = 0; r < 3; ++r)
    {
        img.Text(4, 22 + r * 20, rows[r], grey);
    }
    for (const Mark& m : marks)
    {
        if (m.time > o.seconds)
        {
            continue;
        }
        const int x = margin + static_cast<int>(m.time * o.pixelsPerSecond);
        const int y = 20 + m.row * 20;
        if (m.length > 0)
        {
            const int x1 = margin + static_cast<int>(std::min(m.time + m.length, o.seconds) * o.pixelsPerSecond);
            // The bar stops at the end of the picture, and a very short span still shows as one
            // pixel.
            img.Fill(x, y + 4, std::max(x1, x + 1), y + 12, m.rgb);
        }
        else
        {
            img.Fill(x, y + 2, x + 1, y + 14, m.rgb);
        }
        if (!m.label.empty())
        {
            // A span's label follows its bar, so the two do not run into each other.
            const int labelX = m.length > 0 ? margin + static_cast<int>((m.time + m.length) * o.pixelsPerSecond) : x;
            // Only labelled marks run a line down through the spectrogram.
            img.Fill(x, y + 14, x + 1, top + o.height, m.rgb);
            img.Text(labelX + 3, y + 3, m.label, m.rgb);
        }
    }
    if (stbi_write_png(path.c_str(), img.width, img.height, 3, img.rgb.data(), img.width * 3) == 0)
    {
        error = "cannot write the picture " + path;
        return false;
    }
    return true;
}

} // namespace Wistmoor::Tools
