// The display's choice of an action: the action code the engine will use,
// the upper panel's action panel, the reload display and the selected
// action button; dropping it again; and the small look-ups the display
// shares (action code to button, reload picture to stock, the firearms'
// pictures, the action keys suspended for a frame).
#include <cstdint>

#include "game/commands/KRGameInputTranslator.h"
#include "game/level/KREngine.h"
#include "game/session/KRGame.h"

namespace {

// One action button's choice: the action code, its panel and its reload
// picture (0: no reload display).
struct KRactionChoice {
    uint16_t action;
    uint16_t pannel;
    uint16_t reload;
};

// By character (Brannock, Pellam, Tobin, Ysolde, Quintaro, Lirae) and
// button 1-6; an action of 0 does nothing.
constexpr KRactionChoice kChoices[6][6] = {
    {{1, 7, 1}, {3, 8, 0}, {7, 9, 0}, {16, 10, 0}, {5, 11, 0}, {0, 0, 0}},
    {{1, 12, 5}, {18, 14, 7}, {15, 15, 7}, {9, 16, 8}, {11, 17, 0}, {10, 13, 6}},
    {{1, 18, 2}, {6, 19, 3}, {17, 20, 0}, {13, 21, 0}, {14, 22, 0}, {0, 0, 0}},
    {{1, 23, 9}, {20, 24, 10}, {21, 25, 0}, {19, 26, 0}, {22, 27, 0}, {0, 0, 0}},
    {{1, 28, 11}, {12, 30, 13}, {8, 31, 0}, {23, 32, 0}, {24, 33, 14}, {29, 29, 12}},
    {{1, 34, 15}, {25, 35, 0}, {26, 36, 16}, {27, 37, 17}, {28, 38, 0}, {0, 0, 0}},
};

// Pellam's second button: its picture in his two forms.
constexpr uint32_t kPellamSniperPicture = 24;
constexpr uint32_t kPellamBalloonPicture = 28;

// Panel numbers fall into bands: 1-6 are the characters' own panels (index + 1), 7-38 the action
// panels in kChoices, and 39 the one for two or more selected.
constexpr uint16_t kGroupPannel = 39;
// Quintaro's gatling form, which shows the ammunition counter.
constexpr uint16_t kGatlingAction = 29;

// The game commands of the five action buttons' keys.
constexpr uint16_t kCommandAction1 = 6;

}  // namespace

// Takes exactly one character bit. A mask of several, such as 3, and an empty one both give -1,
// which callers use to tell a single selection from the rest.
int KRGame::CharacterIndexOf(uint16_t bit) {
    switch (bit) {
        case 1: return 0;
        case 2: return 1;
        case 4: return 2;
        case 8: return 3;
        case 16: return 4;
        case 64: return 5;
        default: return -1;
    }
}

// Holds the same reload pictures as button 1 in kChoices; a change to one table needs the other.
// An index out of range gives 0, which means no reload display.
uint16_t KRGame::FirearmPictureOf(int index) {
    static constexpr uint16_t kFirearms[6] = {1, 5, 2, 9, 11, 15};
    return index >= 0 && index < 6 ? kFirearms[index] : 0;
}

void KRGame::UnselectAllActions() {
    for (auto* button : ActionButtons()) UnselectToggle(*button);
}

std::array<QLWidgetRadioButton<QLUIRendererAlphaConstant>*, 5> KRGame::ActionButtons() {
    return {&mradioAction1, &mradioAction2, &mradioAction3, &mradioAction4, &mradioAction5};
}

// Takes a button number from 0 to 6, not an action code; codes go through
// TranslateActionIntoWidgetIndex first. With bit 2 and button 3, index 1 yields {15, 15, 7}:
// action 15, panel 15 and reload picture 7, and the second button changes to picture 28, enabled
// if action 18 is allowed.
void KRGame::SelectAction(uint16_t bit, uint16_t button) {
    mbActionSelected = true;
    UnselectAllActions();
    // The reload window is closed before any early return, so a group, button 0 or an empty choice
    // leaves it closed; only a choice with a reload picture opens it again.
    mwndReloadPannel.SetEnable(false);
    mwndReloadPannel.ExcludeWidget(&mmultiReloadCounter);
    if (mpEngine != nullptr && mpEngine->mlistSelection.Count() >= 2) {
        mPannel.SelectPannel(kGroupPannel);
        mPannel.SetWidget(false, 0);
        muwPannel = kGroupPannel;
        return;
    }
    const int index = CharacterIndexOf(bit);
    if (index < 0) return;
    const auto characterPannel = static_cast<uint16_t>(index + 1);
    // muwPannel keeps the character's own panel while muwActionPannel keeps the action's.
    // TakeDroppedAction needs the former to go back when the action ends.
    if (button != 0) muwPannel = characterPannel;
    if (button == 0) {
        muwAction = 0;
        mPannel.SelectPannel(characterPannel);
        muwPannel = characterPannel;
        if (bit == 2) mradioAction2.mbEnabled = false;
        return;
    }
    if (button > 6) return;
    const KRactionChoice& choice = kChoices[index][button - 1];
    if (choice.action == 0) return;

    // Button 6 is the second form of Pellam's second button and of
    // Quintaro's first.
    QLWidgetRadioButton<QLUIRendererAlphaConstant>* selected =
        button == 6 ? (bit == 2 ? &mradioAction2 : &mradioAction1) : ActionButtons()[button - 1];
    SelectToggle(*selected);
    selected->ReleaseOthers();

    muwAction = choice.action;
    mPannel.SelectPannel(choice.pannel);
    muwActionPannel = choice.pannel;
    mmultiReloadAction.SelectPicture(choice.reload);
    muwReloadMode = choice.reload;
    if (choice.reload != 0) mwndReloadPannel.SetEnable(true);

    if (bit == 2) {
        // Pellam's second button follows his first and third forms.
        auto secondForm = [this](uint32_t picture, uint16_t action) {
            mradioAction2.SetResource(picture);
            mradioAction2.mRenderer.ClearMixing();
            mradioAction2.mbEnabled = mpEngine != nullptr && mpEngine->StateIsActionOk(action);
        };
        // Action 10 is Pellam's choice under button 6 and action 18 the one under button 2, so the
        // picture shown and the code tested must change together.
        switch (button) {
            case 1: secondForm(kPellamSniperPicture, 10); break;
            case 3: secondForm(kPellamBalloonPicture, 18); break;
            case 4:
            case 5: mradioAction2.mbEnabled = false; break;
            case 6: mradioAction2.mbEnabled = true; break;
            default: break;
        }
    }
    // Button 6 has reload picture 12, which has just opened the window above, so this must stay
    // after that step.
    if (bit == 16 && button == 6) {
        // The gatling's counter shows, the reload stays off.
        mwndReloadPannel.IncludeWidget(&mmultiReloadCounter);
        mwndReloadPannel.SetEnable(false);
    }
}

// The switch needs the old muwAction to find the button to release, so the code is cleared only at
// the end. A running reload fade keeps the window open.
void KRGame::ResetAction() {
    if (mulReloadFade == 0) mwndReloadPannel.SetEnable(false);
    mwndReloadPannel.ExcludeWidget(&mmultiReloadActivator);
    const int single = CharacterIndexOf(muwSelection);
    if (single >= 0) mmultiReloadAction.SelectPicture(FirearmPictureOf(single));
    // The codes are grouped by their button in kChoices: 3, 6, 12, 20 and 25, for instance, are
    // the second buttons of five characters. A new action code needs a place here and in
    // TranslateActionIntoWidgetIndex.
    switch (muwAction) {
        case 1:
        case 29:
            mPannel.SetSelected(false);
            UnselectToggle(mradioAction1);
            if (muwSelection == 2) mradioAction2.mbEnabled = false;
            break;
        case 3:
        case 6:
        case 12:
        case 20:
        case 25: UnselectToggle(mradioAction2); break;
        case 18:
            UnselectToggle(mradioAction2);
            mradioAction2.mbEnabled = false;
            break;
        case 7:
        case 8:
        case 17:
        case 21:
        case 26: UnselectToggle(mradioAction3); break;
        case 10:
        case 15:
            mradioAction2.mbEnabled = false;
            UnselectToggle(mradioAction3);
            break;
        case 9:
        case 13:
        case 16:
        case 19:
        case 23:
        case 27: UnselectToggle(mradioAction4); break;
        case 2:
        case 5:
        case 11:
        case 14:
        case 22:
        case 24:
        case 28: UnselectToggle(mradioAction5); break;
        default: break;
    }
    muwAction = 0;
}

// Code 21 reads entry 20 and gives button 3, where kChoices holds Ysolde's 21. Code 0 comes back
// as 0, which SelectAction takes as no action; codes above 30 also come back unchanged.
uint16_t KRGame::TranslateActionIntoWidgetIndex(uint16_t action) {
    static constexpr uint16_t kButtons[30] = {1, 5, 2, 1, 5, 2, 3, 3, 4, 6, 5, 2, 4, 5, 3,
                                              4, 3, 2, 4, 2, 3, 5, 4, 5, 2, 3, 4, 5, 6, 6};
    return action >= 1 && action <= 30 ? kButtons[action - 1] : action;
}

// Pictures without a case of their own are 1, 2, 5, 9, 11 and 15, the firearms that IsReloadable
// accepts, and they count loaded bullets. Without an engine the count is 0.
uint16_t KRGame::GetNumberOfItemForReloadPannel(uint16_t picture) const {
    if (picture < 1 || picture > 17 || mpEngine == nullptr) return 0;
    KRpersistentProperty property = KRpropertyLoadedBullets;
    switch (picture) {
        case 3: property = KRpropertyDynamite; break;
        case 4:
        case 12: property = KRpropertyGatlingBullets; break;
        case 6: property = KRpropertySniperBullets; break;
        case 7: property = KRpropertyFlask; break;
        case 8: property = KRpropertyHeal; break;
        case 10: property = KRpropertyCard; break;
        case 13: property = KRpropertyTequila; break;
        case 14: property = KRpropertyStone; break;
        case 16: property = KRpropertyLumina; break;
        case 17: property = KRpropertyPeanut; break;
        default: break;
    }
    return mpEngine->StateGetProperty(property);
}

bool KRGame::IsReloadable(uint16_t picture) {
    return picture == 1 || picture == 2 || picture == 5 || picture == 9 || picture == 11 || picture == 15;
}

// The ranges include both ends: for bit 2, panel 13 gives false and panel 7 true. A mask that is
// not one character gives false for any panel.
bool KRGame::PannelIsNotFrom(uint16_t bit, uint16_t pannel) {
    static constexpr uint16_t kRanges[6][2] = {{7, 11}, {12, 17}, {18, 22}, {23, 27}, {28, 33}, {34, 38}};
    const int index = CharacterIndexOf(bit);
    if (index < 0) return false;
    return pannel < kRanges[index][0] || pannel > kRanges[index][1];
}

void KRGame::SuspendActionShortcut() {
    for (auto* button : ActionButtons()) button->muwShortcutKey = 0;
}

// The keys are read afresh from the translator for commands 6 to 10, so SuspendActionShortcut need
// not save what it overwrites.
void KRGame::RestoreActionShortcut(const KRGameInputTranslator& translator) {
    auto buttons = ActionButtons();
    for (uint16_t i = 0; i < 5; ++i) buttons[i]->muwShortcutKey = translator.GetKeyValue(kCommandAction1 + i);
}
