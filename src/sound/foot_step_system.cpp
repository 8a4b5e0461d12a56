#include "sound/foot_step_system.h"

#include "platform/audio/audio_engine.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/reflection/type_registry.h"
#include "platform/render/terrain.h"

#include <cctype>

namespace Wistmoor::Sound
{

namespace
{

std::string Lowered(std::string text)
{
    for (char& c : text)
    {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

} // namespace

void FootStepSystem::Awake()
{
    if (materialTypes.empty() || !footStepEvent.IsValid() || !materialRTPC.IsValid())
    {
        return;
    }
    for (std::string& keyword : materialTypes)
    {
        keyword = Lowered(keyword);
    }
    _active = true;
}

void FootStepSystem::OnTriggerEnter(Platform::Collider& other)
{
    // The characters' own bodies brush the feet all the time; they neither sound nor rest the foot.
    if (_footStepCooldown || other.CompareTag("Enemy") || other.CompareTag("Player"))
    {
        return;
    }
    _footStepCooldown = true;

    if (_active && checkMaterial)
    {
        if (const Platform::Terrain* terrain = other.GetComponent<Platform::Terrain>())
        {
            // The first layer stands for the whole terrain: the layer under the foot is not looked up. A terrain
            // without layers has no surface to name and stays silent.
            if (!terrain->layers.empty())
            {
                FootStepRaise(terrain->layers.front().diffuseTexture);
            }
        }
        else
        {
            FootStepRaise(other.name());
        }
    }
    else if (footStepEvent.IsValid())
    {
        if (Platform::AudioEngine* audio = Audio())
        {
            audio->PostEvent(footStepEvent.id, &gameObject());
        }
    }

    // The rest starts with every counted touch, also one whose surface made no sound.
    After("FootStepCooldown", restSeconds, [this] { FootStepCooldown(); });
}

void FootStepSystem::FootStepCooldown()
{
    _footStepCooldown = false;
}

void FootStepSystem::FootStepRaise(std::string matLayerName)
{
    const std::string name = Lowered(std::move(matLayerName));
    for (std::size_t i = 0; i < materialTypes.size(); ++i)
    {
        if (name.find(materialTypes[i]) == std::string::npos)
        {
            continue;
        }
        Platform::AudioEngine* audio = Audio();
        if (audio == nullptr)
        {
            return;
        }
        if (materialRTPC.IsValid())
        {
            audio->SetRTPCValue(materialRTPC.id, static_cast<float>(i));
        }
        SetSurfaceSwitch(*audio, materialTypes[i]);
        if (footStepEvent.IsValid())
        {
            audio->PostEvent(footStepEvent.id, &gameObject());
        }
        return;
    }
}

void FootStepSystem::SetSurfaceSwitch(Platform::AudioEngine& audio, const std::string& keyword)
{
    if (surfaceSwitch.empty())
    {
        return;
    }
    // The audio engine picks an event's case by a switch on the posting object only, not by a game parameter, so
    // the surface parameter alone cannot change the sound: the foot carries the surface as a switch too.
    const Platform::AudioId group = Platform::AudioIdOf(surfaceSwitch);
    const Platform::GroupDef* def = audio.project().FindSwitchGroup(group);
    if (def == nullptr)
    {
        return;
    }
    const Platform::AudioId wanted =
        def->NameOf(Platform::AudioIdOf(keyword)) != nullptr ? Platform::AudioIdOf(keyword) : def->defaultValue;
    // Only a change of surface is told, so a walk over one surface does not repeat the switch every step.
    if (audio.GetSwitch(group, &gameObject()) != wanted)
    {
        audio.SetSwitch(group, wanted, &gameObject());
    }
}

void FootStepSystem::DisableMaterialCheck()
{
    checkMaterial = false;
}

Platform::AudioEngine* FootStepSystem::Audio() const
{
    return engine().GetSystem<Platform::AudioEngine>();
}

void FootStepSystem::Reflect(Platform::Reflector& r)
{
    r.Field("checkMaterial", &FootStepSystem::checkMaterial);
    r.Field("materialTypes", &FootStepSystem::materialTypes);
    r.Field("footStepEvent", &FootStepSystem::footStepEvent);
    r.Field("materialRTPC", &FootStepSystem::materialRTPC);
    r.Field("surfaceSwitch", &FootStepSystem::surfaceSwitch);
    r.Method("FootStepCooldown", &FootStepSystem::FootStepCooldown);
    r.Method("FootStepRaise", &FootStepSystem::FootStepRaise);
    r.Method("DisableMaterialCheck", &FootStepSystem::DisableMaterialCheck);
}

WISTMOOR_REGISTER_COMPONENT(FootStepSystem);

} // namespace Wistmoor::Sound
