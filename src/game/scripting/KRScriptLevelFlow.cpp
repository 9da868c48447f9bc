// The script services over the level's presentation and flow: dialogues,
// the console, the briefing a skip leads to, hints, objectives, the
// debriefing text, an early victory check, the selection and its outlines.
#include <cstdint>
#include <string>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "game/commands/KRGameInputTranslator.h"
#include "game/level/KREngine.h"
#include "game/menus/KRMenu.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "game/session/KRCampaign.h"
#include "script/VMNativeStack.h"
#include "script/VMNativeTable.h"

namespace {
const char* const kSource = "game/scripting/KRScriptLevelFlow";

// The trailing separator lets SetSkipData append a briefing name directly: "x" becomes
// "Data\Levels\Briefing\x".
const char* const kBriefingFolder = "Data\\Levels\\Briefing\\";

// Both ends are tested because script numbers are signed: -1 would pass a lone upper test and
// index before the table. An empty table refuses every number.
bool IsScriptString(int32_t number) { return number >= 0 && number < KRScript::marrayString.Count(); }

}  // namespace

// LevelEngine may give null, and then the call has no effect. The number is handed on as unsigned,
// so a script's -1 arrives as 4294967295.
void KRScript::StartDialog(int32_t dialogue) {
    if (KREngine* engine = LevelEngine("StartDialog")) engine->mDialogue.PreparePlayDialogue(static_cast<uint32_t>(dialogue));
}

// A bad string number or an absent engine or draw manager drops the print without a report, unlike
// SetSkipData, which reports a bad number. The engine is tested before its draw manager is read.
void KRScript::PrintConsole(int32_t string) {
    if (!IsScriptString(string) || mpEngine == nullptr || mpEngine->mpDrawManager == nullptr) return;
    // The string is text, never a format.
    mpEngine->mpDrawManager->PrintConsole(marrayString[string]);
}

void KRScript::DisplayConsole() {}

// Three tests come before the one assignment: the string number, the engine, then the name.
// Failing any of them leaves mstrSavedText as it was, so an earlier briefing survives a bad call.
void KRScript::SetSkipData(int32_t string) {
    if (!IsScriptString(string)) {
        QLError(true, kSource, __LINE__, "Skip data cannot be generated. Auf Wiedersehen !");
        return;
    }
    KREngine* engine = LevelEngine("SetSkipData");
    if (engine == nullptr) return;
    const std::string& name = marrayString[string];
    // The name comes from script data, so it is tested before it is joined to the folder and
    // stored as a path.
    if (!KRCampaign::IsDataName(name)) {
        QLError(false, kSource, __LINE__,
                "Script Error: SetSkipData: the briefing \"%s\" leaves the briefing folder; the skip data is kept.",
                name.c_str());
        return;
    }
    // The join builds a new string, so the saved path does not depend on the entry staying in
    // marrayString.
    engine->mstrSavedText = kBriefingFolder + name;
}

// Hints are passed on one higher because 0 means no hint: hint 0 becomes 1 and hint 4 becomes 5. A
// hint of -1 wraps round to 0 and so acts like HideHint.
void KRScript::DisplayHint(int32_t hint) {
    if (KREngine* engine = LevelEngine("DisplayHint")) engine->SetHint(static_cast<uint32_t>(hint) + 1);
}

// 0 is free to mean no hint because DisplayHint adds one to the script's number.
void KRScript::HideHint() {
    if (KREngine* engine = LevelEngine("HideHint")) engine->SetHint(0);
}

void KRScript::AddSentence(int32_t sentence) {
    KREngine* engine = LevelEngine("AddSentence");
    if (engine == nullptr) return;
    // The count is kept signed so that it compares with the script's signed number without turning
    // a negative one into a large one.
    const int count = engine->mDialogue.marrayMenuTexts.Count();
    // The menu shows the sentence by this index into the table.
    if (sentence < 0 || sentence >= count) {
        QLError(false, kSource, __LINE__,
                "Script Error: AddSentence of sentence %d, which the level's %d sentences lack; it is skipped.",
                static_cast<int>(sentence), count);
        return;
    }
    // The menus keep the objectives; a level run without them has none.
    if (KRMenu* menu = KRMenu::mpInstance) menu->AddSentence(static_cast<unsigned>(sentence));
}

// Works on the menu alone, so unlike AddSentence it asks for no level engine; without a menu it
// does nothing.
void KRScript::DoneSentence(int32_t sentence) {
    if (KRMenu* menu = KRMenu::mpInstance) menu->DoneSentence(static_cast<unsigned>(sentence));
}

// Only records the number in the engine; nothing is shown by this call, and a later choice
// replaces an earlier one.
void KRScript::ChooseVictoryDefeatText(int32_t text) {
    if (KREngine* engine = LevelEngine("ChooseVictoryDefeatText"))
        engine->mulVictoryDefeatText = static_cast<uint32_t>(text);
}

// Raises a request flag instead of checking here, so the check does not run inside the script's
// call. Several requests before the flag is read count as one.
void KRScript::ForceCheckVictory() {
    if (KREngine* engine = LevelEngine("ForceCheckVictory")) engine->mbVictoryCheckRequested = 1;
}

// Only the low 16 bits of the word reach the engine: 0x10003 arrives as 3. The result is true even
// without an engine, so a script cannot learn from it whether the selection took place.
bool KRScript::SelectPC(int32_t bits) {
    if (KREngine* engine = LevelEngine("SelectPC")) engine->StateSelectActor(static_cast<uint16_t>(bits));
    return true;
}

// The translator keeps the flag inverted, so 0 there means the outlines are shown. Without a
// translator the answer is true.
bool KRScript::GetOutlineDisplay() {
    const KRGameInputTranslator* translator = KRGameInputTranslator::mpInstance;
    return translator == nullptr || translator->mbOutlineOff == 0;
}

// Inverts the script's value for mbOutlineOff: true stores 0, false stores 1. Without a translator
// the setting is lost, and GetOutlineDisplay goes on answering true.
void KRScript::SetOutlineDisplay(bool shown) {
    if (KRGameInputTranslator* translator = KRGameInputTranslator::mpInstance) translator->mbOutlineOff = shown ? 0 : 1;
}

// The wrappers from here on read their arguments by position from the native stack, call the
// service and return its result as a word, or 0 where the service has none.
int32_t VMCoreCustom::IStartDialog(VMNativeStack* stack) {
    StartDialog(stack->GetInt(0));
    return 0;
}
int32_t VMCoreCustom::IPrintConsole(VMNativeStack* stack) {
    PrintConsole(stack->GetInt(0));
    return 0;
}
int32_t VMCoreCustom::IDisplayConsole(VMNativeStack*) {
    DisplayConsole();
    return 0;
}
int32_t VMCoreCustom::IDisplayHint(VMNativeStack* stack) {
    DisplayHint(stack->GetInt(0));
    return 0;
}
int32_t VMCoreCustom::IHideHint(VMNativeStack*) {
    HideHint();
    return 0;
}
int32_t VMCoreCustom::ISetSkipData(VMNativeStack* stack) {
    SetSkipData(stack->GetInt(0));
    return 0;
}
int32_t VMCoreCustom::IAddSentence(VMNativeStack* stack) {
    AddSentence(stack->GetInt(0));
    return 0;
}
int32_t VMCoreCustom::IDoneSentence(VMNativeStack* stack) {
    DoneSentence(stack->GetInt(0));
    return 0;
}
int32_t VMCoreCustom::IChooseVictoryDefeatText(VMNativeStack* stack) {
    ChooseVictoryDefeatText(stack->GetInt(0));
    return 0;
}
// The bool widens to a word, so the script receives 1.
int32_t VMCoreCustom::ISelectPC(VMNativeStack* stack) { return SelectPC(stack->GetInt(0)); }
int32_t VMCoreCustom::IGetOutlineDisplay(VMNativeStack*) { return GetOutlineDisplay(); }
int32_t VMCoreCustom::ISetOutlineDisplay(VMNativeStack* stack) {
    SetOutlineDisplay(stack->GetBool(0));
    return 0;
}
int32_t VMCoreCustom::IForceCheckVictory(VMNativeStack*) {
    ForceCheckVictory();
    return 0;
}

// Each entry binds a number to a wrapper and its name. The numbers have gaps and share no value
// with those in RegisterLocationNatives and RegisterNPCControlNatives; a new entry should keep it
// so.
void VMCoreCustom::RegisterLevelFlowNatives(VMNativeTable& table) {
    table.Register({
        {0, IStartDialog, "IStartDialog"},
        {6, IPrintConsole, "IPrintConsole"},
        {7, IDisplayConsole, "IDisplayConsole"},
        {170, IDisplayHint, "IDisplayHint"},
        {171, IHideHint, "IHideHint"},
        {173, ISetSkipData, "ISetSkipData"},
        {180, IAddSentence, "IAddSentence"},
        {181, IDoneSentence, "IDoneSentence"},
        {182, IChooseVictoryDefeatText, "IChooseVictoryDefeatText"},
        {187, ISelectPC, "ISelectPC"},
        {191, IGetOutlineDisplay, "IGetOutlineDisplay"},
        {192, ISetOutlineDisplay, "ISetOutlineDisplay"},
        {197, IForceCheckVictory, "IForceCheckVictory"},
    });
}
