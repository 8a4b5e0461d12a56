/*
 * Turns generated clips into the JSON files of the player's animation: the clips themselves, the
 * push clip, the skeleton, the clip container and the animator controller. For each key, the
 * joints are moved into the character's frame, bone directions become rotations there, and these
 * become rotations relative to the parent. The skeleton goes through the same first two steps, so
 * its offsets fit the clips' rotations. WritePlayerAnimations drives it all: it clears old clips,
 * then generates, formats and writes one clip at a time, and ends with the files that refer to
 * them.
 */
#include "clip_writer.h"

#include "platform/math/quaternion.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

namespace Wistmoor::AnimData
{

using Platform::Quaternion;
using Platform::Vector3;

namespace
{

// The joint whose direction a joint's bone points along; -1 for joints that end a chain.
int BoneChild(int joint)
{
    // Legs branch off the hips and arms off the neck as well, but a joint has only one rotation,
    // so the trunk decides it there.
    switch (joint)
    {
        case Hips:
            return Spine;
        case Spine:
            return Neck;
        case Neck:
            return Head;
        case LeftUpLeg:
            return LeftLeg;
        case LeftLeg:
            return LeftFoot;
        case LeftFoot:
            return LeftToeBase;
        case RightUpLeg:
            return RightLeg;
        case RightLeg:
            return RightFoot;
        case RightFoot:
            return RightToeBase;
        case LeftArm:
            return LeftForeArm;
        case LeftForeArm:
            return LeftHand;
        case RightArm:
            return RightForeArm;
        case RightForeArm:
            return RightHand;
        default:
            return -1;
    }
}

// Joint positions in the character's own frame at that frame (x right, z ahead), from the ground point under it.
std::array<Vector3, JointCount> InCharacter(const Pose& pose)
{
    // Undoes the heading, which turns ahead into (sin, cos) on x and z. At a heading of 90
    // degrees, a joint one metre along the clip's x comes out at x = 0, z = 1: straight ahead.
    const double c = std::cos(pose.heading);
    const double s = std::sin(pose.heading);
    std::array<Vector3, JointCount> local;
    for (int j = 0; j < JointCount; ++j)
    {
        const Vector3 v = pose.joints[static_cast<std::size_t>(j)] - pose.root;
        local[static_cast<std::size_t>(j)] = {static_cast<float>(v.x * c - v.z * s), v.y,
                                              static_cast<float>(v.x * s + v.z * c)};
    }
    return local;
}

// Each joint's rotation in the character's frame: its y axis along the bone, its z axis as near the character's
// ahead (for the feet: as near down) as the bone allows. Chain ends take their parent's.
std::array<Quaternion, JointCount> WorldRotations(const std::array<Vector3, JointCount>& at)
{
    std::array<Quaternion, JointCount> world;
    // Ascending order matters: JointParent gives every joint a parent of lower index, so a chain
    // end finds its parent's rotation already filled in.
    for (int j = 0; j < JointCount; ++j)
    {
        const int child = BoneChild(j);
        if (child < 0)
        {
            world[static_cast<std::size_t>(j)] = world[static_cast<std::size_t>(JointParent(j))];
            continue;
        }
        const Vector3 y = (at[static_cast<std::size_t>(child)] - at[static_cast<std::size_t>(j)]).normalized();
        // A foot's bone itself points mostly ahead, which would leave little of that reference to
        // build z from; down lies well across it.
        const Vector3 reference = (j == LeftFoot || j == RightFoot) ? Vector3::down() : Vector3::forward();
        // Takes out the part of the reference that runs along the bone, which leaves z at right
        // angles to y.
        Vector3 z = (reference - y * Vector3::Dot(y, reference)).normalized();
        // A bone lying along its reference leaves nothing to normalise. Right is perpendicular to
        // both references, so it can stand in for z then.
        if (z.sqrMagnitude() < 0.5f)
        {
            z = Vector3::right();
        }
        const Vector3 x = Vector3::Cross(y, z);
        world[static_cast<std::size_t>(j)] = Quaternion::FromAxes(x, y, z);
    }
    return world;
}

std::array<Quaternion, JointCount> LocalRotations(const std::array<Quaternion, JointCount>& world)
{
    std::array<Quaternion, JointCount> local;
    for (int j = 0; j < JointCount; ++j)
    {
        const int parent = JointParent(j);
        // Solves world = parent's world * local for local. The hips have no parent and keep their
        // rotation; a chain end, which copied its parent's, gets the identity up to rounding.
        local[static_cast<std::size_t>(j)] = parent < 0 ? world[static_cast<std::size_t>(j)]
                                                        : Quaternion::Inverse(world[static_cast<std::size_t>(parent)]) *
                                                              world[static_cast<std::size_t>(j)];
    }
    return local;
}

void AppendFixed(std::string& out, double value, int decimals)
{
    // The CSV writer's integer formatting: the same text on every machine.
    std::string row;
    // The number of decimals indexes this table, so it must lie between 0 and 5.
    static const long long scales[] = {1, 10, 100, 1000, 10000, 100000};
    // Rounding comes before the sign test, so -0.00004 at four decimals is written as 0 and not as
    // -0.
    long long scaled = std::llround(value * static_cast<double>(scales[decimals]));
    if (scaled < 0)
    {
        out += '-';
        scaled = -scaled;
    }
    out += std::to_string(scaled / scales[decimals]);
    long long fraction = scaled % scales[decimals];
    if (fraction != 0)
    {
        std::string digits = std::to_string(fraction);
        // Puts back the leading zeros that to_string drops: 0.0204 at four decimals leaves a
        // fraction of 204, which has to become 0204.
        digits.insert(0, static_cast<std::size_t>(decimals) - digits.size(), '0');
        // Ends before the string runs out, because a non-zero fraction has a non-zero digit.
        while (digits.back() == '0')
        {
            digits.pop_back();
        }
        out += '.' + digits;
    }
}

std::string Quoted(const std::string& text)
{
    // Nothing is escaped, so the text must hold no quotes, backslashes or control characters.
    return "\"" + text + "\"";
}

} // namespace

std::string ClipResourceName(const std::string& clipName)
{
    // Has to match the folder WritePlayerAnimations puts the clips in, animation/player, less the
    // extension.
    return "player/" + clipName;
}

std::string ClipJson(const GeneratedClip& clip)
{
    // Must be at least 1: the list of keys below would otherwise be empty when its last entry is
    // read.
    const int frames = clip.plan.frames;
    std::vector<int> keyed;
    for (int f = 0; f < frames; f += 2)
    {
        keyed.push_back(f);
    }
    // An even number of frames misses its last one: 6 frames give 0, 2, 4 and then 5, while 5
    // frames already end on 4.
    if (keyed.back() != frames - 1)
    {
        keyed.push_back(frames - 1);
    }
    std::vector<std::array<Vector3, JointCount>> positions;
    std::vector<std::array<Quaternion, JointCount>> rotations;
    for (int f : keyed)
    {
        positions.push_back(InCharacter(clip.Frame(f)));
        rotations.push_back(LocalRotations(WorldRotations(positions.back())));
        // Neighbouring keys on the same side of the quaternion sphere, so that interpolation takes the short way.
        if (rotations.size() > 1)
        {
            auto& now = rotations.back();
            // The previous key has had its own signs settled already, so the choice carries on
            // from key to key through the whole clip.
            const auto& before = rotations[rotations.size() - 2];
            for (int j = 0; j < JointCount; ++j)
            {
                Quaternion& q = now[static_cast<std::size_t>(j)];
                if (Quaternion::Dot(q, before[static_cast<std::size_t>(j)]) < 0)
                {
                    // Negating all four components leaves the rotation itself unchanged.
                    q = Quaternion(-q.x, -q.y, -q.z, -q.w);
                }
            }
        }
    }
    // N frames span N - 1 intervals. A clip of one frame still gets one interval, so its length is
    // never zero.
    const double length = std::max(1, frames - 1) / frameRate;
    std::string out = "{\n  \"length\": ";
    AppendFixed(out, length, 2);
    // The 50 is fixed text while the key times are worked out from frameRate, so the two have to
    // change together. At 50 frames a second a frame lasts 0.02 s, which two decimals hold
    // exactly.
    out += ",\n  \"frameRate\": 50,\n  \"loop\": false,\n  \"curves\": [\n";
    auto keyTime = [&](std::size_t k) { AppendFixed(out, keyed[k] / frameRate, 2); };
    out += "    { \"property\": \"rootPosition\", \"keys\": [";
    for (std::size_t k = 0; k < keyed.size(); ++k)
    {
        out += k ? ", [" : "[";
        keyTime(k);
        // InCharacter has already subtracted the root, so these keys hold the hips' height and
        // sway but not the distance travelled.
        for (float v : {positions[k][Hips].x, positions[k][Hips].y, positions[k][Hips].z})
        {
            out += ", ";
            AppendFixed(out, v, 4);
        }
        out += ']';
    }
    out += "] }";
    for (int j = 0; j < JointCount; ++j)
    {
        out += ",\n    { \"joint\": " + Quoted(JointName(j)) + ", \"keys\": [";
        for (std::size_t k = 0; k < keyed.size(); ++k)
        {
            const Quaternion& q = rotations[k][static_cast<std::size_t>(j)];
            out += k ? ", [" : "[";
            keyTime(k);
            for (float v : {q.x, q.y, q.z, q.w})
            {
                out += ", ";
                AppendFixed(out, v, 4);
            }
            out += ']';
        }
        out += "] }";
    }
    out += "\n  ]";
    // A footprint where a foot comes down: the first frame of each stretch the foot spends on the ground, which is
    // within a centimetre and a half of the lowest it gets in the clip. A foot that never lifts leaves none.
    std::vector<std::pair<int, const char*>> steps;
    for (const auto& [joint, call] : {std::pair<int, const char*>{LeftFoot, "FootprintSpawnL"},
                                      std::pair<int, const char*>{RightFoot, "FootprintSpawnR"}})
    {
        // Heights are read from every frame, not just the keyed ones, so a step can fall between
        // two keys.
        double lowest = clip.Frame(0).joints[static_cast<std::size_t>(joint)].y;
        double highest = lowest;
        for (int f = 1; f < frames; ++f)
        {
            const double y = clip.Frame(f).joints[static_cast<std::size_t>(joint)].y;
            lowest = std::min(lowest, y);
            highest = std::max(highest, y);
        }
        constexpr double onTheGround = 0.015;
        // Such a foot never rises above the limit used below, so it could not yield a step.
        if (highest - lowest <= onTheGround)
        {
            continue;
        }
        // Starts at 1 because a landing needs a frame before it; a foot already down at frame 0
        // leaves no print. With a lowest height of 0.055 m the limit is 0.07 m, so heights of
        // 0.09, 0.072 and 0.068 give one step, at the third frame.
        for (int f = 1; f < frames; ++f)
        {
            const bool down = clip.Frame(f).joints[static_cast<std::size_t>(joint)].y <= lowest + onTheGround;
            const bool wasUp = clip.Frame(f - 1).joints[static_cast<std::size_t>(joint)].y > lowest + onTheGround;
            if (down && wasUp)
            {
                steps.emplace_back(f, call);
            }
        }
    }
    // The steps were gathered foot by foot; sorting by frame puts the events of both feet in order
    // of time.
    std::sort(steps.begin(), steps.end(),
              [](const auto& a, const auto& b)
              { return a.first != b.first ? a.first < b.first : a.second < b.second; });
    // Without steps the clip has no "events" entry at all. The comma that separates it from the
    // curves is therefore written here and not after them.
    if (!steps.empty())
    {
        out += ",\n  \"events\": [";
        for (std::size_t i = 0; i < steps.size(); ++i)
        {
            out += i ? ", { \"time\": " : " { \"time\": ";
            AppendFixed(out, steps[i].first / frameRate, 2);
            out += std::string(", \"function\": ") + Quoted(steps[i].second) + " }";
        }
        out += " ]";
    }
    out += "\n}\n";
    return out;
}

std::string ContainerJson(const std::vector<ClipSpec>& clips)
{
    std::string out = "{\n  \"type\": \"AnimContainer\",\n  \"name\": \"PlayerAnimations\",\n  \"animationClips\": [\n";
    for (std::size_t c = 0; c < clips.size(); ++c)
    {
        // JSON allows no comma after the last element, hence the test for a following clip.
        out += "    " + Quoted(clips[c].name) + (c + 1 < clips.size() ? ",\n" : "\n");
    }
    return out + "  ]\n}\n";
}

std::string ControllerJson(const std::vector<ClipSpec>& clips)
{
    std::string out = "{\n  \"type\": \"AnimatorController\",\n  \"name\": \"PlayerAnimator\",\n";
    // Every parameter the game sets on the player's animator: the Movement's, and the enemies' attacks on the
    // player. An animator warns about each one its controller lacks.
    out += "  \"parameters\": [\n"
           "    { \"name\": \"Speed\", \"type\": \"float\" },\n"
           "    { \"name\": \"Jump\", \"type\": \"trigger\" },\n"
           "    { \"name\": \"Land\", \"type\": \"trigger\" },\n"
           "    { \"name\": \"Attack\", \"type\": \"trigger\" },\n"
           "    { \"name\": \"EnemyAttack0\", \"type\": \"trigger\" },\n"
           "    { \"name\": \"BigAttack\", \"type\": \"trigger\" }\n"
           "  ],\n";
    // The order of the layers is their index, and the base layer with the clips has to stay first,
    // as layer 0.
    out += "  \"layers\": [\n";
    // The first clip of the list becomes the default state, so the caller's order matters.
    out += "    { \"name\": \"Base\", \"weight\": 1, \"defaultState\": " + Quoted(clips.empty() ? "" : clips[0].name) +
           ",\n      \"states\": [\n";
    for (std::size_t c = 0; c < clips.size(); ++c)
    {
        // The state bears the bare clip name and the clip its resource name: "walk_straight_v0"
        // plays "player/walk_straight_v0".
        out += "        { \"name\": " + Quoted(clips[c].name) +
               ", \"clip\": " + Quoted(ClipResourceName(clips[c].name)) + " }" + (c + 1 < clips.size() ? ",\n" : "\n");
    }
    out += "      ] },\n";
    // Entering this state fades its layer out so that the motion-matched base layer shows, and leaving it fades the
    // layer back in; the hook AnimationStateHandler reports both moments to the runtime.
    out += "    { \"name\": \"MotionMatching\", \"weight\": 0, \"defaultState\": \"MotionMatching\",\n"
           "      \"states\": [ { \"name\": \"MotionMatching\", \"hooks\": [\"AnimationStateHandler\"] } ] },\n";
    // A push plays over the motion-matched body without showing (weight 0): its clip's event is the moment the
    // push reaches what it pushes (Movement.AttackTriggerAnimation).
    out += "    { \"name\": \"Actions\", \"weight\": 0, \"defaultState\": \"Ready\",\n"
           "      \"states\": [ { \"name\": \"Ready\" }, { \"name\": \"Push\", \"clip\": " +
           Quoted(ClipResourceName(pushClipName)) +
           " } ],\n"
           "      \"transitions\": [\n"
           "        { \"from\": \"any\", \"to\": \"Push\", \"duration\": 0, \"conditions\": [ { \"parameter\": "
           "\"Attack\" } ] },\n"
           "        { \"from\": \"Push\", \"to\": \"Ready\", \"duration\": 0, \"exitTime\": 1 }\n"
           "      ] }\n";
    return out + "  ]\n}\n";
}

std::string PushClipJson()
{
    // With no curves the clip moves no joint. Its length still counts, because the controller goes
    // from "Push" back to "Ready" at the clip's end.
    return "{\n  \"length\": 0.5,\n  \"frameRate\": 50,\n  \"loop\": false,\n  \"curves\": [],\n"
           "  \"events\": [ { \"time\": 0.01, \"function\": \"AttackTriggerAnimation\" } ]\n}\n";
}

std::string SkeletonJson()
{
    // Only the name and the length are set, so the rest pose is whatever GenerateClip makes of the
    // spec's default values.
    ClipSpec rest;
    rest.name = "rest";
    rest.frames = 1;
    const GeneratedClip clip = GenerateClip(rest);
    const auto at = InCharacter(clip.Frame(0));
    const auto world = WorldRotations(at);
    std::string out = "{\n  \"joints\": [\n";
    for (int j = 0; j < JointCount; ++j)
    {
        const int parent = JointParent(j);
        Vector3 offset = at[static_cast<std::size_t>(j)];
        if (parent >= 0)
        {
            // Turns the offset into the parent's rotated frame, whose y axis runs along its bone.
            // The knee therefore lies at about (0, 0.31, 0) from the hip joint, the length of the
            // thigh.
            offset = Quaternion::Inverse(world[static_cast<std::size_t>(parent)]) *
                     (at[static_cast<std::size_t>(j)] - at[static_cast<std::size_t>(parent)]);
        }
        out += "    { \"name\": " + Quoted(JointName(j)) +
               ", \"parent\": " + (parent < 0 ? std::string("null") : Quoted(JointName(parent))) + ", \"offset\": [";
        AppendFixed(out, offset.x, 4);
        out += ", ";
        AppendFixed(out, offset.y, 4);
        out += ", ";
        AppendFixed(out, offset.z, 4);
        out += std::string("] }") + (j + 1 < JointCount ? ",\n" : "\n");
    }
    return out + "  ]\n}\n";
}

bool WritePlayerAnimations(const std::string& resources, const std::vector<ClipSpec>& clips, const Progress& progress,
                           std::string& error)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(resources) / "animation" / "player";
    std::error_code ec;
    // The folder is the producer's alone: clips of an earlier, larger run must not linger.
    if (fs::is_directory(folder, ec))
    {
        for (const auto& entry : fs::directory_iterator(folder, ec))
        {
            // Files with other extensions and the contents of subfolders are left alone.
            if (entry.path().extension() == ".json")
            {
                fs::remove(entry.path(), ec);
            }
        }
    }
    int done = 0;
    int total = 0;
    for (const ClipSpec& plan : clips)
    {
        // Summed up beforehand so that the progress callback gets the same total each time.
        total += plan.frames;
    }
    for (const ClipSpec& plan : clips)
    {
        // Each clip is generated, written and dropped before the next, so the poses of just one
        // are in memory.
        if (!WriteTextFile((folder / (plan.name + ".json")).string(), ClipJson(GenerateClip(plan)), error))
        {
            return false;
        }
        done += plan.frames;
        // An empty std::function throws when called, so callers may pass one only because of this
        // test.
        if (progress)
        {
            progress(done, total);
        }
    }
    const fs::path assets = fs::path(resources) / "assets" / "player";
    // The chain stops at the first failure and leaves its message in `error`. The container and
    // the controller come last, once the clips they name are on disk. "Push" and "skeleton" share
    // the clips' folder, so no clip may bear either name.
    return WriteTextFile((folder / (std::string(pushClipName) + ".json")).string(), PushClipJson(), error) &&
           WriteTextFile((folder / "skeleton.json").string(), SkeletonJson(), error) &&
           WriteTextFile((assets / "PlayerAnimations.json").string(), ContainerJson(clips), error) &&
           WriteTextFile((assets / "PlayerAnimator.json").string(), ControllerJson(clips), error);
}

} // namespace Wistmoor::AnimData
