/*
 * Checks what goes into the audio system and the pieces that turn it into samples: parsing project
 * text, reading references from scene fields, decoding and synthesising sounds, and mixing voices.
 * Failures are reported through a return value together with an error text, and the tests check
 * both, since the text is what tells an author where to look. Only the test that loads the game's
 * project builds a test world; the others call the parsers, synthesis and mixer directly on small
 * inputs made in memory. The tests share no state and can run in any order.
 */
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_project.h"
#include "platform/audio/mixer.h"
#include "platform/audio/sound_synth.h"
#include "platform/reflection/field_codec.h"
#include "platform/services/resources.h"
#include "support/test_world.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace Wistmoor;
using namespace Wistmoor::Platform;

namespace
{

// Each text has one fault, and the message must lead to it: file name, then the dotted path of the
// member, with list positions counted from 0. Text that is not valid JSON has no member to name,
// so there the line number follows the file.
TEST(AudioProjectFile, ErrorsNameTheFileAndTheMember)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };

    const Case cases[] = {
        {"{ \"events\": [1, 2] }", "p.json: events: expected an object of names, found array"},
        {"{ \"events\": { \"A\": { \"sound\": { \"type\": \"tine\", \"duration\": 1 } } } }",
         "p.json: events.A.sound.type: unknown value \"tine\"; use tone, noise, chirp, layers, score, wav, silence"},
        {"{ \"events\": { \"A\": { \"sound\": { \"type\": \"tone\" } } } }",
         "p.json: events.A.sound: missing \"duration\" (seconds)"},
        {"{ \"events\": { \"A\": { \"bus\": \"Music\", \"sound\": { \"type\": \"tone\", \"duration\": 1 } } } }",
         "p.json: events.A.bus: no bus \"Music\" in the project"},
        {"{ \"events\": { \"A\": { \"action\": \"Stop\", \"target\": \"B\" } } }",
         "p.json: events.A.target: no event \"B\" in the project"},
        {"{ \"events\": { \"A\": { \"sound\": { \"type\": \"noise\", \"duration\": 1 } },"
         " \"a\": { \"sound\": { \"type\": \"noise\", \"duration\": 1 } } } }",
         "p.json: events.a: the name is given twice"},
        {"{ \"parameters\": { \"V\": { \"min\": 0, \"max\": 10, \"default\": 11 } } }",
         "p.json: parameters.V.default: the value 11 is outside 0 to 10"},
        {"{ \"states\": { \"G\": { \"states\": [\"A\"], \"default\": \"B\" } } }",
         "p.json: states.G.default: \"B\" is not one of the group's states"},
        {"{ \"events\": { \"A\": { \"volume\": \"loud\", \"sound\": { \"type\": \"tone\", \"duration\": 1 } } } }",
         "p.json: events.A.volume: expected a number, found string"},
        {"{ \"events\": { \"A\": { \"sound\": { \"type\": \"wav\", \"file\": \"../secret.wav\" } } } }",
         "p.json: events.A.sound.file: "},
        {"{ \"events\": {\n  \"A\": oops } }", "p.json:2:"},
        {"{ \"event\": {} }", "p.json: event: unknown member"},
        {"{ \"events\": { \"A\": { \"sound\": { \"type\": \"layers\", \"duration\": 1,"
         " \"layers\": [ { \"source\": \"pink\", \"filter\": \"notch\" } ] } } } }",
         "p.json: events.A.sound.layers[0].filter: unknown value \"notch\"; use none, lowpass, highpass, bandpass"},
        {"{ \"events\": { \"A\": { \"sound\": { \"type\": \"layers\", \"duration\": 1, \"layers\": [] } } } }",
         "p.json: events.A.sound.layers: a layers sound needs a list of one or more layers"},
        {"{ \"events\": { \"A\": { \"sound\": { \"type\": \"score\", \"score\": { \"chords\": [0.5] } } } } }",
         "p.json: events.A.sound.score.chords[0]: expected a whole number from -14 to 14"},
        {"{ \"events\": { \"A\": { \"curves\": [ { \"parameter\": \"Nope\", \"points\": [[0, 1]] } ],"
         " \"sound\": { \"type\": \"noise\", \"duration\": 1 } } } }",
         "p.json: events.A.curves[0].parameter: no parameter \"Nope\" in the project"},
        {"{ \"parameters\": { \"P\": {} }, \"events\": { \"A\": { \"sound\": { \"type\": \"noise\", \"duration\": 1 },"
         " \"curves\": [ { \"parameter\": \"P\", \"points\": [[2, 1], [1, 0]] } ] } } }",
         "p.json: events.A.curves[0].points[1]: expected [parameter value, target value], in rising order"},
        {"{ \"events\": { \"A\": { \"sound\": { \"type\": \"silence\", \"duration\": 1 },"
         " \"stems\": [ { \"state\": \"Mood/Dark\", \"sound\": { \"type\": \"noise\", \"duration\": 1 } } ] } } }",
         "p.json: events.A.stems[0].state: \"Mood/Dark\" is not Group/State of a state group of the project"},
        {"{ \"parameters\": { \"P\": {} }, \"events\": { \"A\":"
         " { \"sound\": { \"type\": \"silence\", \"duration\": 1 }, \"stems\": [ { \"level\":"
         " [ { \"parameter\": \"P\", \"points\": [[0, 1]] }, { \"parameter\": \"Q\" } ],"
         " \"sound\": { \"type\": \"noise\", \"duration\": 1 } } ] } } }",
         "p.json: events.A.stems[0].level[1].parameter: no parameter \"Q\" in the project"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // New for each case, so a message left by an earlier one cannot satisfy the search.
        std::string error;
        EXPECT_FALSE(AudioProject::Parse(c.text, "p.json", error).has_value());
        // A substring search, so a message may say more than the expected part but not less.
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST(AudioProjectFile, TheGameProjectLoadsAndABadOneKeepsTheEngineRunning)
{
    Testing::TestWorld w;
    auto& audio = *w.engine().GetSystem<AudioEngine>();
    // ASSERT, because the rest of the test compares against the loaded project.
    ASSERT_TRUE(audio.LoadProject());
    EXPECT_FALSE(audio.project().events().empty());
    for (const EventDef& e : audio.project().events())
    {
        SCOPED_TRACE(e.name);
        // An event needs some way to do something: act on others, loop, have a length of its own,
        // or choose among cases.
        EXPECT_TRUE(e.isAction || e.loop || e.sound.duration > 0 || !e.cases.empty());
    }

    // Well-formed JSON of the wrong shape, so it is the project reader and not the JSON parser
    // that turns it down.
    EXPECT_FALSE(audio.LoadProjectText("{ \"events\": 3 }", "broken.json"));
    EXPECT_EQ(w.CountLog(LogType::Error, "Audio project not loaded: broken.json: events:"), 1);
    // A failed load must leave the old project in place, so a new one may replace it only after it
    // has been read successfully.
    EXPECT_FALSE(audio.project().events().empty()) << "the project in use stays";
}

TEST(AudioReferences, ReadFromSceneFieldsByName)
{
    FieldReadContext ctx;
    ctx.where = "scene.json: object 'x', component SoundManager";
    AudioEventRef event;
    ASSERT_TRUE(AudioEventRef::ReadField(Json("Play_Step"), event, ctx));
    // The ids match although the case differs, so a scene may spell a name in either case.
    EXPECT_EQ(event.id, AudioIdOf("play_step"));
    AudioStateRef state;
    // The text is split at the slash into a group and a value, each with its own id.
    ASSERT_TRUE(AudioStateRef::ReadField(Json("GameState/Menu"), state, ctx));
    EXPECT_EQ(state.groupId, AudioIdOf("GameState"));
    EXPECT_EQ(state.valueId, AudioIdOf("Menu"));
    AudioSwitchRef sw;
    // The same kind of pair can also be given as an object with named members.
    ASSERT_TRUE(AudioSwitchRef::ReadField(Json{{"group", "Surface"}, {"switch", "Stone"}}, sw, ctx));
    EXPECT_EQ(sw.valueId, AudioIdOf("Stone"));
    AudioCallbackMask mask;
    ASSERT_TRUE(AudioCallbackMask::ReadField(Json::array({"EndOfEvent", "Marker"}), mask, ctx));
    // Two names set two bits, 1 and 4, which combine to 5.
    EXPECT_EQ(mask.bits, 0x5u);

    // A group without a value is not a complete reference and is refused.
    EXPECT_FALSE(AudioSwitchRef::ReadField(Json("Surface"), sw, ctx));
    // The error repeats the context's where text, which is how a message leads back to the
    // component in the scene.
    EXPECT_NE(ctx.error.find("component SoundManager"), std::string::npos);
    // A second context, so the error left in the first cannot be mistaken for this one.
    FieldReadContext ctx2;
    EXPECT_FALSE(AudioCallbackMask::ReadField(Json::array({"EndOfEvnt"}), mask, ctx2));
    EXPECT_NE(ctx2.error.find("unknown callback type \"EndOfEvnt\""), std::string::npos);
}

// Builds a minimal 16-bit PCM file in memory: a 44-byte header and then the samples. Samples are
// interleaved, so their count should be a multiple of channels. Numbers are written byte by byte,
// low byte first as the format requires, whatever the byte order of the host.
std::string Wav16(int rate, int channels, const std::vector<std::int16_t>& samples)
{
    auto le32 = [](std::string& s, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
        {
            // Takes the lowest byte first: 36 becomes 36, 0, 0, 0.
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    auto le16 = [](std::string& s, std::uint16_t v)
    {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>(v >> 8));
    };
    std::string s = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, plus two bytes per sample.
    le32(s, static_cast<std::uint32_t>(36 + samples.size() * 2));
    s += "WAVEfmt ";
    le32(s, 16);
    // Format 1 is uncompressed PCM.
    le16(s, 1);
    le16(s, static_cast<std::uint16_t>(channels));
    le32(s, static_cast<std::uint32_t>(rate));
    // Bytes per second, then bytes per frame: 96000 and 4 for stereo at 24 kHz.
    le32(s, static_cast<std::uint32_t>(rate * channels * 2));
    le16(s, static_cast<std::uint16_t>(channels * 2));
    le16(s, 16);
    s += "data";
    le32(s, static_cast<std::uint32_t>(samples.size() * 2));
    for (std::int16_t v : samples)
    {
        le16(s, static_cast<std::uint16_t>(v));
    }
    return s;
}

TEST(SoundSynthesis, WavFilesDecodeToTheMixerRateAndBadOnesAreNamed)
{
    // 0.5 s of stereo at 24 kHz: left full, right silent, mixed down to half amplitude at twice the rate.
    std::vector<std::int16_t> samples;
    // 12000 frames at 24 kHz last 0.5 s. A sample of 16384 out of 32768 is 0.5, and averaging it
    // with the silent right channel gives the 0.25 expected below.
    for (int i = 0; i < 12000; ++i)
    {
        samples.push_back(16384);
        samples.push_back(0);
    }
    const std::string wav = Wav16(24000, 2, samples);
    float seconds = 0;
    std::string error;
    ASSERT_TRUE(WavDuration(wav, "a.wav", seconds, error)) << error;
    EXPECT_FLOAT_EQ(seconds, 0.5f);
    SampleBuffer buffer;
    ASSERT_TRUE(DecodeWav(wav, "a.wav", buffer, error)) << error;
    // 0.5 s at 48 kHz in mono: the 12000 frames are doubled by resampling.
    EXPECT_EQ(buffer.samples.size(), 24000u);
    EXPECT_NEAR(buffer.samples[100], 0.25f, 1e-4f);

    struct Case
    {
        std::string bytes;
        const char* expected;
    };

    // The first 40 bytes end just before the data size, so the second case replaces that size with
    // 0x7fffffff and supplies no data. Byte 34 is the low byte of the bits per sample: 12 for the
    // RIFF header, 8 for the chunk header and 14 into the format fields.
    const Case cases[] = {
        {"RIFX", "b.wav: not a WAV file"},
        {wav.substr(0, 40) + std::string("\xff\xff\xff\x7f", 4), "b.wav: chunk 'data' runs past the end"},
        {[&]
         {
             std::string s = wav;
             s[34] = 24;
             return s;
         }(),
         "b.wav: unsupported WAV format (format 1, 24 bits"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // The error string is reused, but the new file name keeps the earlier decode's messages
        // from matching.
        EXPECT_FALSE(DecodeWav(c.bytes, "b.wav", buffer, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST(SoundSynthesis, SynthesisedSoundsAreDeterministicAndSoftEdged)
{
    SoundDef noise;
    noise.kind = SoundKind::Noise;
    noise.duration = 0.1f;
    SampleBuffer a;
    SampleBuffer b;
    std::string error;
    ASSERT_TRUE(RenderSound(noise, 42, a, error));
    ASSERT_TRUE(RenderSound(noise, 42, b, error));
    // The same definition and seed must give identical samples, so this compares exactly and not
    // within a tolerance.
    EXPECT_EQ(a.samples, b.samples);
    // 0.1 s at 48 kHz.
    ASSERT_EQ(a.samples.size(), 4800u);
    EXPECT_EQ(a.samples.front(), 0.0f); // the fade-in starts at silence
    float peak = 0;
    for (float s : a.samples)
    {
        peak = std::max(peak, std::abs(s));
    }
    EXPECT_LE(peak, noise.gain);
    // The lower bound shows that the sound is really there; silence would meet the upper one.
    EXPECT_GT(peak, noise.gain * 0.5f);
}

// Drives the kernel on bare voices first, where cursor and gains can be inspected, and then the
// Mixer, which owns its voices and has to drop them when they end.
TEST(MixerKernel, MixesRampsLoopsAndFinishes)
{
    auto buffer = std::make_shared<SampleBuffer>();
    buffer->samples = {1, 1, 1, 1};
    MixVoice voices[2];
    voices[0].buffer = buffer;
    voices[0].target.gain = 0.5f;
    // Already at the target gain and marked as started, so this voice plays without a ramp. The
    // other is left unstarted and climbs from 0 to 1 over the block.
    voices[0].left = voices[0].right = 0.5f;
    voices[0].started = true;
    voices[1].buffer = buffer;
    voices[1].target.looping = true;
    voices[1].target.gain = 1;
    // Six stereo frames, so frame n has its left sample at out[2 * n].
    float out[12] = {};
    MixVoices(voices, 2, out, nullptr, 6);
    // Voice 0 plays four samples at 0.5 and finishes; voice 1 ramps 0, 1/6, ... and wraps after four.
    EXPECT_TRUE(voices[0].finished);
    EXPECT_FALSE(voices[1].finished);
    // Six frames through a loop of four samples wrap once and stop at 2.
    EXPECT_DOUBLE_EQ(voices[1].cursor, 2.0);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    EXPECT_FLOAT_EQ(out[2], 0.5f + 1.0f / 6);
    // Frame 5 comes after voice 0 has run out, so only voice 1's ramp is left, at 5/6.
    EXPECT_FLOAT_EQ(out[10], 5.0f / 6);
    // The ramp ends exactly on the target, so the next block can go on from there without a jump.
    EXPECT_FLOAT_EQ(voices[1].left, 1);

    Mixer mixer;
    mixer.Start(9, buffer, false, 1, 0);
    mixer.Render(out, 6);
    // out[0] still held 0.5 from the block above, so this shows that Render replaces the old
    // contents, and that a new voice begins from silence.
    EXPECT_FLOAT_EQ(out[0], 0);
    // The four samples run out within the six frames, so a single Render is enough to remove the
    // voice.
    EXPECT_EQ(mixer.voiceCount(), 0u) << "a played-out voice leaves the mix";
}

} // namespace
