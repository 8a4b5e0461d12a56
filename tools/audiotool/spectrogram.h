#pragma once

#include <string>
#include <vector>

namespace Wistmoor::Tools
{

/// A moment of the run to mark above the spectrogram: a tick (a footstep) or a labelled line, and an optional span.
struct Mark
{
    double time = 0;
    /// Seconds the mark lasts (a chase); 0 is a moment.
    double length = 0;
    std::string label;
    /// Row of the marker band: 0 footsteps, 1 the guards' cues, 2 chases.
    int row = 0;
    unsigned char rgb[3] = {255, 255, 255};
};

struct SpectrogramOptions
{
    double seconds = 60;
    int pixelsPerSecond = 20;
    int height = 360;
    float lowHz = 40;
    float highHz = 16000;
    std::string title;
};

/// Draws a log-frequency spectrogram of mono samples with the marks above it; false with `error` when the picture
/// cannot be written.
bool WriteSpectrogram(const std::vector<float>& mono, int rate, const std::vector<Mark>& marks,
                      const SpectrogramOptions& options, const std::string& path, std::string& error);

} // namespace Wistmoor::Tools
