/*
 * Gathers the state of the world, the saved values and the run's counters into readable lines
 * followed by one line of JSON. Other session parts put their own keys in through Add before Print
 * writes everything, and those keys close the object. The Json helpers turn values into JSON text,
 * which Print and the callers of Add insert as it is. The JSON has to stay the last line, since
 * the page's script interface cuts it out of the printed text by its line breaks.
 */
#include "session/RunSummary.h"

#include <cmath>
#include <cstdio>
#include <ostream>

#include "content/CatalogueTemplates.h"
#include "core/GameManager.h"
#include "core/Planet.h"
#include "core/PlayerCollision.h"
#include "core/PlayerController.h"
#include "meta/DailyChallenge.h"
#include "meta/EnergyBars.h"
#include "meta/StoredKeys.h"
#include "platform/input/Input.h"
#include "platform/loop/World.h"
#include "platform/store/KeyValueStore.h"
#include "replay/Replay.h"
#include "services/PowerUpManager.h"
#include "services/RewardedAdsScript.h"
#include "services/TextSize.h"
#include "world/Animal.h"
#include "world/CarDriver.h"
#include "world/Enemy.h"

namespace orbit {

// Fixed notation rounded to `decimals` places, with trailing zeros kept: 12.3456 with 3 gives
// 12.346, and 5 with 1 gives 5.0. The readable lines use it too, so a NaN shows as null there as
// well.
std::string JsonNumber(double v, int decimals) {
    if (!std::isfinite(v))
        return "null";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Quoted because many JSON readers hold numbers as doubles, which cannot keep every 64-bit value
// exactly.
std::string HashJson(uint64_t hash) {
    return "\"" + HashHex(hash) + "\"";
}

std::string JsonString(const std::string& s) {
    std::string r = "\"";
    for (char c : s) {
        // Quotes and backslashes get a backslash in front; a text of a, quote, tab, b comes out as
        // a, backslash, quote, b between the outer quotes.
        if (c == '"' || c == '\\')
            r += '\\';
        // Where char is signed, the bytes of non-ASCII UTF-8 characters are negative; without the
        // cast they would count as control characters and be dropped.
        if (static_cast<unsigned char>(c) < 0x20)
            continue;
        r += c;
    }
    return r + "\"";
}

namespace {
/// Name of the catalogue entry at the stored index, or "" when the index is not one of them.
template <typename Entries>
std::string NameAt(const Entries& entries, int index) {
    return index >= 0 && static_cast<size_t>(index) < entries.size()
               ? entries[static_cast<size_t>(index)].name
               : std::string();
}
/// Live components of type T in the scene.
template <typename T>
size_t Alive(const World& world) {
    std::vector<T*> found;
    world.FindObjectsOfType(found);
    return found.size();
}
/// Actions whose keys are not the defaults.
int KeysMoved(World& world) {
    const Input& input = world.System<Input>();
    int n = 0;
    // Walks the values from 0 up to Action::Count, so Count has to stay last and the actions
    // without gaps. Each comparison adds 1 when the binding differs, so two moved actions give 2.
    for (int i = 0; i < static_cast<int>(Action::Count); ++i)
        n += input.Binding(static_cast<Action>(i)) != Input::DefaultBinding(static_cast<Action>(i));
    return n;
}
}  // namespace

// Neither part is checked or escaped: the key must be plain text and the value complete JSON, so a
// string needs its quotes already. Add("queued", "2") prints as "queued":2. Keys keep the order
// they were added in, and a repeated one is printed twice.
void RunSummary::Add(std::string key, std::string json) {
    extra_.emplace_back(std::move(key), std::move(json));
}

// Figures that appear in both halves are mostly read into locals first, so the readable lines and
// the JSON show the same value with the same rounding.
void RunSummary::Print(std::ostream& out, int frames) const {
    const std::string gameTime = JsonNumber(world_.GetTime().time, 3);
    const std::string score = JsonNumber(Planet::Score(world_), 0);
    const int bar = energy::BarsLeft(world_.Store());
    const std::string best = JsonNumber(world_.Store().GetFloat(keys::kHighScore), 0);
    const Catalogue& catalogue = CatalogueTemplates::Get().catalogue;
    const int planet = world_.Store().GetInt(keys::kPlanet, 0);
    const int vehicle = world_.Store().GetInt(keys::kVehicle, 0);
    // The stored number is printed even when no catalogue entry matches it; the name beside it is
    // then empty.
    const std::string planetName = NameAt(catalogue.planets, planet);
    const std::string vehicleName = NameAt(catalogue.vehicles, vehicle);
    const std::string coins = JsonNumber(world_.Store().GetFloat(keys::kCoin), 0);
    const size_t animals = Alive<Animal>(world_);
    const size_t enemies = Alive<Enemy>(world_);
    const std::string_view textSize = textsize::Name(textsize::Stored(world_));
    const int keysMoved = KeysMoved(world_);
    // Without a player in the scene the steering is reported as 0.000, so the key is there in
    // every summary.
    const PlayerController* player = PlayerController::instance(world_).Get();
    const std::string steering = JsonNumber(player ? player->Steering() : 0.0f, 3);
    out << "scene:      " << world_.ActiveSceneName() << "\n"
        << "frames:     " << frames << "\n"
        << "game time:  " << gameTime << " s\n"
        << "score:      " << score << "\n"
        << "objects:    " << world_.ObjectCount() << "\n"
        << "bars left:  " << bar << "\n"
        << "best score: " << best << "\n"
        << "planet:     " << planet << " " << planetName << "\n"
        << "vehicle:    " << vehicle << " " << vehicleName << "\n"
        << "runs:       " << GameManager::runs(world_) << "\n"
        << "crashes:    " << PlayerCollision::crashes(world_) << "\n"
        << "revives:    " << RewardedAdsScript::revives(world_) << "\n"
        << "rockets:    " << PlayerController::rocketsFired(world_) << " fired, "
        << PlayerCollision::rocketPoints(world_) << " points\n"
        << "car:        top speed " << JsonNumber(CarDriver::topSpeed(world_), 1) << ", top gear "
        << CarDriver::topGear(world_) << ", " << CarDriver::ballHits(world_) << " ball hits\n"
        << "pickups:    " << PowerUpManager::coinsTaken(world_) << " coins, "
        << PowerUpManager::powerUpsTaken(world_) << " power-ups; " << coins << " coins stored\n"
        << "alive:      " << animals << " animals, " << enemies << " enemies\n"
        << "settings:   text " << textSize << ", " << keysMoved << " actions on other keys\n";
    // The readable line appears only when saving has failed, while the JSON carries its "saved"
    // key either way.
    if (const SaveState saving = world_.Store().Saving(); !saving.Saved())
        out << "saving:     failed, " << Describe(saving.failure) << ", " << saving.unsaved
            << " values not saved\n";
    // No line break may get in before the closing brace: orbit_summary takes what follows the last
    // one as the whole object. JsonString helps by dropping control characters from the names.
    out << "{\"scene\":" << JsonString(world_.ActiveSceneName()) << ",\"frames\":" << frames
        << ",\"game_time_s\":" << gameTime << ",\"score\":" << score
        << ",\"objects\":" << world_.ObjectCount() << ",\"bar\":" << bar
        << ",\"high_score\":" << best << ",\"planet\":" << planet
        << ",\"planet_name\":" << JsonString(planetName) << ",\"vehicle\":" << vehicle
        << ",\"vehicle_name\":" << JsonString(vehicleName)
        << ",\"runs\":" << GameManager::runs(world_)
        << ",\"crashes\":" << PlayerCollision::crashes(world_)
        << ",\"revives\":" << RewardedAdsScript::revives(world_)
        << ",\"rockets_fired\":" << PlayerController::rocketsFired(world_)
        << ",\"rocket_points\":" << PlayerCollision::rocketPoints(world_)
        << ",\"steering\":" << steering
        << ",\"top_speed\":" << JsonNumber(CarDriver::topSpeed(world_), 1)
        << ",\"top_gear\":" << CarDriver::topGear(world_)
        << ",\"ball_hits\":" << CarDriver::ballHits(world_)
        << ",\"coins_taken\":" << PowerUpManager::coinsTaken(world_)
        << ",\"powerups_taken\":" << PowerUpManager::powerUpsTaken(world_) << ",\"coins\":" << coins
        << ",\"animals\":" << animals << ",\"enemies\":" << enemies << ",\"text_size\":\""
        << textSize << "\",\"keys_remapped\":" << keysMoved
        << ",\"saved\":" << (world_.Store().Saving().Saved() ? "true" : "false");
    // These two keys are left out entirely when no daily challenge is active, so a reader must not
    // count on them.
    if (const DailyChallenge* daily = ActiveDaily(world_))
        out << ",\"daily_date\":" << JsonString(daily->date) << ",\"daily_seed\":" << daily->seed;
    // Each extra brings its own leading comma, which works because the fixed keys before it are
    // always written.
    for (const auto& [key, json] : extra_)
        out << ",\"" << key << "\":" << json;
    // orbit_summary removes exactly one character from the end before it looks for the last line,
    // so the output must end in this single line break.
    out << "}\n";
}

}  // namespace orbit
