#pragma once

#include "database_writer.h"
#include "locomotion.h"

#include <string>
#include <vector>

namespace Wistmoor::AnimData
{

/// The clip name the animator loads for a database clip: its file below resources/animation.
std::string ClipResourceName(const std::string& clipName);

/// One clip in the engine's clip format, in place (the character's own frame): the hips' position as the root
/// position, and every joint's rotation relative to its parent, one key every second frame and on the last one; an
/// event "FootprintSpawnL" or "FootprintSpawnR" at each frame a foot comes down.
std::string ClipJson(const GeneratedClip& clip);

/// The AnimContainer asset listing every clip by name.
std::string ContainerJson(const std::vector<ClipSpec>& clips);

/// The clip of a push: no pose of its own, only the event of the moment it reaches what it pushes.
inline constexpr const char* pushClipName = "Push";

/// The player's animation controller: the parameters the game sets on the player ("Speed", and the triggers "Jump",
/// "Land", "Attack", and the enemies' "EnemyAttack0" and "BigAttack"); on layer 0 one state per clip, named like
/// the clip; a second layer holds the "MotionMatching" state; a third, "Actions", plays "Push" on "Attack".
std::string ControllerJson(const std::vector<ClipSpec>& clips);

/// The push clip (`pushClipName`): half a second, its event at 0.01 s.
std::string PushClipJson();

/// The skeleton the rotations belong to: each joint's parent and its offset in the parent's frame at rest, metres.
std::string SkeletonJson();

/// Writes the clips below `resources`/animation/player (replacing what was there), the container and the controller
/// below `resources`/assets/player. False with `error` set on failure.
bool WritePlayerAnimations(const std::string& resources, const std::vector<ClipSpec>& clips, const Progress& progress,
                           std::string& error);

} // namespace Wistmoor::AnimData
