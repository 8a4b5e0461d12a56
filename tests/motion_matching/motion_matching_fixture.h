#pragma once

#include "motion_matching/csv_handler.h"
#include "motion_matching/motion_matching.h"
#include "platform/animation/animator.h"
#include "platform/services/native_array.h"
#include "platform/services/resources.h"
#include "support/test_world.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Wistmoor::MotionMatching::Testing
{

/// One feature-file row of a standing character: root at the origin facing +z, every pose column `seed`, so that the
/// pose distance between two rows grows with the difference of their seeds.
inline std::string StandingRow(const std::string& clip, int frameCount, int frame, int state, float seed)
{
    std::string row =
        clip + "," + std::to_string(frameCount) + "," + std::to_string(frame) + "," + std::to_string(state) + ",0,0";
    for (int c = 6; c < 26; ++c)
    {
        row += "," + std::to_string(seed);
    }
    return row + ",0,1";
}

/// A clip of `frames` standing rows whose seeds are their ids, except where `seeds` says otherwise.
inline std::vector<std::string> StandingClip(const std::string& clip, int frames, int state,
                                             const std::vector<std::pair<int, float>>& seeds = {})
{
    std::vector<std::string> rows;
    for (int i = 0; i < frames; ++i)
    {
        float seed = static_cast<float>(i);
        for (const auto& [row, s] : seeds)
        {
            seed = row == i ? s : seed;
        }
        rows.push_back(StandingRow(clip, frames, i, state, seed));
    }
    return rows;
}

inline std::string FeatureFile(const std::vector<std::string>& rows)
{
    std::string text;
    for (std::size_t c = 0; c < CSVHandler::csvLabels.size(); ++c)
    {
        text += (c ? "," : "") + std::string(CSVHandler::csvLabels[c]);
    }
    text += "\n";
    for (const auto& row : rows)
    {
        text += row + "\n";
    }
    return text;
}

/// A resources folder of its own holding the feature file, and a standing player on a floor with a Movement, an
/// Animator and a MotionMatching component. The controller has the states "Start" (default), "A" and "B" on layer
/// 0, the hooked states "MotionMatching" (default) and "Other" on layer 1 (weight 1), and a plain layer 2 (weight 1).
class MotionMatchingWorld
{
public:
    /// `motionMatching` holds extra members of the MotionMatching component's JSON ("" for none); `featureFile`
    /// nullptr leaves the resource missing.
    explicit MotionMatchingWorld(const char* featureFile, const std::string& motionMatching = "",
                                 const std::string& clips = R"(["A", "B"])")
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "wistmoor-mm-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
        {
            ADD_FAILURE() << "no temporary folder";
            return;
        }
        _root = pattern;
        fs::create_directories(_root / "MotionMatching");
        if (featureFile != nullptr)
        {
            std::ofstream(_root / "MotionMatching" / "AnimData.csv", std::ios::binary) << featureFile;
        }
        Platform::Resources::SetRoot(_root.string());

        EXPECT_TRUE(w.LoadAssets(std::string(R"({ "assets": [
            { "type": "FloatVariable", "name": "Speed" },
            { "type": "IntVariable", "name": "MoveState" },
            { "type": "AnimContainer", "name": "Clips", "animationClips": )") +
                                 clips + R"( },
            { "type": "AnimatorController", "name": "Player",
              "layers": [
                { "name": "Base", "weight": 1, "defaultState": "Start",
                  "states": [ { "name": "Start" }, { "name": "A" }, { "name": "B" } ] },
                { "name": "MotionMatching", "weight": 1, "defaultState": "MotionMatching",
                  "states": [ { "name": "MotionMatching", "hooks": ["AnimationStateHandler"] },
                              { "name": "Other", "hooks": ["AnimationStateHandler"] } ] },
                { "name": "Upper", "weight": 1, "defaultState": "Idle", "states": [ { "name": "Idle" } ] } ] } ] })"));
        baseline = Platform::NativeAllocations::LiveCount();
        auto loaded = w.LoadScene(std::string(R"({ "name": "MM", "objects": [
            { "id": "floor", "name": "Floor", "position": [0, -0.5, 0],
              "components": [ { "type": "BoxCollider", "size": [20, 1, 20] } ] },
            { "id": "player", "name": "Player", "tag": "Player",
              "components": [
                { "type": "Rigidbody", "isKinematic": true },
                { "type": "CapsuleCollider", "center": [0, 1, 0], "radius": 0.3, "height": 2 },
                { "type": "Movement", "currentSpeed": "asset:Speed", "moveState": "asset:MoveState" },
                { "type": "Animator", "controller": "asset:Player" },
                { "type": "MotionMatching", "animContainer": "asset:Clips", "pointsPerTrajectory": 1)") +
                                  PlainSearch(motionMatching) + (motionMatching.empty() ? "" : ", " + motionMatching) +
                                  R"( } ] } ] })");
        EXPECT_TRUE(loaded.ok) << loaded.error;
        Platform::GameObject* player = w.scene().Find("Player");
        if (player != nullptr)
        {
            mm = player->GetComponent<MotionMatching>();
            animator = player->GetComponent<Platform::Animator>();
        }
    }

    ~MotionMatchingWorld()
    {
        Platform::Resources::SetRoot("");
        std::error_code ec;
        std::filesystem::remove_all(_root, ec);
    }

    MotionMatchingWorld(const MotionMatchingWorld&) = delete;
    MotionMatchingWorld& operator=(const MotionMatchingWorld&) = delete;

    /// The frames of the "motion" trace events so far.
    std::vector<int> TracedFrames() const
    {
        std::vector<int> frames;
        for (const auto& e : w.TraceOf("motion"))
        {
            frames.push_back(e.members["frame"].get<int>());
        }
        return frames;
    }

    /// The banned ids in list order.
    std::vector<int> Banned() const
    {
        std::vector<int> ids;
        for (int i = 0; i < mm->_bannedIDs.Length(); ++i)
        {
            ids.push_back(mm->_bannedIDs[i]);
        }
        return ids;
    }

    /// Unless the test sets it, the playing clip never plays on by itself: every search picks what the two stages
    /// rank best.
    static std::string PlainSearch(const std::string& motionMatching)
    {
        return motionMatching.find("continueMargin") == std::string::npos ? ", \"continueMargin\": -1" : "";
    }

    Wistmoor::Testing::TestWorld w;
    MotionMatching* mm = nullptr;
    Platform::Animator* animator = nullptr;
    /// Native allocations alive before the scene loaded.
    int baseline = 0;

private:
    std::filesystem::path _root;
};

} // namespace Wistmoor::MotionMatching::Testing
