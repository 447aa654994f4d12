/*
 * Flattens the top level of a TOML file into pairs of name and text, so its values can pass the
 * same checks as the command line's. ReadConfigFile walks the table and AsText converts each
 * scalar; one value without a text form fails the whole file. Option names are not checked here.
 */
#include "server/ServerConfig.h"

#include <toml++/toml.h>

namespace orbit::server {

namespace {

/// A value of the file as the command line would give it; nothing for a table or a date.
std::optional<std::string> AsText(const toml::node& node) {
    if (const auto* s = node.as_string())
        return s->get();
    if (const auto* i = node.as_integer())
        return std::to_string(i->get());
    // std::to_string writes six decimals, so 30.0 becomes "30.000000", which an option that takes
    // only whole numbers refuses.
    if (const auto* f = node.as_floating_point())
        return std::to_string(f->get());
    if (const auto* b = node.as_boolean())
        return b->get() ? "true" : "false";
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<OptionValue>> ReadConfigFile(const std::string& path,
                                                       std::string& error) {
    toml::table table;
    try {
        table = toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        const auto& where = e.source().begin;
        error = "--config: \"" + path + "\"";
        // Lines count from 1; 0 means the error has no place in the text, as when the file cannot
        // be opened.
        if (where.line > 0)
            error += " line " + std::to_string(where.line);
        error += ": " + std::string(e.description());
        return std::nullopt;
    }
    std::vector<OptionValue> values;
    for (const auto& [key, node] : table) {
        const std::string name(key.str());
        if (const auto* array = node.as_array()) {
            // An empty array still yields one pair with an empty value; without it, the option
            // would look unset and could not clear a list.
            if (array->empty())
                values.push_back({name, ""});
            // An array inside the array has no text form either, so it ends in the error below.
            for (const toml::node& item : *array) {
                const auto text = AsText(item);
                if (!text) {
                    error = "--config: \"" + path + "\": " + name + " takes plain values";
                    return std::nullopt;
                }
                values.push_back({name, *text});
            }
            continue;
        }
        const auto text = AsText(node);
        if (!text) {
            error = "--config: \"" + path + "\": " + name + " takes a plain value";
            return std::nullopt;
        }
        values.push_back({name, *text});
    }
    return values;
}

}  // namespace orbit::server
