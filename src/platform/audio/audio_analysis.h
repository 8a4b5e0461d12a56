#pragma once

#include <cstddef>
#include <vector>

namespace Wistmoor::Platform
{

/// Measures of rendered sound, for tests, the spectrogram tool and anyone tuning the mix by numbers.

/// The highest absolute sample of interleaved stereo, in dBFS (0 is full scale; -inf for silence as -200).
float PeakDbfs(const float* interleaved, std::size_t frames);

/// The root-mean-square level of interleaved stereo, in dBFS (-200 for silence).
float RmsDbfs(const float* interleaved, std::size_t frames);

/// Power spectrum of `size` samples (a power of two, Hann-windowed) from `mono`: size / 2 + 1 bins, bin k at
/// k * rate / size Hz. Missing samples past `available` count as silence.
std::vector<float> PowerSpectrum(const float* mono, std::size_t available, std::size_t size);

/// The power-weighted mean frequency (Hz) of mono samples, averaged over windows of 2048; 0 for silence.
float SpectralCentroid(const float* mono, std::size_t count, int rate);

/// The left and right channels of interleaved stereo averaged into mono.
std::vector<float> MonoOf(const float* interleaved, std::size_t frames);

} // namespace Wistmoor::Platform
