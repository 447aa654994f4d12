#include "content/Content.h"
#include "content/Library.h"
#include "content/Ui.h"
#include "content/audio/SoundBank.h"
#include "core/GameManager.h"
#include "core/Planet.h"
#include "core/SmoothFollow.h"
#include "meta/Menu.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/ui/RawImage.h"
#include "services/AudioManager.h"
#include "services/SocialPlatforms.h"
#include "world/MeteorSpawner.h"

namespace orbit {

namespace {

void AddSun(World& w) {
    SceneObject& sun = w.CreateObject("Directional Light");
    sun.GetTransform().SetRotation(Euler(50, -30, 0));
    auto& light = sun.AddComponent<Light>(Light::Type::Directional);
    light.intensity = 1.1f;
}

SceneObject& AddCamera(World& w) {
    SceneObject& cam = w.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.AddComponent<Camera>().fieldOfView = 60.0f;
    return cam;
}

/// The sound registry; the first one made lives on across scenes and later ones remove themselves.
void AddAudioManager(World& w) {
    auto& audio = w.CreateObject("AudioManager").AddComponent<AudioManager>();
    struct Level {
        const char* name;
        float volume;
        float volumeVariance;
        float pitchVariance;
        bool loop;
    };
    const Level levels[] = {
        {"MainTheme", 0.176f, 0.0f, 0.0f, true},  {"Click", 0.8f, 0.1f, 0.1f, false},
        {"RocketLaunch", 0.8f, 0.1f, 0.15f, false}, {"FireExlosion", 0.9f, 0.1f, 0.1f, false},
        {"PlayerExplosion", 1.0f, 0.05f, 0.05f, false}, {"ObstacleExplosion", 0.8f, 0.1f, 0.15f, false},
        {"TreeExplosion", 0.8f, 0.1f, 0.15f, false},
    };
    for (const Level& l : levels) {
        Sound s;
        s.name = l.name;
        s.clip = SoundBank::Get(l.name);
        s.volume = l.volume;
        s.volumeVariance = l.volumeVariance;
        s.pitch = 1.0f;
        s.pitchVariance = l.pitchVariance;
        s.loop = l.loop;
        audio.sounds.push_back(std::move(s));
    }
}

void BuildMain(World& w) {
    const Library& lib = Library::Get();
    AddSun(w);
    AddAudioManager(w);
    w.CreateObject("SocialPlatforms").AddComponent<SocialPlatforms>();
    auto& spawner = w.CreateObject("MeteorSpawner").AddComponent<MeteorSpawner>();
    spawner.meteorPrefab = &lib.meteor;
    spawner.obstaclesPrefab = lib.Obstacles();
    spawner.treesPrefab = lib.Trees();
    spawner.foliageMaterials = lib.foliageMaterials;
    // A new object every 1.5 s: each one reaches the surface (in about a second) before the next
    // comes, and the planet fills up at a pace the player can read.
    spawner.interpolationPeriod = 15.0f;

    SceneObject& player = w.Instantiate(lib.playerCar, Vec3(0, Planet::Size() + 0.5f, 0), Identity());
    player.SetName("Player");

    SceneObject& camera = AddCamera(w);
    auto& follow = camera.AddComponent<SmoothFollow>();
    follow.target = player.Handle();
    follow.offset = Vec3(0, 22, -9);
    follow.offsetY = AngleAxis(-12, Vec3(1, 0, 0));
    follow.rotationSmoothness = 3.0f;
    camera.GetTransform().SetPositionAndRotation(follow.offset, LookRotation(-follow.offset, Vec3(0, 1, 0)));

    w.Instantiate(lib.planet, Vec3(0), Identity());
    const GameCanvas canvas = BuildGameCanvas(w);
    auto& gm = w.CreateObject("GameManager").AddComponent<GameManager>();
    gm.is_main = true;
    gm.gameOverUI = canvas.gameOverPanel->Handle();
    gm.adsBtn = canvas.reviveButton->Handle();
}

void BuildMenu(World& w) {
    AddSun(w);
    AddAudioManager(w);
    SceneObject& camera = AddCamera(w);
    camera.GetTransform().SetPosition(Vec3(0, 0, -32));
    auto& menu = camera.AddComponent<Menu>();
    SceneObject& canvas = ui::Canvas(w);
    for (int i = 0; i < 5; ++i) {
        SceneObject& bar = ui::Element(canvas, "Bar" + std::to_string(i + 1), Vec2(0.5f, 1),
                                       Vec2(-120.0f + 60.0f * static_cast<float>(i), -40), Vec2(48, 22));
        bar.AddComponent<RawImage>().color = Vec4(74, 206, 190, 255) / 255.0f;
        menu.bars.push_back(bar.Handle());
    }
}

}  // namespace

void RegisterScenes(World& world) {
    world.RegisterScene("Menu 1", BuildMenu);
    world.RegisterScene("Main", BuildMain);
}

}  // namespace orbit
