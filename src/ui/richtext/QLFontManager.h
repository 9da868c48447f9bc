// A set of fonts, each with its own alpha-blending renderer, and the
// choice of the best font for a requested name, height and style. Fonts
// under one name keep the order they were added in; among fonts that
// score the same, the one added last wins.
#pragma once

#include <list>
#include <map>
#include <string>

#include "ui/fonts/QLFontAttributs.h"

class QLFont;
class QLFontRenderer;

class QLFontManager {
public:
    struct FontEntry {
        bool mbOwned = false;  // the manager deletes the font with the entry
        QLFont* mpFont = nullptr;
        QLFontRenderer* mpRenderer = nullptr;  // always the entry's own
    };

    QLFontManager();
    QLFontManager(const QLFontManager&) = delete;
    QLFontManager& operator=(const QLFontManager&) = delete;
    virtual ~QLFontManager();

    // Loads the font file; null (and nothing added) when it cannot be read.
    QLFont* AddFont(const std::string& fileName, bool setDefault);
    // False, with nothing changed, when the font is already held.
    bool AddFont(QLFont* font, bool setDefault, bool owned);
    bool HasFont(const QLFont* font) const;
    bool HasFont(QLFont* font) { return HasFont(static_cast<const QLFont*>(font)); }
    // The default attributes stay, even when they came from this font.
    bool RemoveFont(const QLFont* font);
    bool SetDefaultFont(const QLFont* font);

    // Null when the manager is empty; a null request stands for empty
    // attributes.
    QLFont* GetFont(const QLFontAttributs* request) const;
    QLFont* GetFont(const QLFontAttributs& request) const;
    QLFontRenderer* GetFontRenderer(const QLFontAttributs* request) const;
    QLFontRenderer* GetFontRenderer(const QLFontAttributs& request) const;
    const std::list<QLFont*>& GetFonts() const { return mlistFonts; }
    const QLFontAttributs& GetDefaultAttributs() const { return mDefaultAttributs; }

    // The best entry for the request filled in from the default attributes:
    // among the fonts of the requested name, else among all fonts.
    FontEntry* GetFontEntry(const QLFontAttributs& request) const;
    static void DeleteFontEntry(FontEntry* entry);

private:
    using EntryMap = std::multimap<std::string, FontEntry>;

    EntryMap::iterator FindEntry(const QLFont* font);

    mutable EntryMap mmapEntries;
    std::list<QLFont*> mlistFonts;
    QLFontAttributs mDefaultAttributs;
};
