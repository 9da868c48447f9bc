/*
 * Keeps fonts in a multimap by name, each paired with a renderer, and picks the best match for a
 * request. The map serves lookup, while a parallel list holds the same font pointers in the order
 * they were added; adding and removing must change both. The font and renderer getters all go
 * through GetFontEntry, which completes the request from the default attributes before scoring.
 */
#include "ui/richtext/QLFontManager.h"

#include <algorithm>

#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"

QLFontManager::QLFontManager() = default;

QLFontManager::~QLFontManager() {
    // Fonts that are not owned survive the manager; their renderers do not.
    for (auto& entry : mmapEntries) DeleteFontEntry(&entry.second);
}

QLFont* QLFontManager::AddFont(const std::string& fileName, bool setDefault) {
    QLFont* font = new QLFont();
    // The manager holds no pointer to the font after either failure, so it is deleted here.
    if (!font->LoadFromFile(fileName) || !AddFont(font, setDefault, true)) {
        delete font;
        return nullptr;
    }
    return font;
}

bool QLFontManager::AddFont(QLFont* font, bool setDefault, bool owned) {
    // Duplicates are judged by pointer, not by name, so several fonts may share a name.
    if (font == nullptr || HasFont(static_cast<const QLFont*>(font))) return false;
    FontEntry entry;
    entry.mbOwned = owned;
    entry.mpFont = font;
    entry.mpRenderer = new QLFontRenderer(font, 0);
    // A multimap inserts after the entries of an equal key.
    mmapEntries.emplace(font->GetName(), entry);
    mlistFonts.push_back(font);
    if (setDefault) mDefaultAttributs = font->GetAttributs();
    return true;
}

bool QLFontManager::HasFont(const QLFont* font) const {
    if (font == nullptr) return false;
    // Looks only under the font's current name, so the pointer must refer to a living font whose
    // name has not changed since it was added.
    const auto range = mmapEntries.equal_range(font->GetName());
    return std::any_of(range.first, range.second, [font](const auto& entry) { return entry.second.mpFont == font; });
}

// Searches all entries by address and never reads the font, so it does not depend on the name.
QLFontManager::EntryMap::iterator QLFontManager::FindEntry(const QLFont* font) {
    return std::find_if(mmapEntries.begin(), mmapEntries.end(),
                        [font](const auto& entry) { return entry.second.mpFont == font; });
}

bool QLFontManager::RemoveFont(const QLFont* font) {
    const auto entry = FindEntry(font);
    if (font == nullptr || entry == mmapEntries.end()) return false;
    // The entry holds raw pointers, so erasing it alone would free neither renderer nor font.
    DeleteFontEntry(&entry->second);
    mmapEntries.erase(entry);
    // An owned font is already deleted by now; its pointer serves only for comparison.
    const auto place = std::find(mlistFonts.begin(), mlistFonts.end(), font);
    if (place != mlistFonts.end()) mlistFonts.erase(place);
    return true;
}

bool QLFontManager::SetDefaultFont(const QLFont* font) {
    if (!HasFont(font)) return false;
    mDefaultAttributs = font->GetAttributs();
    return true;
}

QLFont* QLFontManager::GetFont(const QLFontAttributs* request) const {
    return GetFont(request != nullptr ? *request : QLFontAttributs());
}

QLFont* QLFontManager::GetFont(const QLFontAttributs& request) const {
    const FontEntry* entry = GetFontEntry(request);
    return entry != nullptr ? entry->mpFont : nullptr;
}

QLFontRenderer* QLFontManager::GetFontRenderer(const QLFontAttributs* request) const {
    return GetFontRenderer(request != nullptr ? *request : QLFontAttributs());
}

QLFontRenderer* QLFontManager::GetFontRenderer(const QLFontAttributs& request) const {
    const FontEntry* entry = GetFontEntry(request);
    return entry != nullptr ? entry->mpRenderer : nullptr;
}

QLFontManager::FontEntry* QLFontManager::GetFontEntry(const QLFontAttributs& request) const {
    const QLFontAttributs query = request.Union(mDefaultAttributs);
    // Later entries win ties: they come later in name order, and within a
    // name in the order they were added.
    auto best = [&query](EntryMap::iterator first, EntryMap::iterator last) -> FontEntry* {
        FontEntry* chosen = nullptr;
        // Starting at -1 lets a score of 0 be chosen. Scores of 3, 5 and 5 pick the third entry,
        // because an equal score replaces the earlier one.
        int bestScore = -1;
        for (auto it = first; it != last; ++it) {
            const int score = it->second.mpFont->GetAttributs().Compare(query);
            if (score >= bestScore) {
                bestScore = score;
                chosen = &it->second;
            }
        }
        return chosen;
    };
    // The name comes before the score: a font of the requested name is taken even if one of
    // another name would score higher.
    const auto range = mmapEntries.equal_range(query.GetName());
    if (FontEntry* named = best(range.first, range.second)) return named;
    return best(mmapEntries.begin(), mmapEntries.end());
}

void QLFontManager::DeleteFontEntry(FontEntry* entry) {
    if (entry == nullptr) return;
    // The renderer was built on the font, so it goes first, while the font still exists.
    delete entry->mpRenderer;
    entry->mpRenderer = nullptr;
    if (entry->mbOwned) delete entry->mpFont;
    entry->mpFont = nullptr;
}
