/*
 * Turns the catalogue's JSON text into checked entries, or into one message about the first fault.
 * LoadCatalogue reads the file and hands its text to ParseCatalogue, which parses it under a depth
 * limit and then reads planets, parts and vehicles in that order, because a vehicle's part lists
 * are checked against the parts already read. The Read functions pull fields through a Reader that
 * shares the caller's error string, where empty means no fault so far. After a fault the half-read
 * catalogue is dropped, not returned.
 */
#include "meta/Catalogue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace orbit {

namespace {

using nlohmann::json;

/// Lists and objects inside each other, at the most; the game's own catalogue nests seven deep.
constexpr int kMaxDepth = 32;

/// A number that fits a 32-bit float (JSON's numbers may not).
bool IsFloat(const json& v) {
    // Compares as a double, before any narrowing: 1e39 is a valid JSON number but lies beyond the
    // float range of about 3.4e38, so it is refused.
    return v.is_number() && std::fabs(v.get<double>()) <= std::numeric_limits<float>::max();
}

/// A whole number from 0 to the largest 32-bit integer.
bool IsId(const json& v) {
    // The test is on how the number is written, so 2.0 is refused although it is whole. An
    // unsigned value above the 64-bit signed range turns negative in the conversion and fails the
    // first comparison.
    return v.is_number_integer() && v.get<int64_t>() >= 0 &&
           v.get<int64_t>() <= std::numeric_limits<int32_t>::max();
}

/// Reads the fields of one entry; the first fault found is kept, naming the entry and the field.
class Reader {
public:
    // Keeps a reference, so the string must outlive the reader, and it must be empty at the start
    // or Ok() reports a fault before anything is read.
    explicit Reader(std::string& error) : error_(error) {}

    bool Ok() const { return error_.empty(); }
    bool Fail(const std::string& where, const std::string& what) {
        // Later faults are ignored, which lets callers go on reading after one without hiding the
        // message that matters. The false result is there for functions that end with `return
        // Fail(...)`.
        if (error_.empty())
            error_ = where + ": " + what;
        return false;
    }

    // Returns a pointer into `obj`, valid as long as the document lives. Null means the key is
    // absent, which is a fault only when `required`. A key present with the value null is returned
    // like any other, so it then fails the caller's type check.
    const json* Field(const json& obj, const char* key, const std::string& where, bool required) {
        const auto it = obj.find(key);
        if (it != obj.end())
            return &*it;
        if (required)
            Fail(where, std::string("\"") + key + "\" is missing");
        return nullptr;
    }

    // Leaves `out` untouched when the key is absent or the value is refused, so the default
    // already in the entry stands. The other readers of single fields keep to this as well.
    void Number(const json& obj, const char* key, const std::string& where, float& out,
                bool required = true, float min = -std::numeric_limits<float>::max()) {
        const json* v = Field(obj, key, where, required);
        if (!v)
            return;
        if (!v->is_number()) {
            Fail(where, std::string("\"") + key + "\" must be a number");
            return;
        }
        const double d = v->get<double>();
        // Checked before the cast below, because converting a double outside the float range is
        // undefined. With `min` 0, a price of -5 gives the message "price" is -5, below 0.
        const bool tooLarge = std::fabs(d) > std::numeric_limits<float>::max();
        if (tooLarge || d < min) {
            std::ostringstream s;
            s << '"' << key << "\" is " << d;
            if (tooLarge)
                s << ", too large";
            else
                s << ", below " << min;
            Fail(where, s.str());
            return;
        }
        out = static_cast<float>(d);
    }

    void Int(const json& obj, const char* key, const std::string& where, int32_t& out,
             bool required = true) {
        const json* v = Field(obj, key, where, required);
        if (!v)
            return;
        // IsId bounds the value to 0 up to 2147483647, so the narrowing cast below cannot change
        // it.
        if (!IsId(*v)) {
            Fail(where, std::string("\"") + key + "\" must be a whole number of 0 or more");
            return;
        }
        out = static_cast<int32_t>(v->get<int64_t>());
    }

    void Bool(const json& obj, const char* key, const std::string& where, bool& out) {
        const json* v = Field(obj, key, where, false);
        if (!v)
            return;
        if (!v->is_boolean()) {
            Fail(where, std::string("\"") + key + "\" must be true or false");
            return;
        }
        out = v->get<bool>();
    }

    void Text(const json& obj, const char* key, const std::string& where, std::string& out) {
        const json* v = Field(obj, key, where, true);
        if (!v)
            return;
        if (!v->is_string() || v->get<std::string>().empty()) {
            Fail(where, std::string("\"") + key + "\" must be a text that is not empty");
            return;
        }
        out = v->get<std::string>();
    }

    void Vector(const json& obj, const char* key, const std::string& where, Vec3& out,
                bool required = true) {
        const json* v = Field(obj, key, where, required);
        if (!v)
            return;
        // The order matters: type and length are settled before the elements are tested and
        // indexed. [1, 2] fails on its length, [1, 2, "3"] on its last element.
        if (!v->is_array() || v->size() != 3 || !std::all_of(v->begin(), v->end(), IsFloat)) {
            Fail(where, std::string("\"") + key + "\" must be three numbers");
            return;
        }
        out = Vec3((*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>());
    }

    /// "#rrggbb" or "#rrggbbaa".
    bool ColorValue(const json& v, const std::string& where, const std::string& what, Vec4& out) {
        // A value that is no string becomes an empty one and fails the length test, so both faults
        // share one message.
        const std::string s = v.is_string() ? v.get<std::string>() : std::string();
        // Every character after the # is proved to be a hex digit here, because std::stoi below
        // would throw on other text. The cast to unsigned char is needed since isxdigit is
        // undefined for negative values.
        const bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                         std::all_of(s.begin() + 1, s.end(), [](char c) {
                             return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                         });
        if (!hex)
            return Fail(where, what + " must be a colour \"#rrggbb\" or \"#rrggbbaa\"");
        // Reads two hex digits starting at `at` and scales 0 to 255 onto 0 to 1. "#ff8000" gives
        // 1.0, 128/255 (about 0.502) and 0.0, with alpha 1.0 because there is no fourth pair.
        auto channel = [&](size_t at) {
            return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f;
        };
        out = Vec4(channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f);
        return true;
    }

    void Color(const json& obj, const char* key, const std::string& where, Vec4& out,
               bool required = true) {
        if (const json* v = Field(obj, key, where, required))
            ColorValue(*v, where, std::string("\"") + key + "\"", out);
    }
    void Color(const json& obj, const char* key, const std::string& where, Vec3& out,
               bool required = true) {
        // Starts from the current value of `out`, so an absent optional colour comes back
        // unchanged. An alpha pair in the text is checked but then dropped.
        Vec4 c(out, 1.0f);
        Color(obj, key, where, c, required);
        out = Vec3(c);
    }

    const json* Array(const json& obj, const char* key, const std::string& where, bool required) {
        // Null covers both an absent key and a value of the wrong type, so callers need one test
        // before they loop. Object below works the same way.
        const json* v = Field(obj, key, where, required);
        if (v && !v->is_array()) {
            Fail(where, std::string("\"") + key + "\" must be a list");
            return nullptr;
        }
        return v;
    }

    const json* Object(const json& obj, const char* key, const std::string& where, bool required) {
        const json* v = Field(obj, key, where, required);
        if (v && !v->is_object()) {
            Fail(where, std::string("\"") + key + "\" must be an object");
            return nullptr;
        }
        return v;
    }

    // The kind is chosen by which key is present, tested in a fixed order: box, sphere, then cone,
    // wheel and cylinder. A shape with both "box" and "sphere" is therefore read as a box.
    void ShapeValue(const json& v, const std::string& where, Shape& out) {
        if (!v.is_object()) {
            Fail(where, "a shape must be an object");
            return;
        }
        float r = 0.0f;
        if (v.contains("box")) {
            out.kind = Shape::Kind::Box;
            Vector(v, "box", where, out.size);
            if (glm::any(glm::lessThan(out.size, Vec3(0.0f)))) {
                Fail(where, "\"box\" must not have a size below 0");
                return;
            }
            Number(v, "bevel", where, out.bevel, false, 0.0f);
            // The bevel is cut from both ends of an edge, hence the doubling. For a box of 2, 1, 4
            // a bevel of 0.4 passes (0.8 < 1) and 0.5 fails (1.0 >= 1).
            if (out.bevel * 2.0f >= std::min({out.size.x, out.size.y, out.size.z})) {
                Fail(where, "\"bevel\" must be less than half the shortest edge");
                return;
            }
        } else if (v.contains("sphere")) {
            out.kind = Shape::Kind::Sphere;
            Number(v, "sphere", where, r, true, 0.0f);
            // The radius fills all three components, unlike the round shapes below, which use x
            // for the radius, y for the height or width and leave z at 0.
            out.size = Vec3(r);
        } else if (v.contains("cylinder") || v.contains("cone") || v.contains("wheel")) {
            const bool cone = v.contains("cone"), wheel = v.contains("wheel");
            const char* key = cone ? "cone" : wheel ? "wheel" : "cylinder";
            out.kind = cone    ? Shape::Kind::Cone
                       : wheel ? Shape::Kind::Wheel
                               : Shape::Kind::Cylinder;
            // Indexing a const object needs a key that exists; the `contains` tests that chose
            // `key` guarantee it.
            const json& size = v[key];
            if (!size.is_array() || size.size() != 2 || !IsFloat(size[0]) || !IsFloat(size[1])) {
                Fail(where, std::string("\"") + key + "\" must be two numbers: radius and " +
                                (out.kind == Shape::Kind::Wheel ? "width" : "height"));
                return;
            }
            out.size = Vec3(size[0].get<float>(), size[1].get<float>(), 0.0f);
            // No return is needed after this fault: the fields read below cannot replace the
            // message, and the shape is discarded with the catalogue.
            if (out.size.x < 0.0f || out.size.y < 0.0f)
                Fail(where, std::string("\"") + key + "\" must not have a radius or " +
                                (wheel ? "width" : "height") + " below 0");
            if (out.kind == Shape::Kind::Wheel)
                Color(v, "rim", where, out.rim, false);
        } else {
            Fail(where,
                 "a shape needs one of \"box\", \"sphere\", \"cylinder\", \"cone\" or "
                 "\"wheel\"");
            return;
        }
        // These fields are common to every kind. Only the colour is required; position, turn and
        // glow keep the defaults of Shape when absent.
        Vector(v, "at", where, out.at, false);
        Vector(v, "turn", where, out.turn, false);
        Color(v, "color", where, out.color);
        Bool(v, "glow", where, out.glow);
    }

    void ModelValue(const json& obj, const char* key, const std::string& where, Model& out,
                    bool required = true) {
        const json* list = Array(obj, key, where, required);
        if (!list)
            return;
        // An empty list is a fault only where the model is required; optional decor may be empty
        // or absent.
        if (required && list->empty()) {
            Fail(where, std::string("\"") + key + "\" holds no shape");
            return;
        }
        // Stops after the first faulty shape. That shape is still appended, so `out` may be used
        // only while Ok() holds.
        for (size_t i = 0; i < list->size() && Ok(); ++i) {
            Shape s;
            ShapeValue((*list)[i], where + " " + key + "[" + std::to_string(i) + "]", s);
            out.push_back(s);
        }
    }

    void Names(const json& obj, const char* key, const std::string& where,
               const std::vector<std::string>& known, std::vector<std::string>& out) {
        const json* list = Array(obj, key, where, false);
        if (!list)
            return;
        // Keeps the order of the file and keeps repeats: a template named twice appears twice in
        // `out`.
        for (const json& e : *list) {
            const std::string name = e.is_string() ? e.get<std::string>() : std::string();
            if (std::find(known.begin(), known.end(), name) == known.end()) {
                Fail(where, std::string("\"") + key + "\" names \"" + name +
                                "\", which is not a scenery template");
                return;
            }
            out.push_back(name);
        }
    }

private:
    std::string& error_;
};

// Builds the label used in messages, such as planets[2] "Name". It runs before the entry has been
// checked, so it tests for an object and a string name itself and falls back to the bare index.
std::string Entry(const char* list, size_t i, const json& e) {
    std::string s = std::string(list) + "[" + std::to_string(i) + "]";
    if (e.is_object() && e.contains("name") && e["name"].is_string())
        s += " \"" + e["name"].get<std::string>() + "\"";
    return s;
}

// Expects `e` to be an object, which the caller checks. Several fields take their default from one
// read earlier, so the order of the reads matters.
void ReadPlanet(Reader& r, const json& e, const std::string& where,
                const std::vector<std::string>& scenery, PlanetEntry& p) {
    r.Text(e, "name", where, p.name);
    r.Number(e, "rotationSpeed", where, p.rotationSpeed);
    r.Number(e, "score2Unclock", where, p.score2Unclock, true, 0.0f);
    r.Bool(e, "fog", where, p.fog);
    r.Color(e, "ground", where, p.ground);
    // Must follow the reading of "ground" and come before "surface". If "surface" gives only
    // "water", the patch and path keep the ground colour.
    p.patch = p.path = p.water = p.ground;
    if (const json* surface = r.Object(e, "surface", where, false))
        for (auto [key, out] :
             {std::pair{"patch", &p.patch}, {"path", &p.path}, {"water", &p.water}})
            r.Color(*surface, key, where + " surface", *out, false);
    r.Number(e, "roughness", where, p.roughness, false, 0.0f);
    // Read as a signed integer because Int accepts 0 to 2147483647; the conversion to unsigned
    // below is then exact.
    int32_t seed = 1;
    r.Int(e, "seed", where, seed, false);
    p.seed = static_cast<uint32_t>(seed);
    if (const json* foliage = r.Array(e, "foliage", where, false))
        for (const json& c : *foliage) {
            Vec4 color;
            // Colours in the list have no key of their own, so ColorValue is called directly and a
            // bad one ends the planet's reading at once.
            if (!r.ColorValue(c, where, "\"foliage\"", color))
                return;
            p.foliage.push_back(color);
        }
    r.Names(e, "obstacles", where, scenery, p.obstacles);
    r.Names(e, "trees", where, scenery, p.trees);
    if (const json* sky = r.Object(e, "sky", where, true)) {
        r.Color(*sky, "top", where + " sky", p.skyTop);
        r.Color(*sky, "bottom", where + " sky", p.skyBottom);
    }
    // Set after the sky has been read, so that fog without a colour of its own takes on the sky's
    // lower colour.
    p.fogColor = p.skyBottom;
    r.Color(e, "fogColor", where, p.fogColor, false);
    r.Number(e, "fogDensity", where, p.fogDensity, false, 0.0f);
    if (const json* bg = r.Object(e, "background", where, true)) {
        r.Color(*bg, "top", where + " background", p.backgroundTop);
        r.Color(*bg, "bottom", where + " background", p.backgroundBottom);
        float stars = 0.0f;
        r.Number(*bg, "stars", where + " background", stars, false, 0.0f);
        // Capped before the cast, since converting a float too large for an int is undefined. The
        // fraction is cut off: 250.9 gives 250, and 1e9 gives 10000.
        p.stars = static_cast<int>(std::min(stars, 10000.0f));
    }
    r.ModelValue(e, "decor", where, p.decor, false);
}

// Checks the fields by themselves; whether the id is allowed for its kind and not yet taken is
// checked by ParseCatalogue, which knows the kind and the earlier parts.
void ReadPart(Reader& r, const json& e, const std::string& where, PartEntry& p) {
    r.Int(e, "id", where, p.id);
    r.Text(e, "name", where, p.name);
    r.Number(e, "price", where, p.price, true, 0.0f);
    r.ModelValue(e, "model", where, p.model);
}

// `c` must already hold all the parts, because each id listed by the vehicle is looked up there.
void ReadVehicle(Reader& r, const json& e, const std::string& where, const Catalogue& c,
                 VehicleEntry& v) {
    r.Int(e, "id", where, v.id);
    r.Text(e, "name", where, v.name);
    r.Number(e, "price", where, v.price, true, 0.0f);
    r.ModelValue(e, "model", where, v.model);
    // Every name in kMountNames is required, and the position read goes to the same index in
    // `mounts`, so the two arrays must stay in step.
    if (const json* mounts = r.Object(e, "mounts", where, true))
        for (size_t m = 0; m < kMountNames.size(); ++m)
            r.Vector(*mounts, std::string(kMountNames[m]).c_str(), where + " mounts", v.mounts[m]);
    for (size_t k = 0; k < kPartKinds.size() && r.Ok(); ++k) {
        const std::string kind(kPartKinds[k]);
        const json* list = r.Array(e, kind.c_str(), where, true);
        if (!list)
            return;
        if (list->empty()) {
            r.Fail(where, "the part list \"" + kind + "\" is empty; it needs at least one part");
            return;
        }
        for (const json& id : *list) {
            // IsId comes first because the narrowing to 32 bits could otherwise turn a huge number
            // into a valid id: 4294967297 would become 1.
            if (!IsId(id) || !c.Part(k, id.get<int32_t>())) {
                r.Fail(where, "the part list \"" + kind + "\" names " + id.dump() +
                                  ", which is no id of \"parts\" \"" + kind + "\"");
                return;
            }
            const int32_t n = id.get<int32_t>();
            // Compares with the ids accepted so far, so [3, 1, 3] fails at its third element. The
            // list keeps the file's order.
            if (std::find(v.parts[k].begin(), v.parts[k].end(), n) != v.parts[k].end()) {
                r.Fail(where,
                       "the part list \"" + kind + "\" names id " + std::to_string(n) + " twice");
                return;
            }
            v.parts[k].push_back(n);
        }
    }
}

}  // namespace

// `kind` is not range-checked and must be below kPartKinds.size(). The pointer refers into the
// list, so appending a part of that kind can invalidate it.
const PartEntry* Catalogue::Part(size_t kind, int32_t id) const {
    for (const PartEntry& p : parts[kind])
        if (p.id == id)
            return &p;
    return nullptr;
}

std::optional<Catalogue> ParseCatalogue(std::string_view text,
                                        const std::vector<std::string>& scenery,
                                        std::string& error) {
    // A message left from an earlier call would make the Reader below report a fault from the
    // start.
    error.clear();
    // Reading the catalogue recurses through its lists and objects: a file nested thousands deep
    // would overflow the stack.
    bool tooDeep = false;
    const json::parser_callback_t depthLimit = [&tooDeep](int depth, json::parse_event_t event,
                                                          json&) {
        // `depth` counts the lists and objects around the one that starts.
        const bool opens =
            event == json::parse_event_t::array_start || event == json::parse_event_t::object_start;
        // The outermost object starts at depth 0, so 32 levels have depths 0 to 31 and the 33rd
        // trips the limit. Once set, the flag stays set and every later value is refused too.
        tooDeep = tooDeep || (opens && depth >= kMaxDepth);
        return !tooDeep;
    };
    // The last argument turns exceptions off: a syntax error gives a discarded value instead.
    json doc = json::parse(text, depthLimit, false);
    // Tested before is_discarded, because refusing values also leaves the document discarded. The
    // second parse below has no depth limit and would find no syntax error to report.
    if (tooDeep) {
        error = "lists and objects are nested more than " + std::to_string(kMaxDepth) + " deep";
        return std::nullopt;
    }
    if (doc.is_discarded()) {
        // Parse again for the message: the library tells the line and column of a syntax error
        // only through its exception.
        try {
            doc = json::parse(text);
        } catch (const json::parse_error& e) {
            error = std::string("not valid JSON: ") + e.what();
        }
        return std::nullopt;
    }
    Reader r(error);
    if (!doc.is_object()) {
        r.Fail("the catalogue", "must be an object with \"planets\", \"parts\" and \"vehicles\"");
        return std::nullopt;
    }
    Catalogue c;

    const json* planets = r.Array(doc, "planets", "the catalogue", true);
    if (planets && planets->empty())
        r.Fail("the catalogue", "\"planets\" is empty; it needs at least one planet");
    std::set<std::string> planetNames;
    // A null list, after a missing or mistyped "planets", skips the loop; a fault in one entry
    // ends it before the next.
    for (size_t i = 0; planets && i < planets->size() && r.Ok(); ++i) {
        const json& e = (*planets)[i];
        const std::string where = Entry("planets", i, e);
        if (!e.is_object()) {
            r.Fail(where, "must be an object");
            break;
        }
        PlanetEntry p;
        ReadPlanet(r, e, where, scenery, p);
        // insert reports false in `second` when the name is already in the set. The test of Ok()
        // comes first, so a name is recorded only from an entry read without fault.
        if (r.Ok() && !planetNames.insert(p.name).second)
            r.Fail(where, "the name \"" + p.name + "\" is used by another planet");
        c.planets.push_back(std::move(p));
    }

    const json* parts = r.Ok() ? r.Object(doc, "parts", "the catalogue", true) : nullptr;
    for (size_t k = 0; parts && k < kPartKinds.size() && r.Ok(); ++k) {
        const std::string kind(kPartKinds[k]);
        const json* list = r.Array(*parts, kind.c_str(), "parts", true);
        if (list && list->empty())
            r.Fail("parts", "\"" + kind + "\" is empty; it needs at least one part");
        for (size_t i = 0; list && i < list->size() && r.Ok(); ++i) {
            const json& e = (*list)[i];
            const std::string where = Entry(("parts." + kind).c_str(), i, e);
            if (!e.is_object()) {
                r.Fail(where, "must be an object");
                break;
            }
            PartEntry p;
            ReadPart(r, e, where, p);
            // The ownership check reads an equipment key that is absent as 0, while fitting reads
            // it as "nothing": a part other than a tire set with id 0 would count as fitted on
            // every vehicle that has none.
            if (r.Ok() && p.id == 0 && kPartKinds[k] != "tires")
                r.Fail(where, "the id 0 is kept for tire sets; \"" + kind + "\" start at 1");
            // Looked up before the part is appended, or it would find itself. Ids need to be
            // unique only within a kind: a weapon and a roof may both have id 1.
            if (r.Ok() && c.Part(k, p.id))
                r.Fail(where, "the id " + std::to_string(p.id) + " is used by another of \"" +
                                  kind + "\"");
            c.parts[k].push_back(std::move(p));
        }
    }

    // Skipped after a fault in the planets or parts, so ReadVehicle sees complete part lists.
    const json* vehicles = r.Ok() ? r.Array(doc, "vehicles", "the catalogue", true) : nullptr;
    if (vehicles && vehicles->empty())
        r.Fail("the catalogue", "\"vehicles\" is empty; it needs at least one vehicle");
    std::set<std::string> vehicleNames;
    for (size_t i = 0; vehicles && i < vehicles->size() && r.Ok(); ++i) {
        const json& e = (*vehicles)[i];
        const std::string where = Entry("vehicles", i, e);
        if (!e.is_object()) {
            r.Fail(where, "must be an object");
            break;
        }
        VehicleEntry v;
        ReadVehicle(r, e, where, c, v);
        // The stored "Vehicle" is at once a list position and an item id.
        if (r.Ok() && v.id != static_cast<int32_t>(i))
            r.Fail(where, "the id " + std::to_string(v.id) + " must equal its position " +
                              std::to_string(i) + " in \"vehicles\"");
        if (r.Ok() && !vehicleNames.insert(v.name).second)
            r.Fail(where, "the name \"" + v.name + "\" is used by another vehicle");
        c.vehicles.push_back(std::move(v));
    }
    if (!r.Ok())
        return std::nullopt;
    return c;
}

std::optional<Catalogue> LoadCatalogue(const std::string& path,
                                       const std::vector<std::string>& scenery,
                                       std::string& error) {
    // Opened as binary so the parser gets the file's bytes without newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the catalogue \"" + path + "\"";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::optional<Catalogue> c = ParseCatalogue(text.str(), scenery, error);
    // Puts the path in front of the message already set by ParseCatalogue. An empty file ends here
    // as well, since empty text is not valid JSON.
    if (!c)
        error = "the catalogue \"" + path + "\" is damaged: " + error;
    return c;
}

}  // namespace orbit
