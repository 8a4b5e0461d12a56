/*
 * Loads a timeline from JSON and plays it on the objects of a scene. ReadJson checks the document
 * and puts triggers and signals in time order. On each Animate the system takes its enabled,
 * playing players through Advance, which first has Evaluate apply the state that holds at the new
 * time (activation, transforms, cameras) and then has Fire send the one-off events (animator
 * triggers, signals) passed since the old time. Both turn names in the asset into objects through
 * Resolve. A signal can stop the player or change its asset, so both are checked again afterwards.
 */
#include "platform/timeline/timeline.h"

#include "platform/animation/animator.h"
#include "platform/animation/json_fields.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"

#include <algorithm>
#include <cmath>

namespace Wistmoor::Platform
{

namespace
{

using namespace AnimationFormat;

// Slack on time comparisons, far below a frame, so that sums of frame lengths still reach the times they add up to.
constexpr double timeSlack = 1e-5;

// Accepts a finite number from 0 to `duration`, both ends included. `out` is already overwritten
// when the range check fails, so callers must drop what they were building on false.
bool ReadTime(const Json& j, float duration, float& out, FieldReadContext& ctx)
{
    if (!j.is_number() || !std::isfinite(j.get<float>()))
    {
        return ctx.Expected("a time in seconds", j);
    }
    out = j.get<float>();
    if (out < 0 || out > duration)
    {
        return ctx.Fail("the time must lie within the timeline, from 0 to its duration");
    }
    return true;
}

// Fills `track` from one entry of "tracks". Members are checked per kind, so a misplaced one is
// reported instead of ignored. On false the track may be half filled; ReadJson then gives up the
// whole timeline.
bool ReadTrack(const Json& j, float duration, TimelineAsset::Track& track, FieldReadContext& ctx)
{
    using Kind = TimelineAsset::TrackKind;
    if (!j.is_object())
    {
        return ctx.Expected("an object", j);
    }
    std::string type;
    if (!Text(j, "type", type, ctx) || !Text(j, "target", track.target, ctx))
    {
        return false;
    }
    // Names the array that the shared loop below reads. It stays null for a transform track, which
    // has curves instead and must return before that loop.
    const char* list = nullptr;
    if (type == "activation")
    {
        track.kind = Kind::Activation;
        list = "active";
    }
    else if (type == "transform")
    {
        track.kind = Kind::Transform;
    }
    else if (type == "animator")
    {
        track.kind = Kind::AnimatorTriggers;
        list = "triggers";
    }
    else if (type == "camera")
    {
        track.kind = Kind::CameraSwitch;
        list = "shots";
    }
    else
    {
        FieldPathScope scope(ctx, "type");
        return ctx.Fail("unknown track type \"" + type + "\"; expected activation, transform, animator or camera");
    }
    // A camera track has no target of its own, because each shot names its camera. The other kinds
    // drive one object and are refused without a name for it.
    if (track.kind == Kind::CameraSwitch)
    {
        if (!OnlyMembers(j, {"type", "shots"}, ctx))
        {
            return false;
        }
    }
    else if (track.target.empty())
    {
        return ctx.Fail("a " + type + " track needs the \"target\" it drives");
    }
    if (track.kind == Kind::Transform)
    {
        if (!OnlyMembers(j, {"type", "target", "position", "rotation"}, ctx))
        {
            return false;
        }
        // Both curves are optional. One that is left out keeps no key times, and Evaluate then
        // leaves that part of the transform alone.
        track.position.target = CurveTarget::Position;
        track.rotation.target = CurveTarget::Rotation;
        if (auto it = j.find("position"); it != j.end())
        {
            FieldPathScope scope(ctx, "position");
            if (!CurveKeys(*it, 3, track.position, ctx))
            {
                return false;
            }
        }
        if (auto it = j.find("rotation"); it != j.end())
        {
            FieldPathScope scope(ctx, "rotation");
            // Four numbers per key, which Evaluate hands to the quaternion as x, y, z, w. Position
            // keys have three.
            if (!CurveKeys(*it, 4, track.rotation, ctx))
            {
                return false;
            }
        }
        return true;
    }
    if (track.kind != Kind::CameraSwitch && !OnlyMembers(j, {"type", "target", list}, ctx))
    {
        return false;
    }
    auto items = j.find(list);
    // The scopes nest, so an error in a list item is reported under the list's name and the item's
    // index.
    FieldPathScope scope(ctx, list);
    if (items == j.end() || !items->is_array())
    {
        return ctx.Fail(std::string("a ") + type + " track needs an array \"" + list + "\"");
    }
    for (std::size_t i = 0; i < items->size(); ++i)
    {
        FieldPathScope item(ctx, "[" + std::to_string(i) + "]");
        const Json& e = (*items)[i];
        if (track.kind == Kind::Activation)
        {
            std::pair<float, float> span;
            if (!e.is_array() || e.size() != 2)
            {
                return ctx.Fail("expected a span [start, end]");
            }
            if (!ReadTime(e[0], duration, span.first, ctx) || !ReadTime(e[1], duration, span.second, ctx))
            {
                return false;
            }
            // A span of no length is refused too: Evaluate tests start <= time < end, which [2, 2]
            // could never meet.
            if (span.second <= span.first)
            {
                return ctx.Fail("a span ends after it starts");
            }
            track.spans.push_back(span);
        }
        else if (track.kind == Kind::AnimatorTriggers)
        {
            TimelineAsset::Marker m;
            if (!e.is_array() || e.size() != 2 || !e[1].is_string() || e[1].get<std::string>().empty())
            {
                return ctx.Fail("expected [time, \"TriggerName\"]");
            }
            if (!ReadTime(e[0], duration, m.time, ctx))
            {
                return false;
            }
            m.name = e[1].get<std::string>();
            track.triggers.push_back(m);
        }
        else
        {
            TimelineAsset::Shot shot;
            if (!e.is_array() || e.size() != 3 || !e[2].is_string() || e[2].get<std::string>().empty())
            {
                return ctx.Fail("expected a shot [start, end, \"CameraObject\"]");
            }
            if (!ReadTime(e[0], duration, shot.start, ctx) || !ReadTime(e[1], duration, shot.end, ctx))
            {
                return false;
            }
            if (shot.end <= shot.start)
            {
                return ctx.Fail("a shot ends after it starts");
            }
            shot.camera = e[2].get<std::string>();
            track.shots.push_back(shot);
        }
    }
    // Triggers that share a time keep their order in the file, so those due in one frame are set
    // in a predictable order. For the other kinds the list is empty and nothing happens.
    std::stable_sort(track.triggers.begin(), track.triggers.end(),
                     [](const TimelineAsset::Marker& a, const TimelineAsset::Marker& b) { return a.time < b.time; });
    return true;
}

bool Within(double t, double from, double to, double end)
{
    // An item exactly at the end still fires when the timeline reaches its end.
    return t >= from && (t < to || (t >= end - timeSlack && to >= end - timeSlack));
}

} // namespace

// Builds everything in locals and moves it into `timeline` only after the last check, so a failed
// read leaves the asset as it was.
bool TimelineAsset::ReadJson(TimelineAsset& timeline, const Json& j, FieldReadContext& ctx)
{
    if (!j.is_object())
    {
        return ctx.Expected("an object", j);
    }
    // Starting at 0 means that a duration left unset fails the check below. The duration must be
    // known before tracks and signals, whose times are checked against it.
    float duration = 0;
    if (!OnlyMembers(j, {"duration", "tracks", "signals"}, ctx) || !Number(j, "duration", duration, ctx))
    {
        return false;
    }
    if (duration <= 0)
    {
        FieldPathScope scope(ctx, "duration");
        return ctx.Fail("a timeline needs a \"duration\" of more than 0 seconds");
    }
    std::vector<Track> tracks;
    if (auto it = j.find("tracks"); it != j.end())
    {
        FieldPathScope scope(ctx, "tracks");
        if (!it->is_array())
        {
            return ctx.Expected("an array", *it);
        }
        for (std::size_t i = 0; i < it->size(); ++i)
        {
            FieldPathScope item(ctx, "[" + std::to_string(i) + "]");
            Track track;
            if (!ReadTrack((*it)[i], duration, track, ctx))
            {
                return false;
            }
            tracks.push_back(std::move(track));
        }
    }
    std::vector<Signal> signals;
    if (auto it = j.find("signals"); it != j.end())
    {
        FieldPathScope scope(ctx, "signals");
        if (!it->is_array())
        {
            return ctx.Expected("an array", *it);
        }
        for (std::size_t i = 0; i < it->size(); ++i)
        {
            FieldPathScope item(ctx, "[" + std::to_string(i) + "]");
            const Json& s = (*it)[i];
            Signal signal;
            if (!s.is_object())
            {
                return ctx.Expected("an object", s);
            }
            if (!OnlyMembers(s, {"time", "name", "target", "call", "arg"}, ctx) || !Text(s, "name", signal.name, ctx) ||
                !Text(s, "target", signal.target, ctx) || !Text(s, "call", signal.call, ctx))
            {
                return false;
            }
            // `s` is const, so indexing it cannot add a missing member; the presence check has to
            // come before s["time"].
            if (!s.contains("time"))
            {
                return ctx.Fail("a signal needs its \"time\"");
            }
            {
                FieldPathScope time(ctx, "time");
                if (!ReadTime(s["time"], duration, signal.time, ctx))
                {
                    return false;
                }
            }
            // Both or neither: a "target" without a "call" is refused, and so is the reverse. A
            // signal with neither passes here but then needs a name, or nothing could respond to
            // it.
            if (signal.call.empty() != signal.target.empty())
            {
                return ctx.Fail("a signal that calls an operation needs both \"target\" and \"call\"");
            }
            if (signal.call.empty() && signal.name.empty())
            {
                return ctx.Fail("a signal needs a \"name\" for the scene's responses, or a \"target\" and \"call\"");
            }
            if (auto arg = s.find("arg"); arg != s.end())
            {
                FieldPathScope a(ctx, "arg");
                if (!Arg(*arg, signal.arg, ctx))
                {
                    return false;
                }
            }
            signals.push_back(std::move(signal));
        }
    }
    // Fire walks the signals in this order, so within one long frame an earlier signal goes out
    // before a later one. Equal times keep the order of the file.
    std::stable_sort(signals.begin(), signals.end(), [](const Signal& a, const Signal& b) { return a.time < b.time; });
    timeline.duration = duration;
    timeline.tracks = std::move(tracks);
    timeline.signals = std::move(signals);
    return true;
}

// Registers the settings and the two operations under these names. The playing state and the
// position are not among the fields.
void TimelinePlayer::Reflect(Reflector& r)
{
    r.Field("timeline", &TimelinePlayer::timeline);
    r.Field("playOnAwake", &TimelinePlayer::playOnAwake);
    r.Field("bindings", &TimelinePlayer::bindings);
    r.Field("signalResponses", &TimelinePlayer::signalResponses);
    r.Method("Play", &TimelinePlayer::Play);
    r.Method("Stop", &TimelinePlayer::Stop);
}

// `_awakePlayed` limits the automatic start to one time: disabling the player and enabling it
// again does not start a finished timeline over.
void TimelinePlayer::OnEnable()
{
    if (auto* system = engine().GetSystem<TimelineSystem>())
    {
        system->Add(*this);
    }
    if (playOnAwake && !_awakePlayed)
    {
        _awakePlayed = true;
        Play();
    }
}

// Leaves `_playing` and the position alone. A player disabled at 2 s gets no more Animate steps,
// and goes on from 2 s once it is enabled again.
void TimelinePlayer::OnDisable()
{
    if (auto* system = engine().GetSystem<TimelineSystem>())
    {
        system->Remove(*this);
    }
}

double TimelinePlayer::duration() const
{
    const TimelineAsset* asset = timeline.get();
    return asset == nullptr ? 0.0 : asset->duration;
}

// Starts from the current position, which is 0 unless SetTime moved it. After SetTime(3), events
// before 3 s are not fired. Calling it while playing, or without an asset, does nothing.
void TimelinePlayer::Play()
{
    const TimelineAsset* asset = timeline.get();
    if (asset == nullptr || _playing)
    {
        return;
    }
    _playing = true;
    _reachedEnd = false;
    Trace::Emit("timeline", Json{{"object", name()}, {"timeline", asset->name()}, {"state", "start"}});
}

// Rewinds without calling Evaluate, so the driven objects stay as the last frame left them.
// `_reachedEnd` is not set, which tells a stopped run from a finished one.
void TimelinePlayer::Stop()
{
    _playing = false;
    _time = 0;
}

// Moves the position only; objects follow at the next Advance, and the events jumped over are not
// fired. NaN has to be refused first because clamp would let it through. Without an asset the
// duration is 0, so the position becomes 0.
void TimelinePlayer::SetTime(double seconds)
{
    if (!std::isfinite(seconds))
    {
        return;
    }
    _time = std::clamp(seconds, 0.0, duration());
}

// Looks for the object in the bindings, then the earlier result, then below this object, then in
// the whole scene. Bindings come first and are read each time, so a changed binding takes effect
// at once. Needs a timeline to be set, since the warning names it.
GameObject* TimelinePlayer::Resolve(const std::string& target)
{
    for (const TimelineBinding& b : bindings)
    {
        if (b.name == target && b.object)
        {
            return b.object.get();
        }
    }
    // A remembered object that is gone or about to be destroyed is not used; the search runs again
    // and replaces the entry.
    auto cached = _resolved.find(target);
    if (cached != _resolved.end() && cached->second && !cached->second->destroyRequested())
    {
        return cached->second.get();
    }
    GameObject* found = nullptr;
    if (Transform* child = transform().Find(target))
    {
        found = &child->gameObject();
    }
    // Activation tracks mostly switch on objects that start inactive, so the scene search includes them.
    for (GameObject* go : found == nullptr ? scene().objects() : std::vector<GameObject*>{})
    {
        // With several objects of the same name, the first in the scene's list is taken.
        if (found == nullptr && go->name() == target && !go->destroyRequested())
        {
            found = go;
        }
    }
    if (found != nullptr)
    {
        _resolved[target] = found;
        return found;
    }
    // One warning per name and player, not one per frame. The failure itself is not remembered, so
    // an object created later under this name is still found.
    if (_warned.insert(target).second)
    {
        Log::Warning("TimelinePlayer on '" + name() + "': no object \"" + target + "\" for timeline '" +
                     timeline->name() + "'; bind it in \"bindings\" or name an object of the scene");
    }
    return nullptr;
}

// Sets the state for one moment, whatever came before it, so a long frame or a jump with SetTime
// gives the same result as playing up to it, except where a camera track has a gap. The timeline
// must be set; Advance checks that.
void TimelinePlayer::Evaluate(double at)
{
    const TimelineAsset& asset = *timeline;
    for (const TimelineAsset::Track& track : asset.tracks)
    {
        switch (track.kind)
        {
            case TimelineAsset::TrackKind::Activation:
                if (GameObject* go = Resolve(track.target))
                {
                    bool active = false;
                    for (const auto& [start, end] : track.spans)
                    {
                        // Any span may switch the object on. The end is left out, so a span [3, 5]
                        // is over at 5 s and a track without spans keeps its object off.
                        active = active || (at >= start && at < end);
                    }
                    // SetActive is called on a change only, not on each frame.
                    if (go->activeSelf() != active)
                    {
                        go->SetActive(active);
                    }
                }
                break;
            case TimelineAsset::TrackKind::Transform:
                if (GameObject* go = Resolve(track.target))
                {
                    if (!track.position.times.empty())
                    {
                        Vector4 p = track.position.Sample(static_cast<float>(at));
                        go->transform().SetLocalPosition(Vector3(p.x, p.y, p.z));
                    }
                    if (!track.rotation.times.empty())
                    {
                        Vector4 q = track.rotation.Sample(static_cast<float>(at));
                        go->transform().SetLocalRotation(Quaternion(q.x, q.y, q.z, q.w));
                    }
                }
                break;
            case TimelineAsset::TrackKind::CameraSwitch:
            {
                const TimelineAsset::Shot* live = nullptr;
                for (const TimelineAsset::Shot& shot : track.shots)
                {
                    // A shot that runs to the end stays live there: with a 10 s timeline and a
                    // shot [6, 10], time 10 fails `at < shot.end` but passes the second test.
                    // Otherwise a frame going from 5.9 straight to 10 would never show it. The
                    // loop does not stop at a match, so of overlapping shots the later one in the
                    // file wins.
                    if (at >= shot.start && (at < shot.end || (shot.end >= asset.duration && at >= shot.end)))
                    {
                        live = &shot;
                    }
                }
                // Between shots the cameras stay as they are, so the last one keeps its picture.
                if (live == nullptr)
                {
                    break;
                }
                // The live shot's camera goes on last, so a camera used by two shots stays on.
                for (const TimelineAsset::Shot& shot : track.shots)
                {
                    GameObject* cam = Resolve(shot.camera);
                    if (cam != nullptr && shot.camera != live->camera && cam->activeSelf())
                    {
                        cam->SetActive(false);
                    }
                }
                if (GameObject* cam = Resolve(live->camera); cam != nullptr && !cam->activeSelf())
                {
                    cam->SetActive(true);
                }
                break;
            }
            // Triggers belong to a stretch of time rather than a moment, so Fire handles them.
            case TimelineAsset::TrackKind::AnimatorTriggers:
                break;
        }
    }
}

// Sends the events between `from` and `to`: first the triggers of each track in turn, then the
// signals by time. `includeEnd` is set for the closing frame, so that items exactly at the
// duration are sent too.
void TimelinePlayer::Fire(double from, double to, bool includeEnd)
{
    const TimelineAsset& asset = *timeline;
    // When the end is not to be included, this is a value out of reach of timeline times, so the
    // end test in Within cannot succeed.
    const double end = includeEnd ? asset.duration : 1e30;
    for (const TimelineAsset::Track& track : asset.tracks)
    {
        if (track.kind != TimelineAsset::TrackKind::AnimatorTriggers)
        {
            continue;
        }
        for (const TimelineAsset::Marker& m : track.triggers)
        {
            if (!Within(m.time, from, to, end))
            {
                continue;
            }
            GameObject* go = Resolve(track.target);
            Animator* animator = go != nullptr ? go->GetComponent<Animator>() : nullptr;
            if (animator != nullptr)
            {
                animator->SetTrigger(m.name);
            }
            else if (go != nullptr && _warned.insert("animator " + track.target).second)
            {
                Log::Warning("TimelinePlayer on '" + name() + "': '" + track.target +
                             "' has no Animator for the triggers of timeline '" + asset.name() + "'");
            }
        }
    }
    for (const TimelineAsset::Signal& s : asset.signals)
    {
        if (!Within(s.time, from, to, end))
        {
            continue;
        }
        // A signal can do both: its direct call goes first, then the responses listed for its
        // name. Both get the same argument.
        if (!s.call.empty())
        {
            if (GameObject* go = Resolve(s.target); go != nullptr && !go->SendMessage(s.call, s.arg, false))
            {
                if (_warned.insert("call " + s.target + "." + s.call).second)
                {
                    Log::Warning("TimelinePlayer on '" + name() + "': no component of '" + s.target +
                                 "' has the operation \"" + s.call + "\" that a signal of timeline '" + asset.name() +
                                 "' calls");
                }
            }
        }
        for (const TimelineSignalResponse& r : signalResponses)
        {
            if (!s.name.empty() && r.signal == s.name)
            {
                r.responses.Invoke(s.arg);
            }
        }
        // The call or response may have stopped this player or given it another asset. The
        // remaining signals belong to the old run and are dropped.
        if (timeline.get() != &asset || !_playing)
        {
            return;
        }
    }
}

// Moves the player on by one frame. The negated test refuses NaN as well as negative steps. A step
// of 0 is allowed: the state is applied again, but the window is empty, so short of the end no
// event fires.
void TimelinePlayer::Advance(double deltaSeconds)
{
    if (!_playing || timeline.get() == nullptr || !(deltaSeconds >= 0))
    {
        return;
    }
    const TimelineAsset* asset = timeline.get();
    const double from = _time;
    const double to = std::min(_time + deltaSeconds, static_cast<double>(asset->duration));
    // The slack lets a sum that falls just short count as the end: on a 1 s timeline, 0.999995 is
    // enough. Fire then gets the full duration, so events in the remaining sliver are not lost.
    const bool ends = _time + deltaSeconds >= asset->duration - timeSlack;
    // Stored before Evaluate and Fire, so that a Stop or SetTime made by a signal is not
    // overwritten with this frame's time.
    _time = to;
    Evaluate(to);
    // Comes after Evaluate, so triggers and signals meet objects already in their state for the
    // new time.
    Fire(from, ends ? asset->duration : to, ends);
    // A signal may have stopped the player or changed its asset during Fire; that run is then not
    // reported as finished.
    if (ends && _playing && timeline.get() == asset)
    {
        // The player stops and rewinds, so a later Play starts the timeline again.
        _playing = false;
        _reachedEnd = true;
        _time = 0;
        Trace::Emit("timeline", Json{{"object", name()}, {"timeline", asset->name()}, {"state", "end"}});
    }
}

TimelineSystem::TimelineSystem(Engine&) {}

// Does not look for duplicates; OnEnable and OnDisable come in pairs and keep one entry per
// player. The order is restored at the next Animate.
void TimelineSystem::Add(TimelinePlayer& player)
{
    _players.emplace_back(&player);
    _sorted = false;
}

// Also clears out references whose player no longer exists. Erasing keeps the order of the rest,
// so no new sort is needed.
void TimelineSystem::Remove(TimelinePlayer& player)
{
    std::erase_if(_players, [&](const Ref<TimelinePlayer>& p) { return p.get() == &player || p.get() == nullptr; });
}

// Advances the players by the frame time rounded to microseconds: 1/60 s arrives as about
// 0.0166667 and is used as 0.016667.
void TimelineSystem::Animate(float deltaSeconds)
{
    if (!_sorted)
    {
        // Sorting by instance id makes the order independent of when players were enabled.
        // References to players that are gone count as 0.
        std::stable_sort(_players.begin(), _players.end(),
                         [](const Ref<TimelinePlayer>& a, const Ref<TimelinePlayer>& b)
                         { return (a ? a->instanceId() : 0) < (b ? b->instanceId() : 0); });
        _sorted = true;
    }
    // Whole microseconds, like the engine's clock, so that frame lengths add up to the times they should.
    const double dt = std::round(static_cast<double>(deltaSeconds) * 1e6) / 1e6;
    // Works on a copy because a timeline can enable or disable other players, which changes
    // `_players` during the loop. A player added meanwhile waits for the next frame.
    std::vector<Ref<TimelinePlayer>> playing = _players;
    for (const Ref<TimelinePlayer>& ref : playing)
    {
        // Checked just before its turn, since a player earlier in the loop may have destroyed,
        // disabled or stopped this one.
        TimelinePlayer* p = ref.get();
        if (p != nullptr && !p->destroyRequested() && p->isActiveAndEnabled() && p->isPlaying())
        {
            Scene::Call(*p, "Timeline", [&] { p->Advance(dt); });
        }
    }
}

WISTMOOR_REGISTER_ASSET(TimelineAsset);
WISTMOOR_REGISTER_COMPONENT(TimelinePlayer);

// Registration is a side effect of initialising this constant, whose value is not read. At order
// 45 the system runs after those with lower numbers.
[[maybe_unused]] static const bool timelineRegistered =
    EngineSystemRegistry::Register(45, [](Engine& e) { return std::make_unique<TimelineSystem>(e); });

} // namespace Wistmoor::Platform
