/*
 * Picks which database frame the character should play next and hands it to the animator. Awake
 * checks the settings and loads the database, and Start or OnEnable copies it into flat arrays for
 * the jobs. Every few physics steps FixedUpdate ranks entries by how well their path fits the
 * player's predicted one, then either lets the current clip run on or picks the candidate with the
 * best pose. The choice is recorded, played and put in a ring of banned entries. Layer fades step
 * in FixedUpdate too, while LateUpdate corrects the feet.
 */
#include "motion_matching/motion_matching.h"

#include "core/shared_variables.h"
#include "motion_matching/pose_matching_job.h"
#include "platform/animation/animator.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/physics/physics.h"
#include "platform/reflection/type_registry.h"
#include "platform/services/jobs.h"
#include "platform/timing/time.h"
#include "player/movement.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace Wistmoor::MotionMatching
{

using Platform::Allocator;
using Platform::Animator;
using Platform::JobSystem;
using Platform::Log;
using Platform::NativeArray;
using Platform::NativeList;
using Platform::Vector3;

namespace
{

// Words a reason for idling, such as "queryRateInFrames must be 1 or more".
std::string TooSmall(const char* field, const char* limit)
{
    return std::string(field) + " must be " + limit;
}

} // namespace

//--- Engine calls

void MotionMatching::Awake()
{
    movement = GetComponent<Movement>();
    animator = GetComponent<Animator>();
    allClips = animContainer ? animContainer->animationClips : std::vector<std::string>();
    if (!animContainer)
    {
        Log::Warning(Describe() + " has no animContainer, so no clip is ever played; set it in the scene to the "
                                  "player's AnimContainer asset");
    }

    // The first failed check sets the reason, and the database is loaded only when none fails. A
    // reason left here keeps Start and OnEnable from allocating, so no search runs. A missing
    // animContainer is not among them: it only warns, and searching goes on.
    if (pointsPerTrajectory < 1)
    {
        _idleReason = TooSmall("pointsPerTrajectory", "1 or more");
    }
    else if (framesBetweenTrajectoryPoints < 1)
    {
        _idleReason = TooSmall("framesBetweenTrajectoryPoints", "1 or more");
    }
    else if (queryRateInFrames < 1)
    {
        _idleReason = TooSmall("queryRateInFrames", "1 or more");
    }
    else if (candidatesFromTrajectory < 1)
    {
        _idleReason = TooSmall("candidatesFromTrajectory", "1 or more");
    }
    else if (!(animationFrameRate > 0))
    {
        // Written as a negated test so that NaN is refused too; the rate later divides frame
        // numbers to give seconds.
        _idleReason = TooSmall("animationFrameRate", "more than 0");
    }
    else if (!movement)
    {
        _idleReason = "it needs a Movement on the same object to ask for the player's path";
    }
    else
    {
        // The loader logs its own error, naming the line and the column.
        featureVectors = preProcessing.LoadData(pointsPerTrajectory, framesBetweenTrajectoryPoints);
        if (featureVectors.empty())
        {
            _idleReason = "the animation database did not load";
        }
    }
    if (!_idleReason.empty())
    {
        Log::Warning(Describe() + " is idle: " + _idleReason + ". It will not search or animate.");
    }
}

void MotionMatching::OnEnable()
{
    // The first frame allocates; a component enabled again after OnDisable freed its arrays allocates them anew.
    if (started() && _idleReason.empty() && !IsSearching())
    {
        // The database itself stays loaded while disabled, so only the arrays are rebuilt and the
        // file is not read again.
        AllocateArrays();
    }
}

void MotionMatching::Start()
{
    if (_idleReason.empty() && !IsSearching())
    {
        AllocateArrays();
    }
}

void MotionMatching::LateUpdate()
{
    if (!lockFeet || !animator)
    {
        return;
    }
    // Set before the attempt, so a skeleton that fails to load is tried and logged once, not every
    // frame.
    if (!_feetTried)
    {
        // Read on first use, so that foot locking may be turned on at any time.
        _feetTried = true;
        std::string error;
        _skeleton = Platform::Skeleton::Load(skeleton, &error);
        // The locker keeps the address of _skeleton, so the skeleton is loaded into the member
        // first and must not be replaced without preparing again.
        _feetReady = !_skeleton.names.empty() && _footLocker.Prepare(_skeleton);
        if (!_feetReady)
        {
            Log::Warning(Describe() + " does not lock the feet: " +
                         (error.empty() ? "the skeleton '" + skeleton + "' has no legs" : error));
        }
    }
    if (!_feetReady)
    {
        return;
    }
    const Platform::LayerMask ground = movement ? movement->_layerMask : Platform::LayerMask();
    auto probe = [ground](Vector3 at) -> std::optional<float>
    {
        Platform::RaycastHit hit;
        // The ray starts 0.6 above the point and is 1.5 long, so it finds ground from 0.6 above to
        // 0.9 below the character's own level. Beyond that the foot keeps the pose's height.
        if (Platform::Physics::Raycast(at + Vector3(0, 0.6f, 0), Vector3::down(), hit, 1.5f, ground))
        {
            return hit.point.y;
        }
        return std::nullopt;
    };
    _footLocker.Apply(animator->editablePose(), transform().localToWorldMatrix(), time().deltaTime(), probe);
}

void MotionMatching::FixedUpdate()
{
    if (IsSearching())
    {
        // With a rate of 10, the counter is reset to 0 on a search and raised to 1 in the same
        // step, so it reaches 10 ten steps later and searches are exactly ten steps apart.
        if (_fixedUpdateMMCounter >= queryRateInFrames)
        {
            if (const Movement* player = movement.get())
            {
                const Trajectory request = player->GetMovementTrajectory(_shape);
                // The playing clip has moved on one row per physics step since the last choice.
                _currentID += queryRateInFrames;
                // This must come before PoseMatching, which chooses among the candidates it leaves
                // behind. When the clip plays on, the pose search is skipped altogether.
                const bool playsOn = TrajectoryMatching(request);
                const std::int32_t id = playsOn ? _currentID : PoseMatching();
                // Recorded before UpdateAnimation, which overwrites _currentID and adds the new
                // choice to the bans; the record needs both as the search saw them.
                RecordSearch(request, id, playsOn);
                UpdateAnimation(id, EntryAt(id).GetFrame());
            }
            else if (!_warnedRequest)
            {
                _warnedRequest = true;
                Log::Warning(Describe() +
                             " skips its searches: the player's Movement is gone; keep one Movement beside it");
            }
            _fixedUpdateMMCounter = 0;
        }
        ++_fixedUpdateMMCounter;
    }
    // Outside the search branch, so a layer fade advances on every physics step, even when this
    // component is idle.
    StepLayerFade();
}

void MotionMatching::OnDisable()
{
    DisposeArrays();
    Platform::DebugLines::Clear(this);
}

void MotionMatching::OnDestroy()
{
    DisposeArrays();
    Platform::DebugLines::Clear(this);
}

//--- Arrays

void MotionMatching::AllocateArrays()
{
    // The per-entry arrays share the index i, while the trajectory arrays hold p points per entry
    // in a row: with p = 3, point 1 of entry 2 sits at 2 * 3 + 1 = 7.
    const int n = static_cast<int>(featureVectors.size());
    const int p = pointsPerTrajectory;
    _shape = {p, framesBetweenTrajectoryPoints};
    _trajectoryPositions = NativeArray<Vector3>(n * p, Allocator::Persistent);
    _trajectoryForwards = NativeArray<Vector3>(n * p, Allocator::Persistent);
    _featureIDs = NativeArray<std::int32_t>(n, Allocator::Persistent);
    _featureFrame = NativeArray<std::int32_t>(n, Allocator::Persistent);
    _frameCountForIDs = NativeArray<std::int32_t>(n, Allocator::Persistent);
    _featureState = NativeArray<std::int32_t>(n, Allocator::Persistent);
    _bannedIDs = NativeList<std::int32_t>(std::max(banQueueSize, 0), Allocator::Persistent);
    // If one of these failed, the others are released too, so that no search starts on a partial
    // set.
    if (!_featureIDs.IsCreated() || !_trajectoryPositions.IsCreated() || !_trajectoryForwards.IsCreated())
    {
        DisposeArrays(); // the allocation error is logged already
        return;
    }
    Vector3* positions = _trajectoryPositions.data();
    Vector3* forwards = _trajectoryForwards.data();
    for (int i = 0; i < n; ++i)
    {
        const FeatureVector& e = featureVectors[static_cast<std::size_t>(i)];
        _featureIDs[i] = e.GetID();
        _featureFrame[i] = e.GetFrame();
        _frameCountForIDs[i] = e.GetFrameCountForID();
        _featureState[i] = e.GetState();
        const auto& points = e.GetTrajectory().GetTrajectoryPoints();
        // Bounded by both lengths, so a trajectory shorter than p is not read past its end and a
        // longer one does not spill into the next entry's slots.
        for (int k = 0; k < p && k < static_cast<int>(points.size()); ++k)
        {
            positions[static_cast<std::size_t>(i) * p + k] = points[static_cast<std::size_t>(k)].GetPoint();
            forwards[static_cast<std::size_t>(i) * p + k] = points[static_cast<std::size_t>(k)].GetForward();
        }
    }
    _spread = FeatureSpread::Of(featureVectors);
    // Built from the arrays filled above, so it has to come after the loop.
    _searchIndex = TrajectorySearchIndex::Build(_trajectoryPositions, _trajectoryForwards, _featureState, p,
                                                Allocator::Persistent);
    // A fresh ring: its slots count from the start again.
    _queueCounter = 0;
    // Forgets that anything is playing: the first search cannot play on, and its choice is always
    // started afresh.
    _hasChoice = false;
    // The first physics step after allocating searches.
    _fixedUpdateMMCounter = queryRateInFrames;
}

void MotionMatching::DisposeArrays()
{
    _trajectoryPositions.Dispose();
    _trajectoryForwards.Dispose();
    _featureIDs.Dispose();
    _featureFrame.Dispose();
    _frameCountForIDs.Dispose();
    _featureState.Dispose();
    _bannedIDs.Dispose();
    _searchIndex.Dispose();
    // Replaced by an empty index, so that no handle to the freed one stays in the member.
    _searchIndex = TrajectorySearchIndex();
}

const FeatureVector& MotionMatching::EntryAt(std::int64_t id) const
{
    // Ids outside the database give its first or last entry: with 100 entries, id 104 gives entry
    // 99. The database must not be empty, as there would be no entry to return. The wide type
    // keeps the arithmetic clear of 32-bit limits.
    const std::int64_t last = static_cast<std::int64_t>(featureVectors.size()) - 1;
    return featureVectors[static_cast<std::size_t>(std::clamp<std::int64_t>(id, 0, last))];
}

//--- The search

bool MotionMatching::TrajectoryMatching(const Trajectory& request)
{
    _trajCandidatesRef.clear();
    const int k = candidatesFromTrajectory;
    const int p = _shape.points;
    TrajectoryMatchingJob job;
    job.animPositionArray = _trajectoryPositions;
    job.animForwardArray = _trajectoryForwards;
    job.movementPositionArray = NativeArray<Vector3>(p, Allocator::TempJob);
    job.movementForwardArray = NativeArray<Vector3>(p, Allocator::TempJob);
    job.featureIDs = _featureIDs;
    job.featureState = _featureState;
    job.featureFrame = _featureFrame;
    job.frameCountForIDs = _frameCountForIDs;
    job.candidateIDs = NativeArray<std::int32_t>(k, Allocator::TempJob);
    job.candidateValues = NativeArray<float>(k, Allocator::TempJob);
    job.bannedIDs = _bannedIDs;
    // The request must hold at least p points, which is why it is asked for with the same _shape
    // that the arrays were built with.
    const auto& points = request.GetTrajectoryPoints();
    for (int j = 0; j < p; ++j)
    {
        job.movementPositionArray[j] = points[static_cast<std::size_t>(j)].GetPoint();
        job.movementForwardArray[j] = points[static_cast<std::size_t>(j)].GetForward();
    }
    job.movementMatrix = transform().localToWorldMatrix();
    job.currentID = _currentID;
    // Without a movement state the search asks for state 0, idle.
    job.state = movement && movement->moveState ? movement->moveState->value : 0;
    job.queryRate = queryRateInFrames;
    job.trajPoints = p;
    // A default spread is 1 throughout, so with normalizeFeatures off the weights pass unchanged.
    // With it on, a weight of 2 over a spread of 4 becomes 0.5.
    const FeatureSpread unit;
    const FeatureSpread& spread = normalizeFeatures ? _spread : unit;
    job.positionWeight = weightTrajPositions / spread.trajectoryPositions;
    job.forwardWeight = weightTrajForwards / spread.trajectoryForwards;
    job.searchIndex = _searchIndex;

    // The product is the number of trajectory points in the database. Small databases run on this
    // thread and larger ones are scheduled; both ways wait for completion, so the results can be
    // read right below.
    if (static_cast<std::int64_t>(_featureIDs.Length()) * p <= inlineSearchPoints)
    {
        JobSystem::Instance().RunJobInline(job).Complete();
    }
    else
    {
        JobSystem::Instance().ScheduleJob(job).Complete();
    }

    // Slots no entry filled keep id 0, so entry 0 then joins the candidates.
    _lastSearch = SearchRecord();
    for (int s = 0; s < k; ++s)
    {
        // These are pointers into featureVectors, so that vector must not change until
        // PoseMatching has used them.
        _trajCandidatesRef.push_back(&EntryAt(job.candidateIDs[s]));
        _lastSearch.candidates.push_back({job.candidateIDs[s], job.candidateValues[s], {}});
    }
    // Reads the job's request and result arrays, so it must come before they are disposed.
    const bool playsOn = PlaysOn(job);
    job.movementPositionArray.Dispose();
    job.movementForwardArray.Dispose();
    job.candidateIDs.Dispose();
    job.candidateValues.Dispose();
    return playsOn;
}

bool MotionMatching::PlaysOn(const TrajectoryMatchingJob& job) const
{
    const std::int64_t n = static_cast<std::int64_t>(featureVectors.size());
    // _currentID has already been advanced, so stepping back by the query rate gives the entry
    // chosen last time.
    const std::int64_t last = static_cast<std::int64_t>(_currentID) - queryRateInFrames;
    // A negative continueMargin turns playing on off. The range checks matter because the advance
    // can run past the last row.
    if (continueMargin < 0 || !_hasChoice || last < 0 || _currentID >= n)
    {
        return false;
    }
    const FeatureVector& now = featureVectors[static_cast<std::size_t>(_currentID)];
    const FeatureVector& chosen = featureVectors[static_cast<std::size_t>(last)];
    // Neighbouring rows may belong to different clips, so the advance counts only within one clip
    // and at matching frames. At a rate of 10, a choice at frame 20 must now be at frame 30, in
    // the requested state, in a clip of at least 40 frames so that it lasts until the next search.
    if (now.GetClipName() != chosen.GetClipName() || now.GetFrame() != chosen.GetFrame() + queryRateInFrames ||
        now.GetState() != job.state || now.GetFrame() + queryRateInFrames > now.GetFrameCountForID())
    {
        return false;
    }
    // Only an entry that the search ranked can be the best; with none, there is nothing to play on against.
    const float best = job.candidateValues[0];
    // The current entry is costed with the same job, so the two values compare directly. With a
    // best of 1.5 and a margin of 0.2, the clip plays on up to a cost of 1.7. The maximum float
    // marks a slot that no entry filled.
    return best < std::numeric_limits<float>::max() && TrajectoryCost(job, _currentID) <= best + continueMargin;
}

std::int32_t MotionMatching::PoseMatching()
{
    // Right after the advance the playing entry can lie past the last row; the query then is the last row.
    const MMPose& query = EntryAt(_currentID).GetPose();
    const int c = static_cast<int>(_trajCandidatesRef.size());
    PoseMatchingJob job;
    job.chunkLength = 7;
    job.SetQuery(query);
    job.bestID = NativeArray<std::int32_t>(1, Allocator::TempJob);
    job.candidateIDs = NativeArray<std::int32_t>(c, Allocator::TempJob);
    // Seven vectors for each candidate, in step with chunkLength: 5 candidates take 35.
    job.candidatesPoseData = NativeArray<Vector3>(7 * c, Allocator::TempJob);
    for (int i = 0; i < c; ++i)
    {
        const FeatureVector& e = *_trajCandidatesRef[static_cast<std::size_t>(i)];
        job.SetCandidate(i, e.GetID(), e.GetPose());
    }
    const PoseWeights weights = CurrentPoseWeights();
    job.rootVelWeight = weights.rootVel;
    job.feetVelWeight = weights.feetVel;
    job.neckVelWeight = weights.neckVel;
    job.feetPosWeight = weights.feetPos;
    job.neckPosWeight = weights.neckPos;

    // A handful of candidates: less work than waking a worker for it.
    JobSystem::Instance().RunJobInline(job).Complete();

    // Copied out before the array that holds it is disposed.
    const std::int32_t best = job.bestID[0];
    job.bestID.Dispose();
    job.candidateIDs.Dispose();
    job.candidatesPoseData.Dispose();
    return best;
}

PoseWeights MotionMatching::CurrentPoseWeights() const
{
    const FeatureSpread unit;
    const FeatureSpread& spread = normalizeFeatures ? _spread : unit;
    // The values fill PoseWeights by position, so their order must follow its fields. Left and
    // right foot share one weight.
    return {weightRootVel / spread.rootVelocity, weightFeetVel / spread.feetVelocity,
            weightNeckVel / spread.neckVelocity, weightFeetPos / spread.feetPosition,
            weightNeckPos / spread.neckPosition};
}

void MotionMatching::RecordSearch(const Trajectory& request, std::int32_t id, bool playsOn)
{
    SearchRecord& r = _lastSearch;
    const MMPose& query = EntryAt(_currentID).GetPose();
    const PoseWeights weights = CurrentPoseWeights();
    // Pose terms are worked out here for every candidate, also when the clip plays on and
    // PoseMatching did not run, so the record is complete either way.
    for (SearchRecord::Candidate& c : r.candidates)
    {
        c.poseTerms = PoseTerms(query, EntryAt(c.id).GetPose(), weights);
    }
    r.chosen = id;
    r.playedOn = playsOn;
    for (int b = 0; b < _bannedIDs.Length(); ++b)
    {
        r.banned.push_back(_bannedIDs[b]);
    }
    const Platform::Matrix4x4 character = transform().localToWorldMatrix();
    for (const TrajectoryPoint& p : request.GetTrajectoryPoints())
    {
        r.predicted.push_back(p.GetPoint());
    }
    for (const TrajectoryPoint& p : EntryAt(id).GetTrajectory().GetTrajectoryPoints())
    {
        // The entry's path is stored relative to the character and is moved into the world here,
        // while the request's points above go in as they are.
        r.matched.push_back(character.MultiplyPoint3x4(p.GetPoint()));
    }
    Platform::DebugLines::Set(this, r.Lines(featureVectors, character));
    // The JSON is built only while tracing is on, which spares the work on ordinary searches.
    if (Platform::Trace::enabled())
    {
        Platform::Trace::Emit("motionSearch", r.ToJson(featureVectors));
    }
}

void MotionMatching::UpdateAnimation(std::int32_t id, std::int32_t frame)
{
    if (featureVectors.empty())
    {
        return; // idle: there is no entry to play
    }
    const FeatureVector& entry = EntryAt(id);
    const auto clip = std::find(allClips.begin(), allClips.end(), entry.GetClipName());
    // The entry playing now, chosen again, plays on where it is: a cross-fade into itself would only restart it.
    const bool playsOn = _hasChoice && id == _currentID && clip != allClips.end() && *clip == _currentClip;
    if (clip != allClips.end())
    {
        _currentClip = *clip;
    }
    // Until some choice has named a clip of the container there is nothing to cross-fade to.
    if (!playsOn && !_currentClip.empty() && animator && animator->HasController())
    {
        const float fps = animationFrameRate;
        // Turns the frame into seconds within the clip: frame 45 at 30 frames per second starts at
        // 1.5.
        const float start = static_cast<float>(frame) / fps;
        if (inertialize && inertializationHalfLife > 0)
        {
            animator->InertializeInFixedTime(_currentClip, inertializationHalfLife, 0, start);
        }
        else
        {
            // The fade lasts as long as the frames between two searches: a rate of 10 at 30 frames
            // per second gives a third of a second.
            animator->CrossFadeInFixedTime(_currentClip, static_cast<float>(queryRateInFrames) / fps, 0, start);
        }
    }
    // Set only now, because the play-on test above compares the new id with the old one.
    _currentID = id;
    _hasChoice = true;

    // While disabled the ring is freed; a choice made then is played but not remembered.
    if (_bannedIDs.IsCreated())
    {
        _bannedIDs.Add(id);
        if (_bannedIDs.Length() > banQueueSize)
        {
            // The newest id sits at the end and is swapped into the slot of the oldest, which
            // drops out. With 3 slots holding a, b, c and the counter at 0, adding d gives d, b,
            // c, and the next id then replaces b. An entry that plays on is added like any other.
            _bannedIDs.RemoveAtSwapBack(_queueCounter);
        }
        // ">=" rather than "==": with a ring of 0 (or less) slots the counter stays at 0 and nothing stays banned.
        if (++_queueCounter >= banQueueSize)
        {
            _queueCounter = 0;
        }
    }

    // Emitted only when clip or frame differs from the last one traced, so repeats of the same
    // choice stay out of the trace.
    if (Platform::Trace::enabled() && (entry.GetClipName() != _tracedClip || frame != _tracedFrame))
    {
        _tracedClip = entry.GetClipName();
        _tracedFrame = frame;
        Platform::Trace::Emit("motion", Platform::Json{{"clip", _tracedClip}, {"frame", frame}});
    }
}

//--- Layer fades

void MotionMatching::ChangeLayerWeight(std::int32_t layerIndex, std::int32_t desiredWeight)
{
    changeAnimLayer = true;
    _changeLayerIndex = layerIndex;
    _changeLayerDesiredWeight = desiredWeight;
    // The fade starts from the layer's present weight, so it does not jump; without an animator it
    // starts from 0. The weight is moved later, by StepLayerFade.
    _changeLayerCurrentWeight = animator ? animator->GetLayerWeight(layerIndex) : 0.0f;
}

void MotionMatching::StepLayerFade()
{
    if (!changeAnimLayer)
    {
        return;
    }
    const float target = static_cast<float>(_changeLayerDesiredWeight);
    // Past the last step the factor would exceed 1 and the weight overshoot and never land, so it stops at the
    // target; a fade length of 0 or less lands at once.
    const float factor = animLayerWeightChange > 0 ? _fixedUpdateChangeAnimLayerCounter / animLayerWeightChange : 1.0f;
    // The factor applies to the gap left by the previous step, not to the original one: from 0 to
    // 1, factors of 0.25 and then 0.5 give 0.25 and then 0.625.
    const float w = factor >= 1 ? target : _changeLayerCurrentWeight + (target - _changeLayerCurrentWeight) * factor;
    _changeLayerCurrentWeight = w;
    if (animator)
    {
        animator->SetLayerWeight(_changeLayerIndex, w);
    }
    _fixedUpdateChangeAnimLayerCounter += 1;
    // The exact comparison works because a factor of 1 or more assigns the target itself. A layer
    // already at its target finishes on its first step.
    if (w == target)
    {
        // Back to 0, so that the next fade begins with a factor of 0.
        _fixedUpdateChangeAnimLayerCounter = 0;
        changeAnimLayer = false;
    }
}

//--- Reflection

std::string MotionMatching::Describe() const
{
    return "MotionMatching on '" + name() + "'";
}

// Exposes the settings by name; the search's running state, such as the current entry and the
// bans, is left out.
void MotionMatching::Reflect(Platform::Reflector& r)
{
    r.Field("pointsPerTrajectory", &MotionMatching::pointsPerTrajectory);
    r.Field("framesBetweenTrajectoryPoints", &MotionMatching::framesBetweenTrajectoryPoints);
    r.Field("queryRateInFrames", &MotionMatching::queryRateInFrames);
    r.Field("candidatesFromTrajectory", &MotionMatching::candidatesFromTrajectory);
    r.Field("banQueueSize", &MotionMatching::banQueueSize);
    r.Field("animLayerWeightChange", &MotionMatching::animLayerWeightChange);
    r.Field("animationFrameRate", &MotionMatching::animationFrameRate);
    r.Field("weightRootVel", &MotionMatching::weightRootVel);
    r.Field("weightFeetVel", &MotionMatching::weightFeetVel);
    r.Field("weightNeckVel", &MotionMatching::weightNeckVel);
    r.Field("weightNeckPos", &MotionMatching::weightNeckPos);
    r.Field("weightFeetPos", &MotionMatching::weightFeetPos);
    r.Field("weightTrajPositions", &MotionMatching::weightTrajPositions);
    r.Field("weightTrajForwards", &MotionMatching::weightTrajForwards);
    r.Field("continueMargin", &MotionMatching::continueMargin);
    r.Field("inertialize", &MotionMatching::inertialize);
    r.Field("inertializationHalfLife", &MotionMatching::inertializationHalfLife);
    r.Field("normalizeFeatures", &MotionMatching::normalizeFeatures);
    r.Field("lockFeet", &MotionMatching::lockFeet);
    r.Field("skeleton", &MotionMatching::skeleton);
    r.Field("joints", &MotionMatching::joints);
    r.Field("animContainer", &MotionMatching::animContainer);
    r.Field("states", &MotionMatching::states);
}

WISTMOOR_REGISTER_COMPONENT(MotionMatching);

} // namespace Wistmoor::MotionMatching
