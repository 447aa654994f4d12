/*
 * Turns PO text into a lookup table and picks plural forms by number. Parse goes through the text
 * line by line, gathers one entry at a time and files it under its msgid once the next entry, a
 * comment or the end closes it. The header entry goes to ReadHeader, which has PluralParser
 * compile the plural rule into a flat list of nodes. After that the catalogue is just read: Find
 * and FindPlural look up the table, and FindPlural asks PluralIndex, which runs the nodes through
 * Evaluate.
 */
#include "platform/ui/MessageCatalogue.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

namespace orbit {

namespace {

/// One quoted PO string at the start of `s` (leading blanks skipped), unescaped into `out`; the
/// rest of the line may hold only blanks.
bool Unquote(std::string_view s, std::string& out, std::string& error) {
    size_t i = s.find_first_not_of(" \t");
    if (i == std::string_view::npos || s[i] != '"') {
        error = "a quoted string expected";
        return false;
    }
    // Characters are appended, so `out` keeps what it held before; Parse relies on this to join a
    // string spread over several lines. After an error `out` may hold part of the text.
    for (++i; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // A backslash as the last character leaves i at the end, which the check after the loop
        // reports as a missing quote.
        if (++i == s.size())
            break;
        switch (s[i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                error = std::string("unknown escape \\") + s[i];
                return false;
        }
    }
    if (i >= s.size()) {
        error = "a string without its closing quote";
        return false;
    }
    if (s.find_first_not_of(" \t\r", i + 1) != std::string_view::npos) {
        error = "text after a string";
        return false;
    }
    return true;
}

/// The plural expression's parser: C's operators on n and whole numbers.
class PluralParser {
public:
    // The three vectors are parallel, one slot per node, and belong to the caller. The catalogue's
    // Node type is private and cannot be named here.
    PluralParser(std::string_view text, std::vector<char>& ops, std::vector<unsigned long>& values,
                 std::vector<std::array<int, 3>>& kids)
        : s_(text), ops_(ops), values_(values), kids_(kids) {}

    // Returns the index of the root node, or -1. Leftover text is a failure: "n 1" is rejected
    // although n was read.
    int Parse() {
        const int root = Ternary();
        Skip();
        return pos_ == s_.size() ? root : -1;
    }

private:
    void Skip() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_])))
            ++pos_;
    }
    bool Eat(std::string_view token) {
        Skip();
        if (s_.substr(pos_, token.size()) != token)
            return false;
        // "<" is not "<=", "!" is not "!=", "|" alone is no operator.
        if (token.size() == 1 && pos_ + 1 < s_.size() && s_[pos_ + 1] == '=' &&
            (token == "<" || token == ">" || token == "!"))
            return false;
        pos_ += token.size();
        return true;
    }
    // Appends a node and returns its index; operands are added first, so a child's index is below
    // its parent's. Only 'n' and '#' may come without an operand. Once failed_ is set nothing more
    // is added.
    int Add(char op, int a = -1, int b = -1, int c = -1, unsigned long value = 0) {
        if ((op != 'n' && op != '#' && a < 0) || failed_)
            return -1;
        ops_.push_back(op);
        values_.push_back(value);
        kids_.push_back({a, b, c});
        return static_cast<int>(ops_.size()) - 1;
    }
    // Parses one level of precedence: `next` reads an operand of the tighter level, and the loop
    // folds to the left, so "n-2-1" becomes (n-2)-1.
    int Binary(int (PluralParser::*next)(),
               std::initializer_list<std::pair<std::string_view, char>> operators) {
        int left = (this->*next)();
        for (;;) {
            bool found = false;
            for (const auto& [token, op] : operators)
                if (Eat(token)) {
                    const int right = (this->*next)();
                    if (right < 0)
                        return Fail();
                    left = Add(op, left, right);
                    found = true;
                    break;
                }
            if (!found)
                return left;
        }
    }
    int Fail() {
        failed_ = true;
        return -1;
    }
    // The loosest level. The part after ":" is again a Ternary, so "n==1 ? 0 : n==2 ? 1 : 2"
    // chains without parentheses.
    int Ternary() {
        const int condition = Or();
        if (!Eat("?"))
            return condition;
        const int yes = Ternary();
        if (!Eat(":"))
            return Fail();
        const int no = Ternary();
        return yes < 0 || no < 0 ? Fail() : Add('?', condition, yes, no);
    }
    int Or() { return Binary(&PluralParser::And, {{"||", '|'}}); }
    int And() { return Binary(&PluralParser::Equality, {{"&&", '&'}}); }
    int Equality() { return Binary(&PluralParser::Relation, {{"==", '='}, {"!=", 'x'}}); }
    int Relation() {
        return Binary(&PluralParser::Sum, {{"<=", 'l'}, {">=", 'g'}, {"<", '<'}, {">", '>'}});
    }
    int Sum() { return Binary(&PluralParser::Product, {{"+", '+'}, {"-", '-'}}); }
    int Product() { return Binary(&PluralParser::Unary, {{"*", '*'}, {"/", '/'}, {"%", '%'}}); }
    int Unary() {
        if (Eat("!"))
            return Add('!', Unary());
        return Primary();
    }
    int Primary() {
        Skip();
        if (Eat("(")) {
            const int inner = Ternary();
            return Eat(")") ? inner : Fail();
        }
        if (pos_ < s_.size() && s_[pos_] == 'n') {
            ++pos_;
            return Add('n');
        }
        if (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
            unsigned long v = 0;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])))
                v = v * 10 + static_cast<unsigned long>(s_[pos_++] - '0');
            return Add('#', -1, -1, -1, v);
        }
        return Fail();
    }

    std::string_view s_;
    size_t pos_ = 0;
    bool failed_ = false;
    std::vector<char>& ops_;
    std::vector<unsigned long>& values_;
    std::vector<std::array<int, 3>>& kids_;
};

/// The value of `name: value` in a PO header, up to the line's end; empty when absent.
std::string_view HeaderField(std::string_view header, std::string_view name) {
    // Goes line by line so that the name matches only at the start of a line, directly followed by
    // a colon. The result is a view into `header`, with any blank after the colon kept.
    for (size_t at = 0; at < header.size();) {
        const size_t end = std::min(header.find('\n', at), header.size());
        const std::string_view line = header.substr(at, end - at);
        if (line.substr(0, name.size()) == name && line.size() > name.size() &&
            line[name.size()] == ':')
            return line.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

}  // namespace

bool MessageCatalogue::ReadHeader(std::string_view header, std::string& error) {
    const std::string_view forms = HeaderField(header, "Plural-Forms");
    // Without the field pluralRoot_ stays -1 and pluralCount_ 2, and PluralIndex uses English's
    // rule.
    if (forms.empty())
        return true;
    const size_t count = forms.find("nplurals=");
    // The search starts past the nine characters of "nplurals=", so plural= has to follow it; in
    // reverse order the field is refused.
    const size_t expression =
        forms.find("plural=", count == std::string_view::npos ? 0 : count + 9);
    if (count == std::string_view::npos || expression == std::string_view::npos) {
        error = "Plural-Forms without nplurals= and plural=";
        return false;
    }
    pluralCount_ = 0;
    for (size_t i = count + 9;
         i < forms.size() && std::isdigit(static_cast<unsigned char>(forms[i])); ++i)
        pluralCount_ = pluralCount_ * 10 + static_cast<size_t>(forms[i] - '0');
    // The rule runs to the semicolon or, without one, to the end of the field. "nplurals=2;
    // plural=n != 1;" gives the count 2 and the rule "n != 1", compiled to node 0 (n), node 1 (the
    // number 1) and node 2 (x, with children 0 and 1), which is the root.
    std::string_view rule = forms.substr(expression + 7);
    rule = rule.substr(0, rule.find(';'));
    std::vector<char> ops;
    std::vector<unsigned long> values;
    std::vector<std::array<int, 3>> kids;
    pluralRoot_ = PluralParser(rule, ops, values, kids).Parse();
    // A count whose digits do not directly follow the equals sign has stayed 0 and is refused here
    // too.
    if (pluralCount_ < 1 || pluralCount_ > 6 || pluralRoot_ < 0) {
        error = "Plural-Forms: cannot read \"" + std::string(forms) + "\"";
        return false;
    }
    // The child indices are copied unchanged, which needs plural_ to be empty before: Parse starts
    // from a fresh catalogue and accepts one header at most.
    for (size_t i = 0; i < ops.size(); ++i)
        plural_.push_back({ops[i], values[i], kids[i][0], kids[i][1], kids[i][2]});
    return true;
}

// Computes the tree below `node` in unsigned arithmetic, with 1 or 0 for comparisons. The lambdas
// delay the operands, so ?, && and || evaluate no more than they need, as in C.
unsigned long MessageCatalogue::Evaluate(int node, unsigned long n) const {
    const Node& x = plural_[static_cast<size_t>(node)];
    auto a = [&] { return Evaluate(x.a, n); };
    auto b = [&] { return Evaluate(x.b, n); };
    switch (x.op) {
        case 'n':
            return n;
        case '#':
            return x.value;
        case '?':
            return a() ? b() : Evaluate(x.c, n);
        case '!':
            return !a();
        case '*':
            return a() * b();
        case '/': {
            // A zero divisor gives 0, where the plain C++ division would be undefined.
            const unsigned long d = b();
            return d ? a() / d : 0;
        }
        case '%': {
            const unsigned long d = b();
            return d ? a() % d : 0;
        }
        case '+':
            return a() + b();
        case '-':
            // Wraps below zero: n - 1 for n = 0 is the largest unsigned long, which PluralIndex
            // would turn into form 0.
            return a() - b();
        case '<':
            return a() < b();
        case '>':
            return a() > b();
        case 'l':
            return a() <= b();
        case 'g':
            return a() >= b();
        case '=':
            return a() == b();
        case 'x':
            return a() != b();
        case '&':
            return a() && b();
        case '|':
            return a() || b();
        default:
            return 0;
    }
}

size_t MessageCatalogue::PluralIndex(unsigned long n) const {
    if (pluralRoot_ < 0)
        return n == 1 ? 0 : 1;
    // With the rule "n != 1", n = 1 gives form 0 and n = 5 gives form 1. A result not below
    // pluralCount_ falls back to form 0.
    const unsigned long index = Evaluate(pluralRoot_, n);
    return index < pluralCount_ ? static_cast<size_t>(index) : 0;
}

std::optional<MessageCatalogue> MessageCatalogue::Parse(std::string_view po, std::string& error) {
    MessageCatalogue out;
    struct Entry {
        bool fuzzy = false;
        bool started = false;
        std::optional<std::string> context;
        std::optional<std::string> id;
        std::optional<std::string> plural;
        std::map<size_t, std::string> strs;
    } entry;
    // The string inside `entry` that a continuation line extends. It must be cleared whenever
    // `entry` is reset, or it would point at a destroyed string.
    std::string* last = nullptr;
    int lineNumber = 0;
    bool headerSeen = false;

    // Checks the gathered entry, files it and clears the state for the next. With no keyword read
    // yet it does nothing, so an empty text or trailing comments are accepted.
    auto finish = [&]() -> bool {
        if (!entry.started)
            return true;
        if (!entry.id || entry.strs.empty()) {
            error = "an entry without its msgid or msgstr";
            return false;
        }
        // An empty msgid without a context is the header. This is tested before the fuzzy flag, so
        // a header marked fuzzy is still read.
        if (entry.id->empty() && !entry.context) {
            if (headerSeen) {
                error = "a second header";
                return false;
            }
            headerSeen = true;
            if (!out.ReadHeader(entry.strs.begin()->second, error))
                return false;
        } else if (!entry.fuzzy) {
            std::vector<std::string> forms;
            bool complete = true;
            // The forms must be numbered from 0 without gaps: msgstr[0] and msgstr[2] make a size
            // of 2, and index 1 is reported missing. A single empty form leaves the whole entry
            // out.
            for (size_t i = 0; i < entry.strs.size(); ++i) {
                auto it = entry.strs.find(i);
                if (it == entry.strs.end()) {
                    error = "msgstr[" + std::to_string(i) + "] missing";
                    return false;
                }
                complete = complete && !it->second.empty();
                forms.push_back(it->second);
            }
            if (complete) {
                // Context and msgid are joined by the byte 4, as in gettext's MO files, so one
                // msgid can stand under several contexts; a lookup then needs the joined key. A
                // repeated key replaces the earlier translation.
                const std::string key =
                    entry.context ? *entry.context + '\x04' + *entry.id : *entry.id;
                out.entries_[key] = std::move(forms);
            }
        }
        entry = Entry{};
        last = nullptr;
        return true;
    };

    for (size_t at = 0; at < po.size();) {
        const size_t end = std::min(po.find('\n', at), po.size());
        std::string_view line = po.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Puts the current line's number before the message. For an error from `finish` that is
        // the line which closed the entry.
        auto fail = [&] {
            error = "line " + std::to_string(lineNumber) + ": " + error;
            return std::nullopt;
        };
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos)
            continue;
        line = line.substr(first);
        // The entry above has to be finished before the flag is set, or the fuzzy mark would fall
        // on it and drop its translation. A comment between msgid and msgstr ends nothing.
        if (line[0] == '#') {
            // A comment ends the entry above it; "#," flags the next one.
            if (entry.strs.size() && !finish())
                return fail();
            if (line.substr(0, 2) == "#," && line.find("fuzzy") != std::string_view::npos)
                entry.fuzzy = true;
            continue;
        }
        if (line[0] == '"') {
            if (!last) {
                error = "a string continues nothing";
                return fail();
            }
            if (!Unquote(line, *last, error))
                return fail();
            continue;
        }
        const size_t space = line.find_first_of(" \t");
        const std::string_view keyword = line.substr(0, space);
        const std::string_view rest = space == std::string_view::npos ? "" : line.substr(space);
        // A new entry begins: the one before must be whole.
        const bool begins = keyword == "msgctxt" ? entry.started
                            : keyword == "msgid" ? entry.id || !entry.strs.empty()
                                                 : false;
        // A msgid right after a msgctxt belongs to the same entry; a second msgid, or one after a
        // msgstr, starts another.
        if (begins && !finish())
            return fail();
        std::string value;
        if (!Unquote(rest, value, error))
            return fail();
        entry.started = true;
        if (keyword == "msgctxt") {
            // Points `last` at the stored string, not at `value`, so that continuation lines
            // extend the entry itself.
            last = &entry.context.emplace(std::move(value));
        } else if (keyword == "msgid") {
            last = &entry.id.emplace(std::move(value));
        } else if (keyword == "msgid_plural") {
            // The plural text is not filed in the catalogue; its presence makes the entry take
            // msgstr[N] instead of msgstr.
            last = &entry.plural.emplace(std::move(value));
        } else if (keyword == "msgstr" && !entry.plural) {
            last = &(entry.strs[0] = std::move(value));
        } else if (keyword.substr(0, 7) == "msgstr[" && keyword.back() == ']' && entry.plural &&
                   keyword.size() > 8) {
            // More than 8 characters means at least one between the brackets: "msgstr[12]" has 10,
            // so the two from position 7 give the index 12.
            size_t index = 0;
            for (char c : keyword.substr(7, keyword.size() - 8)) {
                if (!std::isdigit(static_cast<unsigned char>(c))) {
                    error = "a bad plural index";
                    return fail();
                }
                index = index * 10 + static_cast<size_t>(c - '0');
            }
            last = &(entry.strs[index] = std::move(value));
        } else {
            error = "unknown keyword \"" + std::string(keyword) + "\"";
            return fail();
        }
    }
    if (!finish()) {
        error = "at the end: " + error;
        return std::nullopt;
    }
    return out;
}

const std::string* MessageCatalogue::Find(std::string_view msgid) const {
    // Each filed entry has at least one form, since `finish` refuses one without a msgstr, so
    // index 0 exists. For a plural entry it is the first form.
    const auto it = entries_.find(msgid);
    return it == entries_.end() ? nullptr : &it->second[0];
}

const std::string* MessageCatalogue::FindPlural(std::string_view msgid, unsigned long n) const {
    const auto it = entries_.find(msgid);
    if (it == entries_.end())
        return nullptr;
    // An entry may have fewer forms than the header announces, as Parse does not compare the two.
    // The last form then stands in: index 2 in an entry of two forms gives the second.
    const size_t index = PluralIndex(n);
    return index < it->second.size() ? &it->second[index] : &it->second.back();
}

std::vector<std::string_view> MessageCatalogue::Translations() const {
    // The views point into entries_, so they must not outlive the catalogue; their order is the
    // hash map's and thus unspecified.
    std::vector<std::string_view> out;
    for (const auto& [id, forms] : entries_)
        for (const std::string& form : forms)
            out.push_back(form);
    return out;
}

}  // namespace orbit
