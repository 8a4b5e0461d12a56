// The audio project reader and the WAV decoder take files that designers edit and tools export: any bytes must give
// a project, a sound or an error, never a crash. The first byte picks the reader.

#include "platform/audio/audio_project.h"
#include "platform/audio/sound_synth.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string error;
    if (data[0] & 1)
    {
        Wistmoor::Platform::SampleBuffer buffer;
        float seconds = 0;
        Wistmoor::Platform::WavDuration(text, "fuzz.wav", seconds, error);
        Wistmoor::Platform::DecodeWav(text, "fuzz.wav", buffer, error);
    }
    else
    {
        Wistmoor::Platform::AudioProject::Parse(text, "fuzz.json", error);
    }
    return 0;
}
