#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orbit {

/// The translations of one language, read from a GNU gettext PO file: each source text (msgid)
/// with its translation, or its plural forms chosen by the header's Plural-Forms expression. Fuzzy
/// and untranslated entries count as absent, as msgfmt leaves them out.
class MessageCatalogue {
public:
    /// Reads PO text; empty, with `error` naming the line, when it is not well formed.
    static std::optional<MessageCatalogue> Parse(std::string_view po, std::string& error);

    /// The translation of `msgid`; null when there is none.
    const std::string* Find(std::string_view msgid) const;
    /// The translation of the plural entry `msgid` for the number `n`; null when there is none.
    const std::string* FindPlural(std::string_view msgid, unsigned long n) const;
    /// Which plural form the number `n` takes: the header's expression, or English's rule (one
    /// for 1, the other for the rest) without one.
    size_t PluralIndex(unsigned long n) const;
    /// How many plural forms the language has.
    size_t PluralCount() const { return pluralCount_; }
    /// Every translation, for the glyph check.
    std::vector<std::string_view> Translations() const;

private:
    /// The plural expression, compiled: nodes in a flat list, children by index.
    struct Node {
        char op;  // 'n', '#' (number), '?', or an operator: ! * / % + - < > l(<=) g(>=) = (==)
                  // x(!=) & (&&) | (||)
        unsigned long value = 0;
        int a = -1, b = -1, c = -1;
    };
    bool ReadHeader(std::string_view header, std::string& error);
    unsigned long Evaluate(int node, unsigned long n) const;

    // Found by a view of the text, without a copy: labels look theirs up as they draw.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::vector<std::string>, Hash, std::equal_to<>> entries_;
    std::vector<Node> plural_;
    int pluralRoot_ = -1;
    size_t pluralCount_ = 2;
};

}  // namespace orbit
