#include "content/AtmosphereRim.h"
#include "content/Content.h"
#include "content/Garage.h"
#include "content/Library.h"
#include "content/MenuCanvas.h"
#include "content/PlanetSelection.h"
#include "content/Sandbox.h"
#include "content/Ui.h"
#include "content/audio/SoundBank.h"
#include "core/GameManager.h"
#include "core/Planet.h"
#include "core/SmoothFollow.h"
#include "meta/Menu.h"
#include "meta/PlanetMenu.h"
#include "meta/PlanetView.h"
#include "platform/render/AnimationClip.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RadialDial.h"
#include "services/AudioManager.h"
#include "services/CameraShake.h"
#include "services/RewardedAdsScript.h"
#include "services/SettingController.h"
#include "services/SocialPlatforms.h"
#include "world/MeteorSpawner.h"

namespace orbit {

namespace {

const Vec3 kMenuCameraPosition(0, 4, -30);

/// The sun rides with the camera, a little above and to the left of it, so the side of the planet
/// in view is always lit wherever the vehicle drives.
void AddSun(SceneObject& camera) {
    SceneObject& sun = camera.AddChild("Directional Light");
    sun.GetTransform().SetLocalRotation(Euler(25, 20, 0));
    auto& light = sun.AddComponent<Light>(Light::Type::Directional);
    light.intensity = 1.0f;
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
        {"MainTheme", 0.176f, 0.0f, 0.0f, true},
        {"Click", 0.8f, 0.1f, 0.1f, false},
        {"RocketLaunch", 0.8f, 0.1f, 0.15f, false},
        {"FireExlosion", 0.9f, 0.1f, 0.1f, false},
        {"PlayerExplosion", 1.0f, 0.05f, 0.05f, false},
        {"ObstacleExplosion", 0.8f, 0.1f, 0.15f, false},
        {"TreeExplosion", 0.8f, 0.1f, 0.15f, false},
        {"NewBest", 0.8f, 0.0f, 0.0f, false},
        {"NoEnergy", 0.7f, 0.0f, 0.0f, false},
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

/// One enemy vehicle, starting on the far side of the planet from the player.
void AddEnemy(World& w) {
    const Vec3 up = Normalize(Vec3(0.3f, -1.0f, 0.4f));
    w.Instantiate(Library::Get().enemy, up * Planet::Size(), FromToRotation(Vec3(0, 1, 0), up));
}

void BuildMain(World& w) {
    const Library& lib = Library::Get();
    SettingController::ApplyStored(w);
    AddAudioManager(w);
    w.CreateObject("SocialPlatforms").AddComponent<SocialPlatforms>();
    auto& spawner = w.CreateObject("MeteorSpawner").AddComponent<MeteorSpawner>();
    spawner.meteorPrefab = &lib.meteor;
    spawner.obstaclesPrefab = lib.Obstacles();
    spawner.treesPrefab = lib.Trees();
    spawner.animalsPrefab = lib.Animals();
    spawner.foliageMaterials = lib.foliageMaterials;
    // Coins as often as each obstacle or tree; the redraw makes each power-up rarer than that.
    spawner.coinsPrefab = lib.Coins();
    spawner.powerUpPrefab = lib.PowerUps();
    // A new object every 0.8 s: each one has risen to the surface (99 % of the way in about 0.7 s
    // at 60 frames per second) before the next comes, and the planet fills at a readable pace.
    spawner.interpolationPeriod = 8.0f;

    SceneObject& player = w.Instantiate(lib.playerCar, Vec3(0, Planet::Size(), 0), Identity());
    player.SetName("Player");

    SceneObject& camera = AddCamera(w);
    AddSun(camera);
    camera.AddComponent<CameraShake>();
    auto& follow = camera.AddComponent<SmoothFollow>();
    follow.target = player.Handle();
    // High above and a little behind the vehicle, tilted up so that the vehicle sits low on the
    // screen with the road ahead in view.
    follow.offset = Vec3(0, 17, -3.5f);
    follow.offsetY = AngleAxis(-22, Vec3(1, 0, 0));
    // The vehicle circles the planet at about one radian a second: a slow follow would trail far
    // behind it and lose the road ahead.
    follow.smoothness = 0.12f;
    follow.rotationSmoothness = 10.0f;
    camera.GetTransform().SetPositionAndRotation(follow.offset,
                                                 LookRotation(-follow.offset, Vec3(0, 1, 0)));

    AddPlanetSelection(w);
    AddEnemy(w);
    const GameCanvas canvas = BuildGameCanvas(w);
    auto& gm = w.CreateObject("GameManager").AddComponent<GameManager>();
    gm.is_main = true;
    gm.gameOverUI = canvas.gameOverPanel->Handle();
    gm.adsBtn = canvas.reviveButton->Handle();
    SceneObject& ads = w.CreateObject("RewardedAds");
    canvas.reviveButton->GetComponent<Button>()->onClick =
        [script = ads.HandleTo(&ads.AddComponent<RewardedAdsScript>())] {
            if (script)
                script->ShowRewardedVideo();
        };
}

/// The menu's start animation: the camera dives towards the planet, and at the end the game loads.
void AddStartAnimation(SceneObject& camera, Menu& menu) {
    static const auto dive = [] {
        auto c = std::make_shared<AnimationClip>("Start", 0.8f);
        c->Position("", {{0.0f, kMenuCameraPosition}, {0.8f, Vec3(0, 1.5f, -15)}}, Ease::InOut);
        c->AddEndEvent("LoadLevel");
        return c;
    }();
    auto& animator = camera.AddComponent<Animator>();
    animator.AddState("Idle");
    animator.AddState("Start", dive);
    animator.AddAnyStateTransition("Start").WhenTrigger("Start");
    animator.BindEvent("LoadLevel", [m = camera.HandleTo(&menu)] {
        if (m)
            m->LoadLevel();
    });
    menu.animator = camera.HandleTo(&animator);
}

void BuildMenu(World& w) {
    const Library& lib = Library::Get();
    SettingController::ApplyStored(w);
    AddAudioManager(w);
    w.CreateObject("SocialPlatforms").AddComponent<SocialPlatforms>();
    SceneObject& camera = AddCamera(w);
    AddSun(camera);
    camera.GetTransform().SetPositionAndRotation(kMenuCameraPosition,
                                                 LookRotation(-kMenuCameraPosition));
    auto& menu = camera.AddComponent<Menu>();
    AddStartAnimation(camera, menu);
    // In the menu the vehicle drives straight ahead round its planet.
    SceneObject& car = w.Instantiate(lib.playerCar, Vec3(0, Planet::Size(), 0), Euler(0, 90, 0));
    car.SetName("Player");
    w.CreateObject("Atmosphere").AddComponent<AtmosphereRim>();

    SceneObject& canvas = BuildMenuCanvas(w, menu);
    auto& view = camera.AddComponent<PlanetView>();
    view.canvas = canvas.HandleTo(canvas.GetComponent<Canvas>());
    w.CreateObject("PlanetMenu").AddComponent<PlanetMenu>();
    // The theme starts at its own level: once the player has set the dial, use the dial's.
    menu.CallLater(
        [&w] {
            AudioManager* audio = AudioManager::instance().Get();
            if (audio && w.Store().HasKey(RadialDial::Key(1)))
                audio->changeVolume(1.0f);
        },
        0.0f);
}

}  // namespace

void RegisterScenes(World& world) {
    world.RegisterScene("Menu 1", BuildMenu);
    world.RegisterScene("Main", BuildMain);
    world.RegisterScene("Garage", BuildGarage);
    world.RegisterScene("Sandbox", BuildSandbox);
}

}  // namespace orbit
