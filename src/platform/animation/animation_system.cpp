/*
 * Loads animation clips by name and advances the enabled animators on each Animate call. FindClip
 * asks the asset store first and reads a JSON resource on a miss, remembering names that failed.
 * Animators enter through Add and leave through Remove, which Animator calls from OnEnable and
 * OnDisable; Animate sorts the list when Add has disturbed it, then walks a copy.
 */
#include "platform/animation/animator.h"
#include "platform/assets/asset_store.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene.h"
#include "platform/services/resources.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace Wistmoor::Platform
{

AnimationSystem::AnimationSystem(Engine& engine)
    : _engine(engine)
{
}

AnimationClip* AnimationSystem::FindClip(const std::string& clipName)
{
    if (auto* asset = _engine.assets().Find<AnimationClip>(clipName))
    {
        // A clip that was created but failed to read can still be in the store under its name, so
        // the failed set is what hides it.
        return _failedClips.count(clipName) != 0 ? nullptr : asset;
    }
    if (_failedClips.count(clipName) != 0)
    {
        return nullptr;
    }
    const std::string relative = "animation/" + clipName + ".json";
    const std::string source = "resources/" + relative;
    std::string error;
    std::optional<std::string> path = Resources::ResolvePath(relative, &error);
    std::string text;
    if (path)
    {
        std::ifstream in(*path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        text = buffer.str();
    }
    JsonParseResult parsed;
    FieldReadContext ctx;
    ctx.where = source;
    AnimationClip* clip = nullptr;
    if (!path)
    {
        error = "no animation clip named \"" + clipName + "\": " + error;
    }
    else if (parsed = ParseJson(text, source); !parsed.ok())
    {
        error = parsed.error;
    }
    else if (clip = _engine.assets().Create<AnimationClip>(clipName);
             clip == nullptr || !AnimationClip::ReadJson(*clip, parsed.value, ctx))
    {
        error = ctx.error.empty() ? source + ": the clip could not be stored" : ctx.error;
        clip = nullptr;
    }
    if (clip == nullptr)
    {
        // Later calls for this name return null early, so the file is tried and the error logged
        // once.
        _failedClips.insert(clipName);
        Log::Error(error);
    }
    return clip;
}

void AnimationSystem::Add(Animator& animator)
{
    _animators.emplace_back(&animator);
    _sorted = false;
}

void AnimationSystem::Remove(Animator& animator)
{
    // Also drops references whose animator is gone. Erasing keeps the remaining order, so no new
    // sort is needed.
    std::erase_if(_animators, [&](const Ref<Animator>& a) { return a.get() == &animator || a.get() == nullptr; });
}

void AnimationSystem::Animate(float deltaSeconds)
{
    if (!_sorted)
    {
        // Creation order, whatever order the animators were enabled in, so that runs repeat exactly.
        std::stable_sort(_animators.begin(), _animators.end(),
                         [](const Ref<Animator>& a, const Ref<Animator>& b)
                         {
                             std::uint64_t ia = a ? a->instanceId() : 0;
                             std::uint64_t ib = b ? b->instanceId() : 0;
                             return ia < ib;
                         });
        _sorted = true;
    }
    // Code run during the loop may enable or disable animators and so change _animators; the copy
    // keeps the iteration valid. An animator added meanwhile waits for the next Animate.
    std::vector<Ref<Animator>> running = _animators;
    for (const Ref<Animator>& ref : running)
    {
        Animator* a = ref.get();
        // Checked at its turn, since an earlier animator in this pass may have destroyed or
        // disabled it.
        if (a == nullptr || a->destroyRequested() || !a->isActiveAndEnabled())
        {
            continue;
        }
        Scene::Call(*a, "Animate", [&] { a->Advance(deltaSeconds); });
    }
}

[[maybe_unused]] static const bool animationRegistered =
    EngineSystemRegistry::Register(40, [](Engine& e) { return std::make_unique<AnimationSystem>(e); });

} // namespace Wistmoor::Platform
