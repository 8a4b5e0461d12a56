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
        if (footStepEvent.IsValid())
        {
            audio->PostEvent(footStepEvent.id, &gameObject());
        }
        return;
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
    r.Method("FootStepCooldown", &FootStepSystem::FootStepCooldown);
    r.Method("FootStepRaise", &FootStepSystem::FootStepRaise);
    r.Method("DisableMaterialCheck", &FootStepSystem::DisableMaterialCheck);
}

WISTMOOR_REGISTER_COMPONENT(FootStepSystem);

} // namespace Wistmoor::Sound
