/*
 * Chooses the body and display fonts from lists of candidate files and keeps them for the world.
 * Each Get loads its font on first use and remembers that it tried, so a failed search is neither
 * repeated nor logged at every request. Extra glyphs are stored apart from the fonts, so that one
 * loaded afterwards is given them as well.
 */
#include "platform/ui/FontLibrary.h"

#include <cassert>

#include <cstdlib>

namespace orbit {

std::vector<Font::Files> FontLibrary::DefaultCandidates() {
    std::vector<Font::Files> out;
    // An empty variable counts as unset. Only the regular file is named, so Font synthesizes the
    // bold and italic styles from it.
    if (const char* env = std::getenv("ORBIT_FONT"); env && *env)
        out.push_back({env, "", "", ""});
    for (const char* dir : {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/TTF/",
                            "/usr/share/fonts/dejavu/", "/usr/share/fonts/dejavu-sans-fonts/"}) {
        const std::string d = dir;
        out.push_back({d + "DejaVuSans.ttf", d + "DejaVuSans-Bold.ttf",
                       d + "DejaVuSans-Oblique.ttf", d + "DejaVuSans-BoldOblique.ttf"});
    }
    const std::string lib = "/usr/share/fonts/truetype/liberation/LiberationSans-";
    out.push_back(
        {lib + "Regular.ttf", lib + "Bold.ttf", lib + "Italic.ttf", lib + "BoldItalic.ttf"});
    const std::string free = "/usr/share/fonts/truetype/freefont/FreeSans";
    out.push_back(
        {free + ".ttf", free + "Bold.ttf", free + "Oblique.ttf", free + "BoldOblique.ttf"});
    const std::string roboto = "/system/fonts/Roboto-";
    out.push_back({roboto + "Regular.ttf", roboto + "Bold.ttf", roboto + "Italic.ttf",
                   roboto + "BoldItalic.ttf"});
    return out;
}

std::vector<Font::Files> FontLibrary::DisplayCandidates() {
    std::vector<Font::Files> out;
    // The same file fills the regular and the bold slot, so bold text in the display font is not
    // drawn doubled.
    if (const char* env = std::getenv("ORBIT_DISPLAY_FONT"); env && *env)
        out.push_back({env, env, "", ""});
    // Bold reads at phone size; the body font's italics are not wanted in a title.
    for (const char* family : {"comfortaa/Comfortaa", "quicksand/Quicksand"}) {
        const std::string bold = std::string("/usr/share/fonts/truetype/") + family + "-Bold.ttf";
        out.push_back({bold, bold, "", ""});
    }
    return out;
}

FontLoadResult FontLibrary::LoadFont(const std::vector<Font::Files>& candidates) {
    tried_ = true;
    for (const Font::Files& files : candidates) {
        if (auto font = Font::Load(files)) {
            // The font held before is destroyed here, so pointers obtained from Get must not be
            // kept across a load.
            font_ = std::move(font);
            font_->AddGlyphs(glyphs_);
            return {true, {}};
        }
    }
    // A failed load also drops the font held before, and since tried_ stays set, Get returns null
    // until a later load succeeds.
    font_.reset();
    std::string error = "ui: no usable font found (set ORBIT_FONT to a .ttf file); tried:";
    for (const Font::Files& files : candidates)
        error += " " + files.regular;
    world_.GetLog().Error(error);
    return {false, error};
}

Font* FontLibrary::Get() {
    if (!tried_)
        (void)LoadFont();
    return font_.get();
}

Font* FontLibrary::Get(Font::Use use) {
    if (use == Font::Use::Body)
        return Get();
    if (!triedDisplay_)
        (void)LoadDisplayFont(DisplayCandidates());
    return display_ ? display_.get() : Get();
}

FontLoadResult FontLibrary::LoadDisplayFont(const std::vector<Font::Files>& candidates) {
    triedDisplay_ = true;
    // Each attempt overwrites display_, so it ends up null when every candidate fails, and
    // Get(Use) turns to the body font.
    for (const Font::Files& files : candidates)
        if ((display_ = Font::Load(files))) {
            display_->AddGlyphs(glyphs_);
            return {true, {}};
        }
    std::string warning = "ui: no display font found, titles use the body font; tried:";
    for (const Font::Files& files : candidates)
        warning += " " + files.regular;
    world_.GetLog().Warning(warning);
    return {false, warning};
}

// The stored list is kept free of duplicates, so setting a language again does not make it grow.
void FontLibrary::AddGlyphs(std::u32string_view glyphs) {
    for (char32_t c : glyphs)
        if (glyphs_.find(c) == std::u32string::npos)
            glyphs_ += c;
    for (Font* font : {font_.get(), display_.get()})
        if (font)
            font->AddGlyphs(glyphs);
}

void FontLibrary::SetTextScale(float scale) {
    assert(scale > 0.0f && "a text scale greater than 0");
    textScale_ = scale;
}

}  // namespace orbit
