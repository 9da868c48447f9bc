/*
 * Builds a load-menu entry that no file backs, taking its title from the campaign's episode list
 * when constructed. Its summary is text drawn afresh at each RenderSummary, with the renderer
 * CreateSummary stored and DestroySummary clears, so drawing has an effect only between those two
 * calls.
 */
#include "game/session/KRDefaultSaveGame.h"

#include <string>

#include "game/session/KRCampaign.h"
#include "ui/fonts/QLFontRenderer.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "engine/QLResourceManager.h"
#include "game/Toolbox.h"
#include "platform/zarsdlfw_boot.h"

namespace {
constexpr uint32_t kInterfaceStrings = 202;
constexpr uint32_t kStartLabel = 160;
// Episode names this long or longer give an empty title.
constexpr size_t kLongestName = 63;

// Pads but never cuts: 7 gives "07", 100 stays "100".
std::wstring TwoDigits(unsigned value) {
    std::wstring text = std::to_wstring(value);
    if (text.size() < 2) text.insert(0, 2 - text.size(), L'0');
    return text;
}
}  // namespace

KRDefaultSaveGame::KRDefaultSaveGame(KRSaveGameManager* manager, unsigned index) : KRSaveGame(manager, index, L"") {
    const uint16_t episode = static_cast<uint16_t>(index);
    const KRCampaign* campaign = KRCampaign::mpCampaignManager;
    const size_t count = campaign != nullptr ? campaign->mvectorEpisodes.size() : 0;
    // Without a campaign the count is 0, so the numbered title below is used.
    const uint16_t episodes = static_cast<uint16_t>(count);
    if (episode < episodes) {
        const std::string& name = campaign->mvectorEpisodes[episode].mstrName;
        // A 63-byte name is still converted; at 64 the title stays as the base constructor left
        // it.
        if (name.size() <= kLongestName) mwstrTitle = Toolbox::Convert(name);
    } else {
        // Counts from one: index 4 gives "Level 5".
        mwstrTitle = L"Level " + std::to_wstring(static_cast<unsigned>(episode) + 1);
    }
}

const std::string& KRDefaultSaveGame::GetFileName() const {
    // Static because the caller gets a reference, which must outlive the call.
    static const std::string kNone;
    return kNone;
}

bool KRDefaultSaveGame::CreateSummary(QLFontRenderer* renderer) {
    // Only the pointer is kept, so the renderer must live until DestroySummary.
    mpRenderer = renderer;
    return KRSaveGame::CreateSummary(renderer);
}

void KRDefaultSaveGame::DestroySummary() {
    mpRenderer = nullptr;
    KRSaveGame::DestroySummary();
}

bool KRDefaultSaveGame::RenderSummary(unsigned surface, const QLGeoBoundingBox2D& box) const {
    // No renderer still counts as success; nothing is drawn.
    if (mpRenderer == nullptr) return true;
    std::wstring label;
    if (QLResourceManager::mpResourceManager != nullptr)
        QLResourceManager::mpResourceManager->GetStringForResource(kInterfaceStrings, kStartLabel, label);
    const std::wstring text =
        label + L"\n" + (vardello_boot_mode == 2 ? std::wstring(L"demo") : TwoDigits(mulLevel + 1));
    // Insets the text by 5 on each side: 10 to 110 becomes 15 to 105.
    const QLGeoBoundingBox2D inner(box.GetMin().x + 5.0f, box.GetMin().y + 5.0f, box.GetMax().x - 5.0f,
                                   box.GetMax().y - 5.0f);
    mpRenderer->Render_b(text, surface, inner, QLFontRenderer::AlignCenter, 0);
    return true;
}
