#pragma once

#include "core/trajectory.h"
#include "motion_matching/anim_container.h"
#include "motion_matching/feature_spread.h"
#include "motion_matching/feature_vector.h"
#include "motion_matching/foot_locking.h"
#include "motion_matching/pre_processing.h"
#include "motion_matching/search_record.h"
#include "motion_matching/trajectory_matching_job.h"
#include "platform/math/vector3.h"
#include "platform/scene/component.h"
#include "platform/services/native_array.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Wistmoor
{
class Movement;
}

namespace Wistmoor::Platform
{
class Animator;
class Reflector;
} // namespace Wistmoor::Platform

namespace Wistmoor::MotionMatching
{

/// Animates the player character by motion matching: every `queryRateInFrames` physics steps it searches the feature
/// database for the frame that best continues the requested path and pose, and cross-fades the animator to it.
class MotionMatching : public Platform::Component
{
public:
    //--- Settings.

    /// Points per trajectory, in the database and in the request [Limit: >= 1].
    std::int32_t pointsPerTrajectory = 4;
    /// Database rows (physics steps) between two trajectory points [Limit: >= 1].
    std::int32_t framesBetweenTrajectoryPoints = 10;
    /// Physics steps between searches; also the rows the playing entry advances per search and the cross-fade
    /// length in frames [Limit: >= 1].
    std::int32_t queryRateInFrames = 10;
    /// Trajectory matches handed to the pose search [Limit: >= 1].
    std::int32_t candidatesFromTrajectory = 10;
    /// How many recently chosen entries the search excludes; 0 excludes none.
    std::int32_t banQueueSize = 10;
    /// Physics steps after which a layer-weight fade reaches its target; a whole number.
    float animLayerWeightChange = 5;
    /// Frames per second of the clips and of the database [Limit: > 0].
    float animationFrameRate = 50;
    float weightRootVel = 1;
    /// Applies to each foot.
    float weightFeetVel = 1;
    float weightNeckVel = 1;
    float weightNeckPos = 1;
    /// Applies to each foot.
    float weightFeetPos = 1;
    float weightTrajPositions = 1;
    float weightTrajForwards = 1;
    /// The playing clip plays on while its next stretch fits the request within this much trajectory cost of the
    /// search's best candidate; below 0 every search takes the candidate the two stages rank best.
    float continueMargin = 0.1f;
    /// How a new choice takes over the animation: false cross-fades over the search interval; true switches at once
    /// and lets the pose difference die away by inertialization.
    bool inertialize = false;
    /// The half-life of an inertialization's pose offset, seconds [Limit: > 0].
    float inertializationHalfLife = 0.1f;
    /// Divides every feature by its standard deviation over the database (each weight by the feature's spread), so
    /// that the weights above compare features of different units alike; off keeps the plain cost.
    bool normalizeFeatures = false;
    /// Keeps a foot that the pose puts on the ground where it landed until the pose lifts it, and sets the feet on
    /// the ground under them, by two-bone IK on the legs of `skeleton`.
    bool lockFeet = false;
    /// The character's skeleton resource, for foot locking.
    std::string skeleton = "animation/player/skeleton";
    /// The bones the database was sampled from (root, left foot, right foot, neck); not read at run time.
    std::array<std::string, 4> joints = {"Hips", "LeftFoot", "RightFoot", "Neck"};
    /// The clips of the database; each one's name is also the name of the layer-0 state that plays it.
    Platform::Ref<AnimContainer> animContainer;
    /// Movement-state names by number.
    std::array<std::string, 4> states = {"Idle", "Sneak", "Walk", "Run"};

    /// A trajectory search over at most this many points (entries × points per trajectory) runs inline on the game
    /// thread, which waits for it anyway; a larger one goes to a worker.
    static constexpr std::int64_t inlineSearchPoints = std::int64_t{1} << 18;

    //--- Run-time state.

    Platform::Ref<Movement> movement;
    PreProcessing preProcessing;
    Platform::Ref<Platform::Animator> animator;
    /// The clip names of `animContainer`, taken on creation.
    std::vector<std::string> allClips;
    /// The database, loaded on creation; empty when it failed to load (the component then stays idle).
    std::vector<FeatureVector> featureVectors;
    /// The latest search's trajectory candidates, best first; entries of `featureVectors`.
    std::vector<const FeatureVector*> _trajCandidatesRef;
    /// Every entry's trajectory points and forwards, entry-major (point k of entry i at i × P + k).
    Platform::NativeArray<Platform::Vector3> _trajectoryPositions;
    Platform::NativeArray<Platform::Vector3> _trajectoryForwards;
    Platform::NativeArray<std::int32_t> _featureIDs;
    Platform::NativeArray<std::int32_t> _featureFrame;
    Platform::NativeArray<std::int32_t> _frameCountForIDs;
    Platform::NativeArray<std::int32_t> _featureState;
    /// The ring of recently chosen ids.
    Platform::NativeList<std::int32_t> _bannedIDs;
    /// The search structure over the trajectory arrays, built with them.
    TrajectorySearchIndex _searchIndex;
    /// The shape the trajectory arrays were built with; the player's path is asked for in it, so that its points
    /// line up with every entry's even when the settings change later.
    TrajectoryShape _shape;
    /// The spread of each feature over the database, taken with the arrays.
    FeatureSpread _spread;
    /// The clip last cross-faded to; empty until the first one.
    std::string _currentClip;
    /// The entry the character is playing now. May lie up to `queryRateInFrames` past the last entry right after an
    /// advance; every read of the database through it is clamped to the last entry.
    std::int32_t _currentID = 0;
    /// The ring slot the next overflow overwrites.
    std::int32_t _queueCounter = 0;
    /// Physics steps since the last search.
    std::int32_t _fixedUpdateMMCounter = 0;
    std::int32_t _changeLayerIndex = 0;
    /// The running fade's target weight, 0 or 1.
    std::int32_t _changeLayerDesiredWeight = 0;
    /// A layer-weight fade is running.
    bool changeAnimLayer = false;
    /// Physics steps since the running fade began.
    float _fixedUpdateChangeAnimLayerCounter = 0;
    /// The weight the fade set last.
    float _changeLayerCurrentWeight = 0;

    //--- Operations.

    /// Starts fading the weight of animation layer `layerIndex` toward `desiredWeight` (0 or 1), from its present
    /// weight; a fade already running keeps its step count, so both reach their target on the same step.
    void ChangeLayerWeight(std::int32_t layerIndex, std::int32_t desiredWeight);

    /// The database, in id order; empty when it failed to load.
    const std::vector<FeatureVector>& GetFeatureVectors() const { return featureVectors; }

    /// Cross-fades layer 0 to the clip of entry `id` at `frame` (frames of `animationFrameRate`) and records the
    /// choice as playing and banned; the animator is left alone while no chosen entry has named a known clip.
    void UpdateAnimation(std::int32_t id, std::int32_t frame);

    /// The last search as the debugger sees it: also in the trace as "motionSearch" and drawn in the debug overlay.
    const SearchRecord& LastSearch() const { return _lastSearch; }

    /// True when the database is loaded and the persistent arrays are allocated: the component searches.
    bool IsSearching() const { return _featureIDs.IsCreated(); }

    //--- Engine calls.

    void Awake() override;

    void OnEnable() override;

    void Start() override;

    void FixedUpdate() override;

    void LateUpdate() override;

    void OnDisable() override;

    void OnDestroy() override;

    static void Reflect(Platform::Reflector& r);

private:
    void AllocateArrays();
    void DisposeArrays();
    /// The trajectory stage: fills `_trajCandidatesRef`, best first; true when the entry playing now plays on
    /// instead (see PlaysOn).
    bool TrajectoryMatching(const Trajectory& request);
    /// The pose stage over `_trajCandidatesRef`: the chosen id.
    std::int32_t PoseMatching();
    /// True when the entry playing now may go on playing: it continues the last choice in the same clip, has the
    /// player's movement state and a whole search interval left, and fits `job`'s request within `continueMargin`
    /// of the best candidate.
    bool PlaysOn(const TrajectoryMatchingJob& job) const;
    void StepLayerFade();
    /// The pose weights the pose job gets, normalised when asked to.
    PoseWeights CurrentPoseWeights() const;
    /// Completes `_lastSearch` for the choice `id` (before it is played) and shows it to the trace and the overlay.
    void RecordSearch(const Trajectory& request, std::int32_t id, bool playsOn);
    /// The entry at `id`, clamped into the database (which must not be empty).
    const FeatureVector& EntryAt(std::int64_t id) const;
    std::string Describe() const;

    /// Why the component is idle, logged once; empty while it can search.
    std::string _idleReason;
    bool _warnedRequest = false;
    /// Some search has chosen an entry since the arrays were allocated.
    bool _hasChoice = false;
    SearchRecord _lastSearch;
    Platform::Skeleton _skeleton;
    FootLocker _footLocker;
    /// The skeleton was read and has both legs; it is read the first time foot locking runs.
    bool _feetReady = false;
    bool _feetTried = false;
    /// The last choice written to the trace.
    std::string _tracedClip;
    std::int32_t _tracedFrame = -1;
};

} // namespace Wistmoor::MotionMatching
