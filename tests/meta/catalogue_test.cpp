/*
 * Feeds catalogue text to ParseCatalogue and checks what it accepts and how it words a refusal.
 * Valid builds one minimal catalogue, Replace damages it in one place, and a table pairs each
 * damage with the words its error must contain. The closing tests cover a path that does not exist
 * and the game's own catalogue, which is held to rules of play, such as rising unlock scores and
 * an affordable first part.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "content/CatalogueTemplates.h"
#include "meta/Catalogue.h"

namespace orbit {
namespace {

// The scenery names the parser is told exist. "Boulder" must stay out of this list, since one case
// relies on it being unknown.
const std::vector<std::string> kScenery = {"Rock", "PineTree"};

/// The smallest catalogue that passes: one planet, one part of each kind, one vehicle.
std::string Valid() {
    // The parts follow kPartKinds, but the vehicle's own lists further down are written by hand,
    // so a new kind has to be added there too. Tires get id 0 and the other kinds id 1, because
    // the parser keeps 0 for tire sets.
    std::string parts;
    for (std::string_view kind : kPartKinds)
        parts += std::string(parts.empty() ? "" : ",") + "\"" + std::string(kind) +
                 "\": [{\"id\": " + (kind == "tires" ? "0" : "1") +
                 ", \"name\": \"Plain\", \"price\": 0, \"model\": "
                 "[{\"box\": [1, 1, 1], \"color\": \"#808080\"}]}]";
    // One of the damage cases looks for "Headlight" straight after the opening brace, so it
    // depends on that name coming first in kMountNames.
    std::string mounts;
    for (std::string_view m : kMountNames)
        mounts += std::string(mounts.empty() ? "" : ",") + "\"" + std::string(m) + "\": [0, 0, 0]";
    // Spacing and field order matter here: the damage cases search for exact fragments of this
    // text.
    return R"({"planets": [{"name": "Home", "rotationSpeed": 50, "score2Unclock": 0,
        "ground": "#70be60", "obstacles": ["Rock"], "trees": ["PineTree"],
        "sky": {"top": "#000000", "bottom": "#ffffff"},
        "background": {"top": "#000000", "bottom": "#ffffff"}}],
      "parts": {)" +
           parts + R"(},
      "vehicles": [{"id": 0, "name": "Kart", "price": 0,
        "model": [{"box": [1, 1, 1], "color": "#ff0000"}],
        "mounts": {)" +
           mounts + R"(},
        "weapons": [1], "headlights": [1], "roofs": [1], "bullbars": [1], "tires": [0]}]})";
}

// Changes the first match only, so `from` must be long enough to pick the right place: the colour
// #ff0000, for example, singles out the vehicle's box from the parts' grey ones. A fragment that
// is not found fails the test, so a case cannot quietly run on undamaged text.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST(CatalogueTest, TheSmallestCatalogueReads) {
    std::string error;
    const auto c = ParseCatalogue(Valid(), kScenery, error);
    ASSERT_TRUE(c) << error;
    ASSERT_EQ(c->planets.size(), 1u);
    // Each pair of hex digits is one channel over 255: 0x70 is 112, so red is about 0.44. The text
    // gives no alpha, which reads as 1.
    EXPECT_EQ(c->planets[0].ground, Vec4(0x70 / 255.0f, 0xbe / 255.0f, 0x60 / 255.0f, 1.0f));
    // A vehicle's part lists are indexed by kind. Tires are the only list holding 0 in this
    // catalogue, so index 4 is theirs.
    EXPECT_EQ(c->vehicles[0].parts[4], std::vector<int32_t>{0});
    // The arguments are the kind's index, then the part's id.
    EXPECT_NE(c->Part(2, 1), nullptr);
}

TEST(CatalogueTest, EachKindOfDamageIsRefusedNamingTheEntry) {
    // `message` is a piece of the expected error, not the whole of it; `what` only labels a
    // failure.
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const std::string v = Valid();
    // Has to match Valid's output byte for byte. It stops before the list's closing bracket, so
    // the duplicate case can append a second roof after it.
    const std::string roof =
        R"("roofs": [{"id": 1, "name": "Plain", "price": 0, "model": [{"box": [1, 1, 1], "color": "#808080"}]})";
    // Several values sit at or just past a limit. 4294967297 is 2^32 + 1, which would become the
    // existing id 1 if cut to 32 bits before the check. 1e39 is above the largest float, about
    // 3.4e38. A bevel of 0.5 on an edge of 1 is exactly half, and already refused. The unclosed
    // run of brackets must be reported as too deep, not as broken JSON, so depth is checked while
    // reading. The case without planets renames the old list to keep the JSON well formed.
    const Case cases[] = {
        {"not JSON", Replace(v, "\"planets\": [", "\"planets\": [,"), "not valid JSON"},
        {"duplicate part id",
         Replace(
             v, roof,
             roof +
                 R"(, {"id": 1, "name": "Twin", "price": 5, "model": [{"sphere": 1, "color": "#ffffff"}]})"),
         "parts.roofs[1] \"Twin\": the id 1 is used by another of \"roofs\""},
        {"part id 0", Replace(v, roof, Replace(roof, "\"id\": 1", "\"id\": 0")),
         "parts.roofs[0] \"Plain\": the id 0 is kept for tire sets"},
        {"price below 0",
         Replace(v, "\"name\": \"Kart\", \"price\": 0", "\"name\": \"Kart\", \"price\": -5"),
         "vehicles[0] \"Kart\": \"price\" is -5, below 0"},
        {"empty part list", Replace(v, "\"tires\": [0]", "\"tires\": []"),
         "vehicles[0] \"Kart\": the part list \"tires\" is empty"},
        {"unknown part", Replace(v, "\"roofs\": [1]", "\"roofs\": [1, 9]"),
         "vehicles[0] \"Kart\": the part list \"roofs\" names 9"},
        {"missing list", Replace(v, ", \"tires\": [0]", ""),
         "vehicles[0] \"Kart\": \"tires\" is missing"},
        {"vehicle id", Replace(v, "\"id\": 0, \"name\": \"Kart\"", "\"id\": 3, \"name\": \"Kart\""),
         "vehicles[0] \"Kart\": the id 3 must equal its position 0"},
        {"missing mount", Replace(v, "\"TireFR\": [0, 0, 0]", "\"TireFX\": [0, 0, 0]"),
         "vehicles[0] \"Kart\" mounts: \"TireFR\" is missing"},
        {"unknown scenery", Replace(v, "\"obstacles\": [\"Rock\"]", "\"obstacles\": [\"Boulder\"]"),
         "planets[0] \"Home\": \"obstacles\" names \"Boulder\""},
        {"bad colour", Replace(v, "\"#70be60\"", "\"green\""),
         "planets[0] \"Home\": \"ground\" must be a colour"},
        {"mistyped field", Replace(v, "\"score2Unclock\": 0", "\"score2Unclock\": \"0\""),
         "planets[0] \"Home\": \"score2Unclock\" must be a number"},
        {"no planets", Replace(v, "\"planets\": [{", "\"planets\": [], \"old\": [{"),
         "\"planets\" is empty"},
        {"a place beyond a float",
         Replace(v, "\"mounts\": {\"Headlight\": [0, 0, 0]",
                 "\"mounts\": {\"Headlight\": [1e300, 0, 0]"),
         "vehicles[0] \"Kart\" mounts: \"Headlight\" must be three numbers"},
        {"an id beyond 32 bits", Replace(v, "\"roofs\": [1]", "\"roofs\": [4294967297]"),
         "the part list \"roofs\" names 4294967297"},
        {"a seed beyond 32 bits",
         Replace(v, "\"ground\": \"#70be60\"", "\"ground\": \"#70be60\", \"seed\": 1e20"),
         "planets[0] \"Home\": \"seed\" must be a whole number"},
        {"a price beyond a float",
         Replace(v, "\"name\": \"Kart\", \"price\": 0", "\"name\": \"Kart\", \"price\": 1e39"),
         "vehicles[0] \"Kart\": \"price\" is 1e+39, too large"},
        {"a negative box",
         Replace(v, "\"box\": [1, 1, 1], \"color\": \"#ff0000\"",
                 "\"box\": [1, -1, 1], \"color\": \"#ff0000\""),
         "vehicles[0] \"Kart\" model[0]: \"box\" must not have a size below 0"},
        {"a negative cylinder",
         Replace(v, "\"box\": [1, 1, 1], \"color\": \"#ff0000\"",
                 "\"cylinder\": [-0.5, 1], \"color\": \"#ff0000\""),
         "vehicles[0] \"Kart\" model[0]: \"cylinder\" must not have a radius or height below 0"},
        // 200 KB of brackets: deeper than the stack reaches.
        {"nested too deep",
         Replace(v, "\"roofs\": [1]",
                 "\"roofs\": [" + std::string(100000, '[') + std::string(100000, ']') + "]"),
         "nested more than 32 deep"},
        {"nested too deep and broken", std::string(100000, '['), "nested more than 32 deep"},
        {"a bevel that eats the box",
         Replace(v, "[{\"box\": [1, 1, 1], \"color\": \"#ff0000\"}]",
                 "[{\"box\": [1, 1, 1], \"bevel\": 0.5, \"color\": \"#ff0000\"}]"),
         "vehicles[0] \"Kart\" model[0]: \"bevel\" must be less than half the shortest edge"},
        {"bad shape",
         Replace(v, "[{\"box\": [1, 1, 1], \"color\": \"#ff0000\"}]", "[{\"torus\": 1}]"),
         "vehicles[0] \"Kart\" model[0]: a shape needs one of"},
    };
    // The checks in the loop are EXPECTs, so one failing case does not hide those after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh for each case, so a message left by an earlier one cannot satisfy the search.
        std::string error;
        EXPECT_FALSE(ParseCatalogue(c.text, kScenery, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(CatalogueTest, AMissingFileIsNamed) {
    std::string error;
    EXPECT_FALSE(LoadCatalogue("/nonexistent/catalogue.json", kScenery, error));
    EXPECT_NE(error.find("cannot read the catalogue \"/nonexistent/catalogue.json\""),
              std::string::npos)
        << error;
}

TEST(CatalogueTest, TheGamesCatalogueOffersPlanetsToUnlockAndPartsToBuy) {
    std::string error;
    // Load has to succeed before Get is used, hence the ASSERT.
    ASSERT_TRUE(CatalogueTemplates::Load(error)) << error;
    const Catalogue& c = CatalogueTemplates::Get().catalogue;
    ASSERT_GE(c.planets.size(), 3u);
    EXPECT_EQ(c.planets[0].score2Unclock, 0.0f);  // the first is open from the start
    // Starts at 1 because each planet is compared with the one before. Equal scores fail too: the
    // order must rise strictly.
    for (size_t i = 1; i < c.planets.size(); ++i)
        EXPECT_GT(c.planets[i].score2Unclock, c.planets[i - 1].score2Unclock) << c.planets[i].name;
    ASSERT_GE(c.vehicles.size(), 3u);
    EXPECT_EQ(c.vehicles[0].price, 0.0f);
    // Starts far above the limit checked at the end. If no part had a price it would stay there
    // and fail, so the test also demands at least one part for sale. Free parts are skipped, or
    // the minimum would be 0.
    float cheapest = 1e9f;
    for (const VehicleEntry& v : c.vehicles)
        for (size_t k = 0; k < kPartKinds.size(); ++k) {
            EXPECT_GE(v.parts[k].size(), 3u) << v.name << " " << kPartKinds[k];
            // Part's result is used without a null check, so each listed id must name a part;
            // ParseCatalogue refuses a list that names an unknown one.
            for (int32_t id : v.parts[k])
                if (c.Part(k, id)->price > 0.0f)
                    cheapest = std::min(cheapest, c.Part(k, id)->price);
        }
    // A few runs' coins buy the first part.
    EXPECT_LE(cheapest, 50.0f);
}

}  // namespace
}  // namespace orbit
