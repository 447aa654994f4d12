#include "content/Content.h"
#include "content/Library.h"
#include "content/Sandbox.h"
#include "content/Textures.h"
#include "content/Ui.h"
#include "content/audio/SoundBank.h"
#include "core/GameManager.h"
#include "core/Planet.h"
#include "core/SmoothFollow.h"
#include "meta/EnergyBars.h"
#include "meta/Menu.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/ui/Button.h"
#include "platform/ui/RawImage.h"
#include "services/AudioManager.h"
#include "services/RewardedAdsScript.h"
#include "services/SocialPlatforms.h"
#include "world/MeteorSpawner.h"

namespace orbit {

namespace {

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

    w.Instantiate(lib.planet, Vec3(0), Identity());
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

void BuildMenu(World& w) {
    const Library& lib = Library::Get();
    AddAudioManager(w);
    SceneObject& camera = AddCamera(w);
    AddSun(camera);
    camera.GetTransform().SetPositionAndRotation(Vec3(0, 4, -30), LookRotation(Vec3(0, -4, 30)));
    auto& menu = camera.AddComponent<Menu>();
    // In the menu the vehicle drives straight ahead round its planet.
    w.Instantiate(lib.planet, Vec3(0), Identity());
    SceneObject& car = w.Instantiate(lib.playerCar, Vec3(0, Planet::Size(), 0), Euler(0, 90, 0));
    car.SetName("Player");

    SceneObject& canvas = ui::Canvas(w);
    for (int i = 0; i < 5; ++i) {
        SceneObject& bar =
            ui::Element(canvas, "Bar" + std::to_string(i + 1), Vec2(0.5f, 1),
                        Vec2(-120.0f + 60.0f * static_cast<float>(i), -40), Vec2(48, 22));
        bar.AddComponent<RawImage>().color = energy::kFullColor;
        menu.bars.push_back(bar.Handle());
    }
    SceneObject& title = ui::Element(canvas, "Title", Vec2(0.5f, 1), Vec2(0, -80), Vec2(800, 90));
    ui::Label(title, "<b>ORBIT RUSH</b>", 72, Vec4(1));
    SceneObject& play = ui::Element(canvas, "Play", Vec2(0.5f, 0), Vec2(0, 60), Vec2(260, 90));
    auto& image = play.AddComponent<RawImage>();
    image.texture = textures::RoundedBox();
    image.color = energy::kFullColor;
    SceneObject& caption = ui::Element(play, "Text", Vec2(0.5f), Vec2(0), Vec2(260, 90));
    ui::Label(caption, "Play", 40, Vec4(1));
    // No run starts without energy.
    play.AddComponent<Button>().onClick = [menuRef = camera.HandleTo(&menu)] {
        if (menuRef && menuRef->BarsCounted() >= 1)
            menuRef->GetWorld().LoadScene("Main");
    };
}

}  // namespace

void RegisterScenes(World& world) {
    world.RegisterScene("Menu 1", BuildMenu);
    world.RegisterScene("Main", BuildMain);
    world.RegisterScene("Sandbox", BuildSandbox);
}

}  // namespace orbit
