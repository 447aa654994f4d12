/*
 * Switches the language of a world's texts, looks up its messages and fills them in. Set finds the
 * catalogue, SetFromText parses it and Apply makes it current, so one that fails to load or parse
 * leaves the language in use as it was. In the browser a catalogue not at hand is fetched, and Set
 * returns before it arrives. Tr and TrN fall back on the message passed in. The number locale is
 * shared between worlds, and numberOwner tells whose language it follows.
 */
#include "platform/ui/Language.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>

#include "platform/loop/DataFiles.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/RichText.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <filesystem>
#endif

namespace orbit {

namespace {

// French groups with a narrow no-break space, Polish and Russian with a no-break space: neither
// breaks a number over two lines. Appended only: the saved game keeps a language by its index.
constexpr LanguageInfo kLanguages[] = {
    {"en", "English", ","},
    {"de", "Deutsch", "."},
    {"fr", "Français", "\u202f"},
    {"es", "Español", "."},
    {"pt_BR", "Português (Brasil)", "."},
    {"it", "Italiano", "."},
    {"pl", "Polski", "\u00a0"},
    {"ru", "Русский", "\u00a0"},
};

/// Digit groups of three, joined by one separator character.
class Grouping : public std::numpunct<wchar_t> {
public:
    explicit Grouping(wchar_t separator) : separator_(separator) {}

protected:
    wchar_t do_thousands_sep() const override { return separator_; }
    // A byte of 3 is a group size, and the last size repeats: 1234567 becomes 1,234,567 with a
    // comma.
    std::string do_grouping() const override { return "\3"; }

private:
    wchar_t separator_;
};

char32_t FirstCodepoint(std::string_view utf8) {
    std::vector<StyledChar> chars;
    ParseRichText(utf8, false, chars);
    return chars.empty() ? U',' : chars[0].codepoint;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

#ifdef __EMSCRIPTEN__
// The page holds only the catalogue it asked for: the one a language needs comes from the site
// when it is chosen, and shows once it is there.
struct Fetch {
    Language* language;
    int index;
};
// The newest request. Fetched applies only this one and merely frees the others, whose language
// may already be gone.
Fetch* pending = nullptr;

void Fetched(emscripten_fetch_t* fetch) {
    auto* f = static_cast<Fetch*>(fetch->userData);
    if (f == pending) {
        pending = nullptr;
        if (fetch->status == 200)
            f->language->SetFromText(f->index, std::string_view(fetch->data, fetch->numBytes));
        else
            f->language->SetFromText(f->index, "\"");  // logged as a catalogue that cannot be read
    }
    delete f;
    // Closed only now, because the text handed to SetFromText points into this fetch's buffer.
    emscripten_fetch_close(fetch);
}
#endif

// The world whose language "n0" groups digits by: the last to set one. Another world (a ghost's,
// a watched run's) leaves it alone until it sets a language itself.
const Language* numberOwner = nullptr;

}  // namespace

Language::~Language() {
#ifdef __EMSCRIPTEN__
    // The fetch is left running and only disowned: Fetched then frees its record without calling
    // into this destroyed object.
    if (pending && pending->language == this)
        pending = nullptr;
#endif
    if (numberOwner == this) {
        SetNumberLocale(std::locale::classic());
        numberOwner = nullptr;
    }
}

std::span<const LanguageInfo> Language::All() {
    return kLanguages;
}

// An exact code wins over one that shares only the base language, wherever they stand in the
// table, so the loop runs on after a base match. "de_DE" becomes "de_de", equals no code and falls
// back on "de", index 1; "pt-PT" ends at "pt_BR", index 4. With neither kind of match the result
// is empty.
std::optional<int> Language::Find(std::string_view code) {
    // "de_DE.UTF-8@euro": the language and region before the encoding and modifier.
    code = code.substr(0, code.find_first_of(".@"));
    std::string wanted = Lower(code);
    for (char& c : wanted)
        if (c == '-')
            c = '_';
    const std::string base = wanted.substr(0, wanted.find('_'));
    std::optional<int> sameBase;
    for (int i = 0; i < static_cast<int>(std::size(kLanguages)); ++i) {
        const std::string own = Lower(kLanguages[i].code);
        if (own == wanted)
            return i;
        if (!sameBase && own.substr(0, own.find('_')) == base)
            sameBase = i;
    }
    return sameBase;
}

// Outside the browser only the first variable set is looked at: LC_ALL=ja_JP gives English (0)
// even if LANG names German. In the browser the whole preference list is tried in order.
int Language::FromDevice() {
#ifdef __EMSCRIPTEN__
    char* found = reinterpret_cast<char*>(static_cast<intptr_t>(EM_ASM_INT({
        var list = navigator.languages && navigator.languages.length ? navigator.languages
                                                                     : [navigator.language || ''];
        return stringToNewUTF8(list.join(' '));
    })));
    // The stream copies the string, which stringToNewUTF8 allocated with malloc, so it can be
    // freed before the codes are read.
    std::istringstream codes(found);
    std::free(found);
    for (std::string code; codes >> code;)
        if (std::optional<int> index = Find(code))
            return *index;
    return 0;
#else
    // The first one set wins, as for messages everywhere; "C" and "POSIX" are English.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value)
            return Find(value).value_or(0);
    return 0;
#endif
}

std::string Language::CataloguePath(int index) {
    return DataFilePath(std::string("locale/") + kLanguages[index].code + ".po");
}

bool Language::Set(int index) {
    assert(index >= 0 && index < static_cast<int>(std::size(kLanguages)) && "a known language");
    // The messages in the code are the English texts, so English needs no catalogue.
    if (index == 0) {
        Apply(0, std::nullopt);
        return true;
    }
    const std::string path = CataloguePath(index);
#ifdef __EMSCRIPTEN__
    if (std::error_code ec; !std::filesystem::exists(path, ec)) {
        pending = new Fetch{this, index};  // one left waiting is dropped as it arrives
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.userData = pending;
        attr.onsuccess = Fetched;
        attr.onerror = Fetched;
        emscripten_fetch(&attr, (std::string("locale-") + kLanguages[index].code + ".po").c_str());
        // Not a failure yet: the language changes when Fetched gets the text.
        return false;
    }
#endif
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        world_.GetLog().Error("language: cannot read the catalogue \"" + path + "\"");
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return SetFromText(index, text);
}

bool Language::SetFromText(int index, std::string_view po) {
    std::string error;
    std::optional<MessageCatalogue> catalogue = MessageCatalogue::Parse(po, error);
    if (!catalogue) {
        world_.GetLog().Error(std::string("language: the catalogue of ") + kLanguages[index].code +
                              " cannot be read: " + error);
        return false;
    }
    Apply(index, std::move(catalogue));
    return true;
}

void Language::Apply(int index, std::optional<MessageCatalogue> catalogue) {
    current_ = index;
    catalogue_ = std::move(catalogue);
    ++revision_;
    const auto separator = static_cast<wchar_t>(FirstCodepoint(kLanguages[index].groupSeparator));
    // The locale takes ownership of the facet and deletes it with its last copy.
    SetNumberLocale(std::locale(std::locale::classic(), new Grouping(separator)));
    numberOwner = this;
    // Letters outside the fonts' basic set, such as Cyrillic, would be drawn as '?' if the atlases
    // did not bake them. FontLibrary drops the duplicates collected here.
    if (catalogue_) {
        std::u32string glyphs;
        std::vector<StyledChar> chars;
        for (std::string_view text : catalogue_->Translations()) {
            ParseRichText(text, true, chars);
            for (const StyledChar& c : chars)
                glyphs += c.codepoint;
        }
        world_.System<FontLibrary>().AddGlyphs(glyphs);
    }
}

// May return msgid itself, so the result must not outlive the string passed in.
const std::string& Language::Translate(const std::string& msgid) const {
    if (catalogue_)
        if (const std::string* found = catalogue_->Find(msgid))
            return *found;
    return msgid;
}

std::string Language::Tr(const char* msgid, std::initializer_list<std::string_view> args) const {
    const std::string* found = catalogue_ ? catalogue_->Find(msgid) : nullptr;
    return Fill(found ? std::string_view(*found) : std::string_view(msgid), args);
}

// n only chooses the form and is not inserted; the caller puts the number into args. Without a
// translation the English rule holds: 1 takes msgid, 0 and 2 take plural.
std::string Language::TrN(const char* msgid, const char* plural, unsigned long n,
                          std::initializer_list<std::string_view> args) const {
    const std::string* found = catalogue_ ? catalogue_->FindPlural(msgid, n) : nullptr;
    return Fill(found ? std::string_view(*found) : std::string_view(n == 1 ? msgid : plural), args);
}

// Replaces %s with the next argument and %2$s with the second, so a translation can reorder them:
// "%2$s of %1$s" with "3" and "10" gives "10 of 3". Inserted text is not scanned again, so a % in
// an argument stays as it is.
std::string Language::Fill(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        size_t j = i + 1;
        size_t position = 0;
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])))
            position = position * 10 + static_cast<size_t>(pattern[j++] - '0');
        const bool numbered = position > 0 && j < pattern.size() && pattern[j] == '$';
        if (numbered)
            ++j;
        if (pattern[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (j < pattern.size() && pattern[j] == 's' && (numbered || j == i + 1)) {
            const size_t arg = numbered ? position - 1 : next++;
            assert(arg < args.size() && "an argument for each %s");
            out += *(args.begin() + arg);
            i = j;
        } else {
            // Only the % is copied here; the characters after it go round the loop as plain text,
            // so "5% off" comes out unchanged.
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace orbit
