/*
 * Measures rendered sound as levels in dBFS and as frequency content. The level functions reduce
 * the samples to one amplitude and convert it with ToDb. SpectralCentroid cuts its input into
 * windows, gets each one's bins from PowerSpectrum, which runs Fft, and pools them into one mean.
 * Nothing is kept between calls.
 */
#include "platform/audio/audio_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace Wistmoor::Platform
{

namespace
{

constexpr float silentDb = -200;

// An amplitude of 1 gives 0 and 0.5 gives about -6.02. The limit 1e-10 is itself -200 dB, so the
// curve meets silentDb without a jump and log10 never sees 0.
float ToDb(double amplitude)
{
    return amplitude > 1e-10 ? static_cast<float>(20.0 * std::log10(amplitude)) : silentDb;
}

/// In-place iterative radix-2 transform; `a.size()` is a power of two.
void Fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    // Reorders the samples by bit-reversed index, with j counting in reverse: for n = 8, i = 1
    // pairs with j = 4 and i = 3 with j = 6. Swapping only when i < j keeps a pair from being
    // swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
        {
            j ^= bit;
        }
        j ^= bit;
        if (i < j)
        {
            std::swap(a[i], a[j]);
        }
    }
    // Each round joins neighbouring transforms of len / 2 into ones of len, until one covers the
    // whole array.
    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -6.283185307179586 / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len)
        {
            std::complex<double> w(1, 0);
            for (std::size_t k = 0; k < len / 2; ++k)
            {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

} // namespace

float PeakDbfs(const float* interleaved, std::size_t frames)
{
    float peak = 0;
    for (std::size_t i = 0; i < 2 * frames; ++i)
    {
        peak = std::max(peak, std::fabs(interleaved[i]));
    }
    return ToDb(peak);
}

float RmsDbfs(const float* interleaved, std::size_t frames)
{
    double sum = 0;
    for (std::size_t i = 0; i < 2 * frames; ++i)
    {
        sum += static_cast<double>(interleaved[i]) * interleaved[i];
    }
    // The check avoids dividing by zero frames.
    return frames > 0 ? ToDb(std::sqrt(sum / static_cast<double>(2 * frames))) : silentDb;
}

std::vector<float> PowerSpectrum(const float* mono, std::size_t available, std::size_t size)
{
    std::vector<std::complex<double>> a(size);
    for (std::size_t i = 0; i < size && i < available; ++i)
    {
        // The weight rises from 0 at the first sample to 1 in the middle, which softens the
        // window's edges and limits leakage between bins.
        const double hann =
            0.5 - 0.5 * std::cos(6.283185307179586 * static_cast<double>(i) / static_cast<double>(size));
        a[i] = mono[i] * hann;
    }
    Fft(a);
    // For real input the upper half mirrors the lower, so these bins hold everything.
    std::vector<float> power(size / 2 + 1);
    for (std::size_t k = 0; k < power.size(); ++k)
    {
        power[k] = static_cast<float>(std::norm(a[k]));
    }
    return power;
}

float SpectralCentroid(const float* mono, std::size_t count, int rate)
{
    constexpr std::size_t window = 2048;
    double weighted = 0;
    double total = 0;
    for (std::size_t at = 0; at < count; at += window)
    {
        // The last window may be short: with 3000 samples the second one has 952, and the rest
        // counts as silence.
        const std::vector<float> p = PowerSpectrum(mono + at, count - at, window);
        // Bin 0 is the constant offset, not a tone, and is left out.
        for (std::size_t k = 1; k < p.size(); ++k)
        {
            weighted += static_cast<double>(p[k]) * static_cast<double>(k) * rate / static_cast<double>(window);
            total += p[k];
        }
    }
    return total > 1e-20 ? static_cast<float>(weighted / total) : 0.0f;
}

std::vector<float> MonoOf(const float* interleaved, std::size_t frames)
{
    std::vector<float> mono(frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        mono[i] = 0.5f * (interleaved[2 * i] + interleaved[2 * i + 1]);
    }
    return mono;
}

} // namespace Wistmoor::Platform
