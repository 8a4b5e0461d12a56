// What the mixed output sounds like, measured on captured samples: the game's own audio project for its designed
// sounds, and small projects for the mix's mechanics (stems, ducking, position, occlusion, the limiter).

#include "platform/audio/audio_analysis.h"
#include "platform/audio/audio_engine.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "support/test_world.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace Wistmoor;
using namespace Wistmoor::Platform;

namespace
{

// The path is built from a compile-time directory, so the working directory does not matter. A
// file that cannot be opened is not reported here: the text just comes back empty.
std::string GameProject()
{
    std::ifstream in(std::string(WISTMOOR_TEST_DATA_DIR) + "/../../resources/audio/project.json");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// A test world whose audio engine captures what it mixes.
class Listening
{
public:
    // Capture starts before a test posts anything, so captured() holds a test's output from its
    // first sample. A load failure is recorded with EXPECT because gtest's ASSERT macros return,
    // which a constructor does not allow; the test then runs on.
    explicit Listening(const std::string& project)
    {
        EXPECT_TRUE(audio().LoadProjectText(project, "project.json"));
        audio().StartCapture();
    }

    AudioEngine& audio() { return *w.engine().GetSystem<AudioEngine>(); }

    /// Runs `seconds` and returns the interleaved stereo they produced.
    std::vector<float> Listen(float seconds)
    {
        // The capture keeps growing for the life of the engine, so the size before stepping marks
        // where this stretch begins. The result is a copy of the tail, which stays valid while
        // later calls extend the capture.
        const std::size_t from = audio().captured().size();
        w.StepSeconds(seconds);
        const std::vector<float>& all = audio().captured();
        return std::vector<float>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    }

    GameObject& Place(const std::string& name, Vector3 at)
    {
        GameObject& g = w.Create(name);
        g.transform().SetPosition(at);
        return g;
    }

    // Public because tests also drive the world directly, for instance to load a scene.
    Testing::TestWorld w;
};

// The analysis functions count frames of two floats, hence the halved size.
float Rms(const std::vector<float>& s)
{
    return RmsDbfs(s.data(), s.size() / 2);
}

// Mixed down first, because interleaved left and right values read as one signal would give a
// false spectrum. The mono buffer has one value per frame, so its size is passed undivided.
float Centroid(const std::vector<float>& s)
{
    const std::vector<float> mono = MonoOf(s.data(), s.size() / 2);
    return SpectralCentroid(mono.data(), mono.size(), audioSampleRate);
}

// Mean power of one channel in dB, with side 0 for left and 1 for right. A constant 0.5 gives 10 *
// log10(0.25), about -6 dB. The 1e-20 keeps log10 away from zero, so pure silence reads -200 dB.
// The stretch must not be empty, or the mean is 0 / 0.
float Channel(const std::vector<float>& s, int side)
{
    double sum = 0;
    for (std::size_t i = static_cast<std::size_t>(side); i < s.size(); i += 2)
    {
        sum += static_cast<double>(s[i]) * s[i];
    }
    return static_cast<float>(10 * std::log10(sum / static_cast<double>(s.size() / 2) + 1e-20));
}

/// One footstep on a surface, at a movement state, on a foot at the listener.
std::vector<float> Step(Listening& l, GameObject& foot, const char* surface, int motionState)
{
    // The switch belongs to the foot while the parameter is set without an object. Both are in
    // place before the post, so the step starts with them. The window is 0.4 s for each step,
    // which keeps levels and spectra comparable.
    l.audio().SetSwitch("Surface", surface, &foot);
    l.audio().SetRTPCValue("PlayerMotionState", static_cast<float>(motionState));
    l.audio().PostEvent("Play_Footstep", &foot);
    return l.Listen(0.4f);
}

TEST(DesignedSounds, EveryPlayEventOfTheGameSoundsAndNoneClips)
{
    Listening l(GameProject());
    GameObject& thing = l.Place("Thing", {0, 0, 0});
    for (const EventDef& e : l.audio().project().events())
    {
        // Actions are passed over because they act on other events, and events with stems because
        // what they sound like depends on states and parameters that are not set up here.
        if (e.isAction || !e.stems.empty())
        {
            continue;
        }
        const PlayingId id = l.audio().PostEvent(e.name, &thing);
        // A loop has no end to wait for, so it gets a fixed 6 s. A one-shot gets its own length
        // and a little more: 0.5 s of sound is heard for 0.6 s.
        const std::vector<float> s = l.Listen(e.loop ? 6.0f : e.sound.duration + 0.1f);
        // Keeps a loop from running on under the next event's measurement. The samples were
        // already copied, so the checks below are unaffected.
        l.audio().StopAll();
        EXPECT_NE(id, 0u) << e.name;
        EXPECT_GT(Rms(s), -50.0f) << e.name << " is all but silent";
        EXPECT_LT(PeakDbfs(s.data(), s.size() / 2), 0.0f) << e.name;
    }
}

TEST(DesignedSounds, EachSceneHasItsMusicAndAmbience)
{
    for (const char* scene : {"prologue", "forest", "memory", "credits"})
    {
        // A new engine for each scene, so no music or state carries over from the one before.
        Listening l(GameProject());
        // The scene text is the same empty list each time; only the name differs, so the name
        // alone has to select the music.
        ASSERT_TRUE(l.w.LoadScene(R"({ "objects": [] })", scene).ok) << scene;
        l.audio().PostEvent("Play_Music_Level", nullptr);
        const std::vector<float> music = l.Listen(8);
        EXPECT_GT(Rms(music), -40.0f) << scene;
        EXPECT_LT(PeakDbfs(music.data(), music.size() / 2), 0.0f) << scene;
        l.audio().StopAll();
        // The memory scene is left out of the ambience check. The conversion to std::string makes
        // this compare text, not pointers.
        if (std::string(scene) != "memory")
        {
            l.audio().PostEvent("Play_Ambience", nullptr);
            EXPECT_GT(Rms(l.Listen(4)), -50.0f) << scene;
        }
    }
}

TEST(DesignedSounds, FootstepsOnEachPairOfSurfacesDifferInSpectrum)
{
    Listening l(GameProject());
    GameObject& foot = l.Place("Foot", {0, 0, 0});
    const char* surfaces[] = {"Grass", "Peat", "Stone", "Wood", "Water"};
    std::vector<float> centroids;
    for (const char* s : surfaces)
    {
        centroids.push_back(Centroid(Step(l, foot, s, 2)));
    }
    // Starting b after a compares each pair once: 4 + 3 + 2 + 1 = 10 pairs for five surfaces.
    for (std::size_t a = 0; a < centroids.size(); ++a)
    {
        for (std::size_t b = a + 1; b < centroids.size(); ++b)
        {
            // Larger over smaller, so the order within a pair does not matter. Centroids of 1000
            // and 1100 Hz give 1.1 and fail; 1000 and 1200 Hz give 1.2 and pass.
            const float ratio = std::max(centroids[a], centroids[b]) / std::min(centroids[a], centroids[b]);
            EXPECT_GT(ratio, 1.15f) << surfaces[a] << " " << centroids[a] << " Hz, " << surfaces[b] << " "
                                    << centroids[b] << " Hz";
        }
    }
}

TEST(DesignedSounds, SneakingStepsAreQuieterAndDullerThanRunningOnesAndNoTwoStepsAreAlike)
{
    Listening l(GameProject());
    GameObject& foot = l.Place("Foot", {0, 0, 0});
    const std::vector<float> sneak = Step(l, foot, "Stone", 1);
    const std::vector<float> run = Step(l, foot, "Stone", 3);
    const std::vector<float> runAgain = Step(l, foot, "Stone", 3);
    // 6 dB is a factor of two in amplitude, so a sneaking step has to be less than about half as
    // strong as a running one.
    EXPECT_LT(Rms(sneak), Rms(run) - 6);
    EXPECT_LT(Centroid(sneak), 0.7f * Centroid(run));
    EXPECT_NE(run, runAgain) << "each step varies";

    // Variation has to repeat from run to run, sample for sample. The sneaking step must be the
    // first post here as well, because successive steps differ from each other.
    Listening other(GameProject());
    GameObject& otherFoot = other.Place("Foot", {0, 0, 0});
    EXPECT_EQ(Step(other, otherFoot, "Stone", 1), sneak) << "the same run varies the same way";
}

// The tests below depend on these numbers. Speed 5 is past the top of its curves and Speed 1 below
// their foot, so they mean fully in and fully out. Score, Chase and Cue have silence as their own
// sound, so what is heard of the first two is their stems, and Cue shows only through its ducking.
const char* const mixProject = R"({
  "parameters": { "Speed": { "min": 0, "max": 10 }, "MusicVolume": { "min": 0, "max": 10, "default": 10 },
                  "Near": { "min": 0, "max": 100, "default": 100 } },
  "buses": { "Music": { "volumeParameter": "MusicVolume", "ducked": true }, "SFX": {} },
  "states": { "Mood": { "states": ["Calm", "Dark"], "default": "Calm" } },
  "events": {
    "Score": { "bus": "Music", "loop": true, "sound": { "type": "silence", "duration": 4 }, "stems": [
      { "state": "Mood/Calm", "rise": 0, "fall": 0.5,
        "sound": { "type": "score", "score": { "bpm": 120, "bars": 2, "chords": [0],
                   "parts": [ { "role": "pad", "gain": 0.3 } ] } } },
      { "state": "Mood/Calm", "rise": 0.5, "fall": 0.5, "hold": 1,
        "level": { "parameter": "Speed", "points": [[2, 0], [4, 1]] },
        "sound": { "type": "layers", "duration": 2, "layers": [ { "source": "white", "filter": "highpass",
                   "cutoff": 6000, "gain": 0.3 } ] } },
      { "state": "Mood/Dark", "rise": 0, "fall": 0.5,
        "sound": { "type": "layers", "duration": 2, "layers": [ { "source": "sine", "frequency": 55,
                   "gain": 0.3 } ] } } ] },
    "Chase": { "bus": "Music", "loop": true, "sound": { "type": "silence", "duration": 4 }, "stems": [
      { "rise": 0.2, "fall": 0.2,
        "level": [ { "parameter": "Speed", "points": [[2, 0], [4, 1]] },
                   { "parameter": "Near", "points": [[5, 1], [30, 0]] } ],
        "sound": { "type": "layers", "duration": 2, "layers": [ { "source": "white", "gain": 0.3 } ] } } ] },
    "Drone": { "bus": "Music", "loop": true, "sound": { "type": "tone", "frequency": 220, "gain": 0.3,
               "attack": 0, "duration": 1 } },
    "Cue": { "bus": "SFX", "duck": 0.75, "sound": { "type": "silence", "duration": 1 } },
    "Ping": { "bus": "SFX", "range": 20, "minDistance": 1, "loop": true,
              "sound": { "type": "noise", "gain": 0.3, "duration": 1 } },
    "Loud": { "bus": "SFX", "sound": { "type": "tone", "frequency": 100, "gain": 1, "duration": 1 } } } })";

TEST(MixOutput, TheChaseLayerRisesWithTheParameterHoldsTheHighestWriterAndFallsBackWhenItDrops)
{
    Listening l(mixProject);
    l.audio().PostEvent("Score", nullptr);
    const float calm = Centroid(l.Listen(1));
    l.audio().SetRTPCValue("Speed", 5);
    // Lets the 0.5 s rise finish before the level is measured.
    l.Listen(0.6f);
    const float chase = Centroid(l.Listen(0.5f));
    // Two guards write in turn, one chasing and one walking: the layer stays with the chasing one.
    for (int i = 0; i < 4; ++i)
    {
        // Writes 1, 5, 1, 5, so the high value returns every 0.7 s, inside the stem's hold of 1 s.
        // A longer wait here would let the layer drop out between writes.
        l.audio().SetRTPCValue("Speed", i % 2 == 0 ? 1.0f : 5.0f);
        l.Listen(0.35f);
    }
    l.audio().SetRTPCValue("Speed", 1);
    // The last 5 was written 0.35 s before the loop ended, so this stretch ends 0.85 s after it,
    // still within the hold.
    const float shared = Centroid(l.Listen(0.5f));
    // Together with the 0.5 s above, 1.7 s have passed since Speed fell to 1, more than the 1 s
    // hold and 0.5 s fall combined.
    l.Listen(1.2f);
    const float after = Centroid(l.Listen(0.5f));
    EXPECT_GT(chase, 4 * calm) << "the bright layer came in";
    EXPECT_GT(shared, 0.8f * chase) << "and held while a writer still chased";
    EXPECT_LT(after, 1.5f * calm) << "and went out once none did";
}

TEST(MixOutput, AStemWithTwoLevelCurvesSoundsOnlyWhileBothAreUp)
{
    Listening l(mixProject);
    l.audio().PostEvent("Chase", nullptr);
    // Fast but far, fast and near, fast and half as near, slow and half as near.
    const std::pair<float, float> speedAndNear[] = {{5, 100}, {5, 3}, {5, 17.5f}, {0, 17.5f}};
    std::vector<float> levels;
    // The curves give 1 * 0, 1 * 1, 1 * 0.5 and 0 * 0.5. Near 17.5 lies midway between 5 and 30,
    // hence 0.5, which is 6 dB down.
    for (const auto& [speed, near] : speedAndNear)
    {
        l.audio().SetRTPCValue("Speed", speed);
        l.audio().SetRTPCValue("Near", near);
        // Skips the 0.2 s rise or fall, so only the settled level is measured.
        l.Listen(0.5f);
        levels.push_back(Rms(l.Listen(0.3f)));
    }
    EXPECT_LT(levels[0], -100.0f);
    EXPECT_GT(levels[1], -20.0f);
    EXPECT_NEAR(levels[2], levels[1] - 6, 1.0f) << "the curves multiply";
    EXPECT_LT(levels[3], -100.0f);
}

TEST(MixOutput, AStemOfANewStateComesInOnTheNextBarLineAndTheOldOneFades)
{
    Listening l(mixProject);
    l.audio().PostEvent("Score", nullptr);
    // 120 bpm, four beats: a bar every 2 s. The state changes 0.5 s into the first bar.
    l.Listen(0.5f);
    l.audio().SetState("Mood", "Dark");
    // Covers 0.5 to 1.9 s and ends just short of the bar line at 2 s. The next stretch runs from
    // 1.9 to 2.9 s, so its second half, from 2.4 s, lies wholly in the new bar.
    const std::vector<float> beforeBar = l.Listen(1.4f);
    const std::vector<float> afterBar = l.Listen(1.0f);
    // The power at a frequency in the first or second half of a stretch of output.
    auto at = [](const std::vector<float>& s, float hz, bool secondHalf)
    {
        const std::vector<float> mono = MonoOf(s.data(), s.size() / 2);
        const std::size_t from = secondHalf ? mono.size() / 2 : 0;
        const std::vector<float> p = PowerSpectrum(mono.data() + from, mono.size() / 2, 8192);
        // Adding 0.5 rounds to the nearest bin. At 48 kHz a bin is about 5.9 Hz wide, so 55 Hz
        // falls in bin 9 and 146.8 Hz in bin 25, far enough apart to tell the stems from each
        // other.
        return p[static_cast<std::size_t>(hz * 8192 / audioSampleRate + 0.5f)];
    };
    // A power ratio of 1e-3 is 30 dB.
    EXPECT_LT(at(beforeBar, 55, true), 1e-3f * at(afterBar, 55, true)) << "the 55 Hz stem waits for the bar line";
    const float padRoot = 146.8f;
    EXPECT_LT(at(afterBar, padRoot, true), 1e-3f * at(beforeBar, padRoot, false)) << "the calm stem has faded out";
}

TEST(MixOutput, MusicDucksUnderACueAndComesBack)
{
    Listening l(mixProject);
    l.audio().PostEvent("Drone", nullptr);
    const float open = Rms(l.Listen(1));
    l.audio().PostEvent("Cue", nullptr);
    l.Listen(0.3f);
    // Measured from 0.3 to 0.8 s into the 1 s cue, while it still plays. A duck of 0.75 leaves a
    // quarter of the amplitude, about -12 dB, so the 9 dB limit has some room.
    const float ducked = Rms(l.Listen(0.5f));
    // The cue ends 0.2 s into this wait, which leaves 2.8 s for the music to recover.
    l.Listen(3);
    const float back = Rms(l.Listen(1));
    EXPECT_LT(ducked, open - 9);
    EXPECT_NEAR(back, open, 1.0f);
}

TEST(MixOutput, PositionedSoundsPanFromTheCameraFadeWithDistanceAndDullBehindAWall)
{
    Listening l(mixProject);
    l.Place("Camera", {0, 0.9f, 0}).AddComponent<Camera>();
    GameObject& ping = l.Place("Ping", {4, 0, 4});
    l.audio().PostEvent("Ping", &ping);
    const std::vector<float> right = l.Listen(0.5f);
    EXPECT_GT(Channel(right, 1), Channel(right, 0) + 6) << "to the camera's right";

    ping.transform().SetPosition({0, 0, 8});
    // Run and dropped, so the move itself is not part of the measurement.
    l.Listen(0.3f);
    const std::vector<float> open = l.Listen(0.5f);
    EXPECT_NEAR(Channel(open, 1), Channel(open, 0), 0.5f) << "straight ahead";

    GameObject& wall = l.Place("Wall", {0, 1, 4});
    // Centred on its object, the box spans x from -3 to 3 and y from -1 to 3. The line from the
    // camera to the sound crosses z = 4 at a height of 0.45, so the wall blocks it.
    wall.AddComponent<BoxCollider>().size = {6, 4, 0.5f};
    l.Listen(0.5f);
    const std::vector<float> behindWall = l.Listen(0.5f);
    EXPECT_LT(Rms(behindWall), Rms(open) - 4);
    // A plain drop in gain would leave the centroid where it was; this shows that the high
    // frequencies are cut as well.
    EXPECT_LT(Centroid(behindWall), 0.5f * Centroid(open));

    // 30 is past the event's range of 20. The wall still stands, but it cannot account for a level
    // this low.
    ping.transform().SetPosition({0, 0, 30});
    l.Listen(0.2f);
    EXPECT_LT(Rms(l.Listen(0.5f)), -120.0f) << "beyond its range";
}

TEST(MixOutput, TheLimiterKeepsManyLoudSoundsBelowFullScale)
{
    Listening l(mixProject);
    for (int i = 0; i < 12; ++i)
    {
        // Twelve equal tones started together can add up to 12 times full scale, about 21.6 dB
        // over.
        l.audio().PostEvent("Loud", nullptr);
    }
    const std::vector<float> s = l.Listen(0.8f);
    EXPECT_LT(PeakDbfs(s.data(), s.size() / 2), -0.9f);
    // Without a lower bound, a limiter that muted the mix would pass too.
    EXPECT_GT(Rms(s), -6.0f) << "limited, not silenced";
}

TEST(MixOutput, WithCaptureTheEndOfEventStillComesOnTimeAndTheOutputFollowsTheScriptedClock)
{
    Listening l(mixProject);
    int ends = 0;
    l.audio().PostEvent("Cue", nullptr, AudioCallbackMask::Of({AudioCallbackType::EndOfEvent}),
                        [&](void*, AudioCallbackType, const AudioCallbackInfo&) { ++ends; });
    // The cue lasts 1 s, so the callback must not have come by 0.98 s and must have come once by
    // 1.02 s.
    l.Listen(0.98f);
    EXPECT_EQ(ends, 0);
    l.Listen(0.04f);
    EXPECT_EQ(ends, 1);
    // Two floats per frame for 1.02 s: 97920 at 48 kHz. The 0.5 rounds, since the cast alone would
    // cut a product just under the whole number.
    EXPECT_EQ(l.audio().captured().size(), static_cast<std::size_t>(2 * 1.02 * audioSampleRate + 0.5));
}

} // namespace
