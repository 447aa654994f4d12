#include "app/App.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>

#include "app/BotRuns.h"
#include "app/DailyStart.h"
#include "app/OutputPaths.h"
#include "app/SubmitReplay.h"
#include "content/CatalogueTemplates.h"
#include "content/Content.h"
#include "content/Textures.h"
#include "content/audio/SoundBank.h"
#include "core/Planet.h"
#include "core/PlayerController.h"
#include "meta/StoredKeys.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInput.h"
#include "platform/loop/FileReplace.h"
#include "platform/loop/LogFile.h"
#include "platform/loop/World.h"
#include "platform/services/LocalGameServices.h"
#include "platform/services/LocalRewardedVideo.h"
#include "platform/services/OnlineGameServices.h"
#include "platform/services/SdlHaptics.h"
#include "platform/services/ServiceSettings.h"
#include "platform/store/KeyValueStore.h"
#include "platform/store/SavedGame.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/SaveNotice.h"
#include "replay/Replay.h"
#include "replay/ReplayCheck.h"
#include "replay/Simulation.h"
#include "services/LanguageChoice.h"
#include "session/GhostRace.h"
#include "session/HeadlessSession.h"
#include "session/KeptBests.h"
#include "session/OnlineAnswers.h"
#include "session/PageSession.h"
#include "session/Recording.h"
#include "session/RunSummary.h"
#include "session/RunUploads.h"
#include "session/WindowSession.h"

namespace orbit {

namespace {

constexpr const char* kInMemory = ":memory:";

/// The folder of the saved game, created when missing; reports and returns empty when that
/// cannot be done.
std::string DataFolder(const Options& options, std::ostream& err) {
    std::string dir = options.dataDir.empty() ? DefaultDataFolder() : options.dataDir;
    if (dir.empty()) {
        err << "orbit-rush: cannot find or create the per-user data folder; give one with "
               "--data-dir\n";
        return "";
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        err << "orbit-rush: cannot create the data folder \"" << dir << "\": " << ec.message()
            << "\n";
        return "";
    }
    return dir;
}

/// Opens the saved game: the player's own in the data folder, or, headless without --data-dir,
/// a fresh one in memory, so that tests and bots never spend the player's bars. A replay plays
/// on its own recorded saved game and never opens the player's. Reports and returns no store
/// when that cannot be done; `folder` is the data folder, empty for a game in memory by choice.
SavedGame OpenPlayersGame(const Options& options, bool replay, Log& log, std::ostream& err,
                          std::string& folder) {
    SavedGame saved;
    if ((options.headless && options.dataDir.empty()) || replay) {
        saved.store = OpenSqliteStore(kInMemory, log).store;
        saved.tablesPath = kInMemory;
        return saved;
    }
    const std::string dir = DataFolder(options, err);
    if (dir.empty())
        return saved;
    folder = dir;
    saved = OpenSavedGame(dir, log);
    if (!saved.notice.empty())
        err << "orbit-rush: " << saved.notice << "\n";
    if (!saved.store)
        err << "orbit-rush: cannot open the saved game in \"" << dir << "\"\n";
    return saved;
}

std::string SceneList(const World& world) {
    std::ostringstream s;
    for (int i = 0; world.SceneName(i); ++i)
        s << (i ? ", " : "") << '"' << *world.SceneName(i) << '"';
    return s.str();
}

/// The local rewarded videos, answering as `options.ads` says.
void InstallRewardedVideo(World& world, const Options& options) {
    world.SetSystem<RewardedVideo>(std::make_unique<LocalRewardedVideo>(
        world, *LocalRewardedVideo::ParseMode(options.ads),
        LocalRewardedVideo::Look{textures::RoundedBox(), textures::Ring()}));
}

/// Sound, vibration and game services: the device's in a window, silent ones headless; the
/// leaderboard server's services when `serverUrl` names one. Returns those, or null.
OnlineGameServices* InstallDevices(World& world, const Options& options,
                                   const std::string& savePath, const std::string& serverUrl) {
    world.SetSystem(std::make_unique<AudioSystem>(
        world, options.headless ? AudioBackend::Silent : AudioBackend::Device));
    if (!options.headless) {
        world.SetSystem<Haptics>(std::make_unique<SdlHaptics>(world));
        world.System<Input>().SetAccelerometerPresent(SdlInput::AccelerometerPresent());
    }
    OnlineGameServices* online = nullptr;
    if (serverUrl.empty()) {
        world.SetSystem<GameServices>(std::make_unique<LocalGameServices>(world, savePath));
    } else {
        auto services =
            std::make_unique<OnlineGameServices>(world, serverUrl, savePath, HttpClient::Make());
        online = services.get();
        world.SetSystem<GameServices>(std::move(services));
    }
    world.SetSystem(std::make_unique<ServiceSettings>()).adsGameId = options.adsGameId;
    InstallRewardedVideo(world, options);
    return online;
}

/// 64 bits from the system's entropy.
uint64_t EntropySeed() {
    std::random_device entropy;
    return static_cast<uint64_t>(entropy()) << 32 | entropy();
}

/// Plays a replay headless as fast as it goes and checks every state hash it kept.
int VerifyReplay(World& world, ReplayPlayer& player, std::ostream& out, std::ostream& err) {
    PlayToEnd(world, player);
    RunSummary summary(world);
    summary.Add("replay_frames", std::to_string(player.Played()));
    summary.Add("replay_hash", HashJson(player.LastHash()));
    summary.Add("replay_verified", player.Verified() ? "true" : "false");
    if (player.DivergedAt() >= 0)
        summary.Add("replay_diverged_at", std::to_string(player.DivergedAt()));
    summary.Print(out, player.Played());
    if (player.DivergedAt() >= 0)
        err << "orbit-rush: replay: diverged at frame " << player.DivergedAt() << " of "
            << player.Recorded().frameCount
            << ": the game's state there (the bodies' places, the score and the saved game) "
               "hashes to "
            << HashJson(player.LastHash()) << ", the recording's to "
            << HashJson(player.ExpectedHash()) << "\n";
    return player.Verified() ? 0 : 3;
}

/// Loads the replay `run` names and takes its seed, scene, ads and daily challenge into `run`
/// and `daily`; false, said on `err`, when this build cannot play it.
bool TakeReplay(Options& run, std::optional<Replay>& replay, std::optional<DailyChallenge>& daily,
                std::ostream& err) {
    std::string error;
    replay = LoadReplay(run.replay, error);
    if (!replay) {
        err << "orbit-rush: " << error << "\n";
        return false;
    }
    if (const std::string refusal = SimulationRefusal(*replay); !refusal.empty()) {
        err << "orbit-rush: replay: \"" << run.replay << "\" is refused: " << refusal << "\n";
        return false;
    }
    run.seed = replay->seed;
    run.scene = replay->scene;
    // The videos answer as they did in the recording.
    run.ads = replay->Setting("ads", run.ads);
    if (!LocalRewardedVideo::ParseMode(run.ads)) {
        err << "orbit-rush: replay: \"" << run.replay << "\" is refused: its rewarded videos "
            << "answered as \"" << run.ads << "\", which this build does not know\n";
        return false;
    }
    // A daily run plays on the day's planet, as it was recorded.
    std::string dailyError;
    daily = ReplayDaily(*replay, dailyError);
    if (!dailyError.empty()) {
        err << "orbit-rush: replay: \"" << run.replay << "\" is refused: " << dailyError << "\n";
        return false;
    }
    return true;
}

/// What a session takes of the command line.
SessionSettings SettingsOf(const Options& options) {
    return {.frames = options.frames,
            .framesGiven = options.framesGiven,
            .displayHz = options.displayHz,
            .bot = options.bot,
            .width = options.width,
            .height = options.height,
            .fullscreen = options.fullscreen,
            .safeArea = options.safeArea,
            .screenshot = options.screenshot};
}

#ifdef __EMSCRIPTEN__
using ShownSession = PageSession;
#else
using ShownSession = WindowSession;
#endif

/// The session `run` asks for, its hooks on `world`: headless, or in the window (the page's
/// canvas), which watches the board's runs when there is a server; null, said on `err`, when the
/// window cannot open.
std::unique_ptr<Session> OpenSession(World& world, const Options& run, const std::string& folder,
                                     const std::string& serverUrl, StartClock::time_point start,
                                     std::ostream& err) {
    if (run.headless)
        return std::make_unique<HeadlessSession>(world, SettingsOf(run), start);
    auto shown = std::make_unique<ShownSession>(world, SettingsOf(run), folder, start);
    if (!shown->Open(err))
        return nullptr;
    if (!serverUrl.empty())
        shown->WatchBoards(serverUrl);
    return shown;
}

/// What the command line is answered with before any world is made: its help, the version, a
/// refusal, the bot's balance runs; nothing when a session is to be played. The catalogue is
/// loaded once this gives nothing.
std::optional<int> AnswerAtOnce(const Options& options, std::ostream& out, std::ostream& err) {
    if (options.help) {
        out << UsageText();
        return 0;
    }
    if (options.version) {
        out << "orbit-rush " << ORBIT_VERSION << "\n";
        return 0;
    }
    // A sound device plays every clip soon: made ahead, before the templates first read them.
    if (!options.headless)
        SoundBank::MakeAhead();
    // A damaged catalogue would leave a half-built shop: nothing starts without a sound one.
    std::string catalogueError;
    if (!CatalogueTemplates::Load(catalogueError)) {
        err << "orbit-rush: " << catalogueError << "\n";
        return 2;
    }
    const size_t planets = CatalogueTemplates::Get().planets.size();
    if (options.planet >= 0 && static_cast<size_t>(options.planet) >= planets) {
        err << "orbit-rush: --planet " << options.planet
            << " is not a planet; the planets are 0 to " << planets - 1 << "\n";
        return 2;
    }
    if (const std::string refused = RefusedOutput(options); !refused.empty()) {
        err << "orbit-rush: " << refused << "\n";
        return 2;
    }
    if (options.botRuns > 0)
        return RunBotRuns(options, out, err);
    return std::nullopt;
}

/// Where a played session starts and what it reaches.
struct PlayedRun {
    std::string scene;
    std::string folder;     ///< the data folder; empty for a saved game in memory
    std::string serverUrl;  ///< empty: offline
    OnlineGameServices* online;
    const DailyChallenge* daily;  ///< the day's challenge played, null: none
};

/// The parts the options give a played session (kept bests, recording or uploads, the server's
/// answers, the ghost race), and its scene, loaded as they need it.
void AddParts(Session& session, const Options& run, const PlayedRun& played,
              std::unique_ptr<Ghost> given) {
    World& world = session.GetWorld();
    const auto& [scene, folder, serverUrl, online, daily] = played;
    // The player's own best daily runs are kept in the data folder: a window's session may start
    // the daily from its menu. A saved game in memory keeps none.
    KeptBests* kept = nullptr;
    if (!folder.empty() && (run.daily || !run.headless))
        kept = &session.Add<KeptBests>(world, folder);
    if (!run.record.empty()) {
        // A session killed while it wrote this file left its part behind.
        RemoveLeftoverPart(run.record);
        std::vector<std::pair<std::string, std::string>> settings{{"ads", run.ads}};
        if (daily)
            for (auto& setting : DailySettings(*daily))
                settings.push_back(std::move(setting));
        session.Add<Recording>(
            session.Hooks(),
            std::make_unique<ReplayRecorder>(world, run.seed, scene, std::move(settings)),
            run.record);
        world.LoadScene(scene);
        if (online)
            world.GetLog().Warning(
                "services: a session recorded with --record is not submitted "
                "run by run; submit its file with --submit");
    } else if (online || kept) {
        session.Add<RunUploads>(
            world, online, run.ads, [&world, &run] { InstallRewardedVideo(world, run); },
            &session.Hooks(),
            [&session](const Replay& ended, long long score) { session.RunEnded(ended, score); });
        // Inside the first frame, so that the first run is recorded from its load too.
        world.LoadScene(scene);
    } else {
        world.LoadSceneNow(scene);
    }
    // A headless session waits at its end for the answers to the runs it handed on.
    if (online && run.headless)
        session.Add<OnlineAnswers>(*online, run.record.empty());
    if (given || !serverUrl.empty() || kept)
        session.Add<GhostRace>(world, std::move(given), serverUrl, online,
                               kept ? &kept->Best() : nullptr, !run.headless);
}

}  // namespace

int RunGame(const Options& options, std::ostream& out, std::ostream& err) {
    const auto start = StartClock::now();
    if (const std::optional<int> answered = AnswerAtOnce(options, out, err))
        return *answered;
    const size_t planets = CatalogueTemplates::Get().planets.size();
    Options run = options;
    // Each device its own worlds, unless the seed is given (tests, bots, benchmarks).
    if (!run.seedGiven)
        run.seed = EntropySeed();
    const bool fallBack = !run.headless && !HasDisplay() && run.submit.empty();
    if (fallBack) {
        run.headless = true;
        run.bot = true;
        err << "orbit-rush: no display found; running headless with the bot and writing a "
               "screenshot\n";
    }
    // Without --claim a submitted replay is played first, for its own score.
    if (!run.submit.empty() && run.claim < 0)
        run.replay = run.submit;
    std::optional<Replay> replay;
    std::optional<DailyChallenge> daily;
    if (!run.replay.empty() && !TakeReplay(run, replay, daily, err))
        return 2;
    Log bootLog;
    bootLog.SetEcho(false);  // its lines go to the world's log below
    std::string folder;
    SavedGame saved = OpenPlayersGame(run, replay.has_value(), bootLog, err, folder);
    if (!saved.store)
        return 2;
    // A submission plays its replay on the replay's own saved game, but signs in with the
    // device kept in the player's.
    std::string savePath = saved.tablesPath;
    SavedGame playersGame;
    if (!run.submit.empty() && replay && !(run.headless && run.dataDir.empty())) {
        const std::string dir = DataFolder(run, err);
        if (dir.empty())
            return 2;
        playersGame = OpenSavedGame(dir, bootLog);
        if (!playersGame.store)
            return 2;
        savePath = playersGame.tablesPath;
    }
    if (run.planet >= 0)
        saved.store->SetInt(keys::kPlanet, run.planet);
    // Beside the saved game, for bug reports; it outlives the world, whose log writes to it. A
    // saved game in memory by choice has no folder to keep it in.
    LogFile logFile;
    std::string logError;
    if (!folder.empty() &&
        !logFile.Open((std::filesystem::path(folder) / "orbit-rush.log").string(), logError))
        err << "orbit-rush: " << logError << "\n";
    World world(std::move(saved.store), run.seed);
    world.GetLog().SetFile(&logFile);
    world.GetLog().SetTerminal(run.verbose ? LogTerminal::Verbose : LogTerminal::Quiet);
    for (const LogLine& l : bootLog.Lines())
        world.GetLog().Write(l.level, l.text);
    // Replays play offline; a submission needs a server.
    std::string serverUrl = run.server;
    if (serverUrl.empty() && savePath != kInMemory)
        serverUrl = OnlineGameServices::StoredServerUrl(savePath);
    if (replay && run.submit.empty())
        serverUrl.clear();
    if (!run.submit.empty() && serverUrl.empty()) {
        err << "orbit-rush: --submit needs a server: give --server URL\n";
        return 2;
    }
    OnlineGameServices* online = InstallDevices(world, run, savePath, serverUrl);
    if (run.daily) {
        daily = StartDaily(world, online, static_cast<int>(planets));
        run.seed = daily->seed;
        world.GetRandom().Seed(run.seed);
    }
    if (daily)
        world.System<RunChallenge>().Set(daily);
    SaveNotice& notice = world.System<SaveNotice>();
    if (!saved.told.empty())
        notice.Tell(saved.told);
    if (fallBack && run.screenshot.empty()) {
        const std::string dir = DataFolder(run, err);
        if (dir.empty())
            return 2;
        run.screenshot = (std::filesystem::path(dir) / "screenshot.png").string();
    }
    if (!run.headless || !run.screenshot.empty()) {
        // Without a font the game still plays, but every label is blank: say so once, clearly.
        const FontLoadResult font = world.System<FontLibrary>().LoadFont();
        if (!font.ok)
            err << "orbit-rush: " << font.error << "\n";
        languagechoice::Apply(world,
                              run.language < 0 ? std::nullopt : std::optional<int>(run.language));
    }
    RegisterScenes(world);

    // The window opens on the menu; a headless run goes straight into a run.
    const std::string scene = !run.scene.empty()          ? run.scene
                              : run.headless || run.daily ? "Main"
                                                          : "Menu 1";
    if (!world.HasScene(scene)) {
        err << "orbit-rush: no scene named \"" << scene << "\"; the scenes are " << SceneList(world)
            << "\n";
        return 2;
    }
    // Headless, the screen is the screenshot's size, so the user interface lays out as it is drawn.
    world.SetScreenSize(Vec2(static_cast<float>(run.width), static_cast<float>(run.height)));
    world.SetSafeInsets(run.safeArea);
    if (!run.submit.empty()) {
        long long claim = run.claim;
        if (replay) {
            ReplayPlayer player(world, std::move(*replay));
            Planet::Score() = 0.0f;
            world.LoadScene(scene);
            claim = PlayToEnd(world, player);
        }
        return SubmitReplay(world, *online, claim, run.submit, out, err);
    }
    if (replay) {
        ReplayPlayer player(world, std::move(*replay));
        // Loaded inside the first frame, as when it was recorded.
        world.LoadScene(scene);
        if (run.headless)
            return VerifyReplay(world, player, out, err);
        ShownSession session(world, SettingsOf(run), folder, start);
        if (!session.Open(err))
            return 1;
        session.Watch(player);
        return session.Run(out, err);
    }
    // Made after the world, so gone before it.
    std::unique_ptr<Ghost> given;
    if (!run.ghost.empty()) {
        std::string error;
        given = Ghost::Load(run.ghost, !run.headless, error);
        if (!given) {
            err << "orbit-rush: " << error << "\n";
            return 2;
        }
    }
    std::unique_ptr<Session> session = OpenSession(world, run, folder, serverUrl, start, err);
    if (!session)
        return 1;
    AddParts(*session, run, {scene, folder, serverUrl, online, daily ? &*daily : nullptr},
             std::move(given));
    return session->Run(out, err);
}

}  // namespace orbit
