/*
 * Default behaviour for catalogue entries: unless overridden, a summary is only a flag, with
 * nothing built or freed.
 */
#include "game/session/KRSaveGame.h"

KRSaveGame::KRSaveGame(KRSaveGameManager* manager, unsigned level, const std::wstring& title)
    : mpManager(manager), mulLevel(level), mwstrTitle(title) {}

bool KRSaveGame::CreateSummary(QLFontRenderer*) {
    mbSummaryCreated = true;
    return true;
}

void KRSaveGame::DestroySummary() { mbSummaryCreated = false; }
