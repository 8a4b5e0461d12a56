#pragma once

#include "platform/audio/audio_project.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Wistmoor::Platform
{

/// The mixer's rate, in samples per second.
inline constexpr int audioSampleRate = 48000;

/// Mono samples at `audioSampleRate`, amplitudes about -1..1.
struct SampleBuffer
{
    std::vector<float> samples;
    /// Samples a second; the mixer resamples what is not at its own rate.
    int rate = audioSampleRate;
};

/// Renders a synthesised sound (or loads its WAV file) into samples; deterministic for a given sound and seed.
/// False with `error` naming the file when a WAV file cannot be read.
bool RenderSound(const SoundDef& sound, std::uint32_t seed, SampleBuffer& out, std::string& error);

/// Reads a 16-bit, 8-bit or 32-bit float PCM WAV file (mono or more channels, mixed down) and resamples it to the
/// mixer's rate. `bytes` is the whole file; `name` only labels the error.
bool DecodeWav(const std::string& bytes, const std::string& name, SampleBuffer& out, std::string& error);

/// The length in seconds of a WAV file's sound, from its header; false with `error` when it is not one we read.
bool WavDuration(const std::string& bytes, const std::string& name, float& seconds, std::string& error);

/// A 16-bit PCM stereo WAV file of interleaved samples (clamped to -1..1) at `rate`.
std::string EncodeWav(const std::vector<float>& interleavedStereo, int rate);

} // namespace Wistmoor::Platform
