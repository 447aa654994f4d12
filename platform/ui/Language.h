#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/loop/Translatable.h"
#include "platform/loop/World.h"
#include "platform/ui/MessageCatalogue.h"

namespace orbit {

/// A language the game speaks: its catalogue's code (the PO file's name), its name in itself,
/// and the separator of its digit groups.
struct LanguageInfo {
    const char* code;
    const char* name;
    const char* groupSeparator;
};

/// The language the world's texts are shown in: English, the source texts themselves, or one of
/// the catalogues in the content folder's locale/ (`<code>.po`). Text labels translate their text
/// through it as they lay it out; code that puts a number into a text translates the text with
/// `Tr` and formats the number with "n0", whose digit grouping follows the language. Every change
/// raises `Revision()`, by which texts made from translations know to make themselves again.
class Language : public WorldSystem {
public:
    explicit Language(World& world) : world_(world) {}
    ~Language() override;

    /// The languages, English first.
    static std::span<const LanguageInfo> All();
    /// The language a code names ("de", "de_DE.UTF-8", "pt-BR", "pt_PT" reads as pt_BR): its
    /// index in `All()`; empty when it names none the game speaks.
    static std::optional<int> Find(std::string_view code);
    /// The device's language: the first of LC_ALL, LC_MESSAGES and LANG that is set, on the
    /// desktop; the first of the browser's languages that the game speaks, in the page; English
    /// when none is one of the game's.
    static int FromDevice();
    /// The catalogue file of a language (none for English).
    static std::string CataloguePath(int index);

    /// Shows the world's texts in language `index` of `All()`: reads its catalogue (a catalogue
    /// that cannot be read is logged, and the texts stay in the language they were in) and sets
    /// the number grouping. Returns whether the language is now `index`; in the page, a catalogue
    /// not read yet is fetched from the site, and the language changes once it has come.
    bool Set(int index);
    /// As `Set`, from a catalogue's text already read.
    bool SetFromText(int index, std::string_view po);
    int Current() const { return current_; }
    const LanguageInfo& Info() const { return All()[static_cast<size_t>(current_)]; }
    unsigned Revision() const { return revision_; }

    /// The translation of `msgid`, or `msgid` itself where the catalogue has none.
    const std::string& Translate(const std::string& msgid) const;
    /// `msgid` translated, each "%s" (or "%N$s") replaced by the next (or the N-th) of `args`.
    std::string Tr(const char* msgid, std::initializer_list<std::string_view> args = {}) const;
    /// The plural form for the number `n` of `msgid` (English singular) or `plural` (English
    /// plural), translated and filled in as `Tr` does.
    std::string TrN(const char* msgid, const char* plural, unsigned long n,
                    std::initializer_list<std::string_view> args = {}) const;

    /// Fills each "%s" or "%N$s" of `pattern` with `args`; "%%" is a percent sign.
    static std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> args);

private:
    void Apply(int index, std::optional<MessageCatalogue> catalogue);

    World& world_;
    int current_ = 0;
    unsigned revision_ = 0;
    std::optional<MessageCatalogue> catalogue_;
};

}  // namespace orbit
