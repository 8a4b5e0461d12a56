// wistmoor-audiotool: looks at what `wistmoor --headless --audio-out FILE.wav` wrote.
//
//   wistmoor-audiotool levels FILE.wav [--every S]
//       peak and loudness (RMS, dBFS) of the whole file and of every S seconds (default 5)
//   wistmoor-audiotool spectrogram FILE.wav OUT.png [--seconds S] [--trace TRACE.jsonl] [--title TEXT]
//       a spectrogram of the first S seconds (default 60), with footsteps, the guards' cues and chases from the
//       run's trace marked above it

#include "platform/audio/audio_analysis.h"
#include "platform/audio/sound_synth.h"
#include "platform/core/json.h"
#include "spectrogram.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

using namespace Wistmoor;

namespace
{

// Reads a WAV file into interleaved float samples, then either prints its levels as text or draws
// it as a picture with event marks. main sorts the arguments into flags and files and picks the
// command. Both commands load the sound through ReadStereo, and the picture can also take marks
// that MarksFromTrace collects from a JSON-lines trace. Times and window sizes are computed with
// Platform::audioSampleRate, not with a rate taken from the file. The exit code is 0 on success, 1
// when reading or writing fails and 2 for wrong usage.
bool ReadAll(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

/// The left and right channels of a 16-bit stereo WAV as written by the game, as floats.
bool ReadStereo(const std::string& path, std::vector<float>& out, std::string& error)
{
    std::string b;
    if (!ReadAll(path, b))
    {
        error = path + ": cannot be read";
        return false;
    }
    // The size test must come first, since the checks after it index into the header. The layout
    // is fixed: "data" has to stand at byte 36 with samples from byte 44, so a WAV with further
    // chunks before its data is refused. Byte 22 holds the channel count and byte 34 the bits per
    // sample.
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(36, 4, "data") != 0 ||
        static_cast<unsigned char>(b[22]) != 2 || static_cast<unsigned char>(b[34]) != 16)
    {
        error = path + ": not a 16-bit stereo WAV file as the game writes them";
        return false;
    }
    // Counts single samples, not left/right pairs, from the file's real size rather than the
    // length in its header. An odd last byte is dropped.
    const std::size_t samples = (b.size() - 44) / 2;
    out.resize(samples);
    for (std::size_t i = 0; i < samples; ++i)
    {
        const auto lo = static_cast<unsigned char>(b[44 + 2 * i]);
        const auto hi = static_cast<unsigned char>(b[45 + 2 * i]);
        // Joins the little-endian bytes and lets the 16-bit cast restore the sign: 0x00 0x80
        // becomes 0x8000, which is -32768 and so -1.0. The highest result is 32767 / 32768, just
        // under 1.
        out[i] = static_cast<std::int16_t>(lo | hi << 8) / 32768.0f;
    }
    return true;
}

int Levels(const std::string& path, double every)
{
    std::vector<float> s;
    std::string error;
    if (!ReadStereo(path, s, error))
    {
        std::cerr << "wistmoor-audiotool: " << error << "\n";
        return 1;
    }
    // One frame is a left and a right sample, so offsets into `s` are twice the frame number.
    const std::size_t frames = s.size() / 2;
    std::printf("%s: %.1f s, peak %.2f dBFS, rms %.1f dBFS\n", path.c_str(),
                static_cast<double>(frames) / Platform::audioSampleRate, Platform::PeakDbfs(s.data(), frames),
                Platform::RmsDbfs(s.data(), frames));
    const std::size_t step = static_cast<std::size_t>(every * Platform::audioSampleRate);
    // A step of zero, as from "--every 0" or a value that isn't a number, would never advance, so
    // it skips the table and leaves just the line for the whole file.
    for (std::size_t at = 0; step > 0 && at < frames; at += step)
    {
        // The last window may be shorter: 12 s in steps of 5 gives windows of 5, 5 and 2 s.
        const std::size_t n = std::min(step, frames - at);
        std::printf("%7.1f s  peak %7.2f  rms %6.1f\n", static_cast<double>(at) / Platform::audioSampleRate,
                    Platform::PeakDbfs(s.data() + 2 * at, n), Platform::RmsDbfs(s.data() + 2 * at, n));
    }
    return 0;
}

void Colour(Tools::Mark& m, unsigned char r, unsigned char g, unsigned char b)
{
    m.rgb[0] = r;
    m.rgb[1] = g;
    m.rgb[2] = b;
}

/// Footsteps (coloured by the surface last switched on that foot), heard and spotted cues, and chases.
std::vector<Tools::Mark> MarksFromTrace(const std::string& path)
{
    std::vector<Tools::Mark> marks;
    std::ifstream in(path);
    std::string line;
    // Both maps carry state from one line to the next, so the trace has to be in time order: the
    // last switch value of each sound object, and the start time of each enemy's running chase.
    std::map<std::string, std::string> surface;
    std::map<std::string, double> chaseStart;
    while (std::getline(in, line))
    {
        Platform::JsonParseResult parsed = Platform::ParseJson(line, path);
        // Blank or broken lines are skipped, so a trace cut off in mid-line still gives the marks
        // before the cut.
        if (!parsed.ok() || !parsed.value.is_object())
        {
            continue;
        }
        const Platform::Json& j = parsed.value;
        const double t = j.value("t", 0.0);
        const std::string ev = j.value("ev", std::string());
        Tools::Mark m;
        m.time = t;
        if (ev == "audio" && j.value("op", std::string()) == "switch")
        {
            surface[j.value("object", std::string())] = j.value("switch", std::string());
        }
        else if (ev == "audio" && j.value("event", std::string()) == "Play_Footstep")
        {
            // Looks the object up with count first, because operator[] would insert an empty
            // surface for one that was never switched. Such an object counts as "Grass".
            const std::string s = surface.count(j.value("object", std::string())) != 0
                                      ? surface[j.value("object", std::string())]
                                      : "Grass";
            // Any surface other than stone or wood gets the green of grass.
            s == "Stone" ? Colour(m, 190, 190, 200) : s == "Wood" ? Colour(m, 200, 140, 70) : Colour(m, 110, 220, 110);
            marks.push_back(m);
        }
        else if (ev == "audio" && j.value("event", std::string()) == "Play_Enemy_Spot")
        {
            m.row = 1;
            m.label = "spotted";
            Colour(m, 255, 90, 80);
            marks.push_back(m);
        }
        else if (ev == "enemy")
        {
            const std::string name = j.value("name", std::string());
            const std::string state = j.value("state", std::string());
            // Tested before the chase states, so a "heard" during a chase adds its own mark and
            // leaves the chase running.
            if (state == "heard")
            {
                m.row = 1;
                m.label = "heard";
                Colour(m, 255, 220, 80);
                marks.push_back(m);
            }
            else if (state == "aggro" && chaseStart.count(name) == 0)
            {
                // Only the first "aggro" sets the start; repeats don't move it.
                chaseStart[name] = t;
            }
            else if (state != "aggro" && chaseStart.count(name) != 0)
            {
                // The mark is made when the chase ends but dated back to its start: "aggro" at 12
                // s and another state at 20 s give a mark at 12 with length 8. The returned marks
                // are therefore not necessarily sorted by time.
                m.row = 2;
                m.time = chaseStart[name];
                m.length = t - m.time;
                m.label = "chase";
                Colour(m, 255, 140, 40);
                marks.push_back(m);
                // Forgetting the start lets the same enemy begin a new chase later.
                chaseStart.erase(name);
            }
        }
    }
    return marks;
}

int Spectrogram(const std::string& wav, const std::string& png, const Tools::SpectrogramOptions& options,
                const std::string& trace)
{
    std::vector<float> stereo;
    std::string error;
    if (!ReadStereo(wav, stereo, error))
    {
        std::cerr << "wistmoor-audiotool: " << error << "\n";
        return 1;
    }
    // The second argument is a count of frames, hence half the number of interleaved samples.
    const std::vector<float> mono = Platform::MonoOf(stereo.data(), stereo.size() / 2);
    const std::vector<Tools::Mark> marks = trace.empty() ? std::vector<Tools::Mark>() : MarksFromTrace(trace);
    if (!Tools::WriteSpectrogram(mono, Platform::audioSampleRate, marks, options, png, error))
    {
        std::cerr << "wistmoor-audiotool: " << error << "\n";
        return 1;
    }
    return 0;
}

int Usage()
{
    std::cerr << "usage: wistmoor-audiotool levels FILE.wav [--every S]\n"
                 "       wistmoor-audiotool spectrogram FILE.wav OUT.png [--seconds S] [--trace FILE] [--title T]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        return Usage();
    }
    const std::string command = argv[1];
    std::map<std::string, std::string> flags;
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a.rfind("--", 0) == 0)
        {
            // Each flag takes the next argument as its value, whatever it looks like, so a flag in
            // last place is an error. Flags may stand before, between or after the files, and a
            // repeated one keeps its last value.
            if (i + 1 >= argc)
            {
                return Usage();
            }
            flags[a] = argv[++i];
        }
        else
        {
            files.push_back(a);
        }
    }
    if (command == "levels" && files.size() == 1)
    {
        return Levels(files[0], flags.count("--every") != 0 ? std::atof(flags["--every"].c_str()) : 5.0);
    }
    if (command == "spectrogram" && files.size() == 2)
    {
        Tools::SpectrogramOptions o;
        if (flags.count("--seconds") != 0)
        {
            o.seconds = std::atof(flags["--seconds"].c_str());
        }
        // Without a title of its own, the picture is headed with the WAV path as given.
        o.title = flags.count("--title") != 0 ? flags["--title"] : files[0];
        return Spectrogram(files[0], files[1], o, flags.count("--trace") != 0 ? flags["--trace"] : std::string());
    }
    // Reached by an unknown command and by a known one with the wrong number of files.
    return Usage();
}
