// Every function defined in src/game/ is called from somewhere in src/,
// unless the list below names it with the reason the game never calls it.
// A listed function that src/ now calls, or that no longer exists, fails
// too, so that the list stays true.
//
// The scanner reads the sources as tokens (comments, literals and
// preprocessor lines dropped) and follows the braces: a brace after a
// function's declarator opens its body, a brace after "namespace" a
// namespace, after "class", "struct" or "union" a class; any other brace
// an initializer. Every name inside a body or an initializer, or in a
// declaration but for the name it declares, is a use. Its limits, none of
// which this code trips:
// - it matches by name: a function is called when any function of its name
//   is called, unless the call names its class ("KRFoo::Bar(" marks only
//   KRFoo's Bar); overloads share one entry; a virtual counts as called
//   when any function of its name is;
// - a use is any mention, a pointer taken or a name in a table too;
// - it does not follow calls from main: a function called only by an
//   uncalled one counts as called, and a call only from a test does not;
// - macros are not expanded (the game layer defines none), and a
//   function defined by a template specialisation is not seen.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Uncalled {
    const char* why;
    std::vector<const char*> names;  // "Class::Function", or a free function's name
};

// The functions of src/game/ that the game never calls, by reason. A
// "caller built by" line names a caller another change is building.
const Uncalled kUncalled[] = {
    {"the strip-only redraw of a scrolled view, which nothing in the program calls by design",
     {"KREngine::DrawScrolling"}},
    {"a developer view, console page or its switch, which nothing in the program calls by design",
     {"KRConsole::DisplayConfig", "KRConsole::DisplayHelp", "KRDrawManager::DisplayGauge",
      "KREngine::CreateDetectionLine", "KREngine::DisplayAllObstacles", "KREngine::DisplayDetectionLines",
      "KREngine::DisplayDetectionPoints", "KREngine::DisplayHitProbabilities",
      "KREngine::SwitchSoundSourcesDisplay", "KRMinimap::DisplayPath", "KRSector::DisplayAntialiased"}},
    {"a spare query, setter or loader of its class, which nothing in the program calls by design",
     {"KRArmsTrader::AdjustRangesForNightLevels", "KRArtificialMalignity::IsStandingAtGattling",
      "KRBeacon::GetObstacle", "KRBeacon::GetPositionScreen", "KRBeacon::GetPriorityOrder",
      "KRCampaign::GetCurrentKey", "KRCampaign::GetCurrentSection", "KRCampaign::GetCurrentValue",
      "KRCampaign::erase_front", "KRDrawManager::CheckPointForDrawing", "KRDrawManager::GetPackedColor",
      "KRDynamicSaveGame::MustReflectFromFile", "KRElementActor::IsSeeking",
      "KRElementActorNPC::GetOverallAlertColor", "KRElementMobile::Unhook",
      "KRElementTarget::ConvertPCIntoPlayableCode", "KRElementTarget::LightAlert", "KREngine::CalculateRandomPoint",
      "KREngine::PatchRequiringRefresh", "KREngine::SetPointView", "KRFastFindGrid::FindMotionSector",
      "KRFastFindGrid::GetMasksAppliedToBoxCenter", "KRFastFindGrid::IsIntersectingSectorBoundary",
      "KRFastFindGrid::IsReachableRegisterImpact", "KRFrameHolder::AddRowFromStream",
      "KRFrameHolder::GetPackedData", "KRFrameHolder::LoadPagedFrame", "KRFrameHolder::SetNonPageable",
      "KRFrameMemoryManager::GetMemoryAllocatedReal", "KRFrameMemoryManager::Optimize", "KRFrameWnd::FindWidget",
      "KRFrameWnd::FocusGroupable", "KRFrameWnd::HasFocusableWidget", "KRFrameWnd::HasGroupableWidget",
      "KRFrameWnd::HasWidget", "KRHorseParking::GetGoodParkingDirection", "KRMask::IsAppliedToBox",
      "KRMenu::AdjustToResolution", "KRPathFinder::CheckSequenceElementPresent", "KRPathFinder::EstimateDistance",
      "KRPathFinder::ExecuteCommand", "KRPathFinder::InitializeState", "KRPathFinder::SetNumberOfAttempts",
      "KRPathFinder::SetObstacles", "KRPositionInterface::ComputeIncrement",
      "KRPositionInterface::ComputeIncrementMap", "KRPositionInterface::GetAverageSpeedMap",
      "KRPositionInterface::InitializeAverageSpeedMap", "KRPositionInterface::UpdateAverageSpeedMap",
      "KRSaveGameManager::GetAllSaveGames", "KRSaveGameManager::GetCustomSaveGame", "KRScript::ActorExists",
      "KRSectorLift::GetActionEntryHigh1", "KRSectorLift::GetActionEntryLow1", "KRSectorLift::GetActionExitHigh1",
      "KRSectorLift::GetActionExitLow1", "KRSectorRailroad::CheckInside", "QLFramePannelFX::SelectPannelStraight"}},
    {"the launcher's own command-line words, which start-up does not read (the boot and the shell read the "
     "command line)",
     {"EvaluateArg", "ParseCommandLine"}},
    {"the credit scrolling, which nothing in the game uses",
     {"KRCampaign::DoCreditsScrolling", "KRCampaign::InitializeCreditScrolling", "KRCampaign::PlayCreditsScroll",
      "KRCampaign::TerminateCreditScrolling"}},
    {"an empty hook nothing calls",
     {"KRElement::ComputeDirection", "KRElement::IsEngineLocked", "KRElementActor::BypassHorses",
      "KRElementActor::CheckTransitionFlags", "KRElementActorHuman::RideHorse",
      "KRElementActorNPC::ShowDetectionPolygonOutline", "KRArtificialMalignity::GetHidingPlace",
      "KRArtificialMalignity::EventHelpStandardProcedure"}},
    {"an NPC trait slot: the brains read their own trait fields and us-list",
     {"KRElementActorNPC::GetAggressiveness", "KRElementActorNPC::GetAlcoholResistance",
      "KRElementActorNPC::GetCourage", "KRElementActorNPC::GetFitness", "KRElementActorNPC::GetLaziness",
      "KRElementActorNPC::GetSenseOfDuty", "KRElementActorNPC::GetSexualIndifference",
      "KRElementActorNPC::GetUsList", "KRElementActorNPCVillain::GetAggressiveness",
      "KRElementActorNPCVillain::GetCourage", "KRElementActorNPCVillain::GetFitness",
      "KRElementActorNPCVillain::GetLaziness", "KRElementActorNPCVillain::GetUsList"}},
    {"its steps are done inline by its users (the save blocks' typed list reader, the sequence manager's "
     "record, the projectile's bounded record reader, the marker pass below the actors, the music loop's pool "
     "by mode, the sprite loader's profile reader, the watch's noise below the NPCs, the animal's Think with "
     "its countdown, the battle decisions' one pass over who is under attack)",
     {"KRArtificialIntelligence::SerializeListOfPointersToActors",
      "KRArtificialIntelligence::SerializeListOfPointersToElements",
      "KRArtificialIntelligence::SerializeListOfPointersToObjects", "KROrder::SerializeStaticStuff",
      "KRSequence::SerializeStaticStuff", "KRSequenceElement::SerializeStaticStuff",
      "KRFastFindGrid::SerializeProjectionAreaPointer", "KRTitbits::RemoveUnconsciousStarsIf",
      "KRSoundCache::GetAlertMusic", "KRSoundCache::GetFightMusic", "KRSoundCache::GetQuietMusic",
      "KRSprite::FindProfile", "KRElementActorNPC::SetNoiseVolume", "KRElementActorAnimal::AllClearStandardProcedure",
      "KRElementActorAnimal::DynamiteStandardProcedure", "KRElementActorAnimal::TNTStandardProcedure",
      "KRElementActor::IsUnderAttack"}},
    {"an operation of its class's interface that no game path calls",
     {"KRArtificialIntelligence::GetStandUpPosition", "KRArtificialIntelligence::RetrogradeAmnesia",
      "KRArtificialMalignity::ConfiscateGattling", "KRChange::AddLinkedElement", "KRChange::SetAsRectangle",
      "KRChange::SetAsSoundStop", "KRElementActor::ShouldNotAccumulate",
      "KRElementActorHuman::CalculateRandomColtDamage", "KRElementActorHuman::ComputeBeltPointLevel25",
      "KRElementActorHuman::ComputeEyesPointLevel25", "KRElementActorHuman::ComputeFeetPointLevel25",
      "KRElementActorHuman::ComputeFirearmPointLevel25", "KRElementActorHuman::ComputeHandPointLevel25",
      "KRElementActorHuman::ComputeStarsPointLevel25", "KRElementActorHuman::StopGattlingUse",
      "KRElementActorHuman::StopRidingHorse", "KRElementActorNPC::IsMoreAlertedThan",
      "KRElementActorPC::DefaultActionFocus", "KRElementActorPC::GetFrameToWaitForSkirmish",
      "KRElementActorPC::WillShootLiveTarget", "KREngine::ForgetDisplay", "KREngine::SetShadowPolygonPattern",
      "KREngine::StateIsBeaconEmpty", "KREngine::StateIsClimbing", "KREngine::StateIsElementFocusable",
      "KREngine::StateIsFocusableMonkey", "KREngine::StateIsNPCFocusableMirror", "KREngine::StateRestituteActions",
      "KREngine::StateSetProperty", "KRFastFindGrid::GetPlane", "KRFastFindGrid::GetSectorLines",
      "KRFirearm::InitDamages", "KRFrameHolder::ConvertToFifteen", "KRFrameHolder::RefreshCache",
      "KRGame::PannelIsNotFrom", "KRKeyConfig::GetKeyIndex", "KRMenu::GetEditProfile", "KRMenu::HSV_To_RGB",
      "KRMenu::RGB_To_HSV", "KRPlayerProfile::SaveKeyProfileAsDefaultSetOne",
      "KRPlayerProfile::SaveKeyProfileAsDefaultSetTwo", "KRPositionInterface::ComputePosition3D",
      "KRSeekPoint::AddInterest", "KRSeekPoint::SetInterest", "KRSequence::HasOwner", "KRSequence::SetAsDeleted",
      "KRSequenceElement::As3DEvent", "KRSequenceElement::MaybeCancelPathRequest",
      "KRSequenceManager::TerminateSequence", "KRSoundGeometry::GetPanningForPoint",
      "KRSoundGeometry::GetVolumeForAltitude", "KRSprite::GetActionDone", "KRSprite::GetSoundID",
      "KRSprite::GetTimeForAnim", "KRSprite::GetWaitTime"}},
    {"the played tests' lockstep, which the game never turns on", {"KRPathFinder::SetLockstep"}},
    {"the fuzz targets' path finder without a worker, which the game never turns on", {"KRPathFinder::SetWorkerless"}},
    {"a query or loader of our own that the tests use to arrange or read a state",
     {"KRArmsTrader::GetNumberOfFirearms", "KRDialogue::IsPlaying", "KRElementActorPC::IsEquipped",
      "KREngine::GetDoorListeningCounter", "KRFrameWnd::GetFocusedFocusable", "KRGridHunks::ReadHunks",
      "KRManagerFactory::IsRegistered", "KRManagerFactory::UnregisterAll", "KRMaskArena::BlockCount",
      "KRMaskArena::Owns", "KRPathFinder::GetRequests", "KRPsychoanalyst::GetNumberOfProfiles",
      "KRSaveGameManager::GetQuickSaveGame", "KRShadowPolygon::Blend"}},
};

struct Token {
    std::string text;
    int line;
};

bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentifier(const std::string& t) { return !t.empty() && IsIdentifierStart(t[0]); }

// The tokens of a source: identifiers, numbers, "::", "->" and single
// punctuation; comments, string and character literals and preprocessor
// lines left out.
std::vector<Token> Tokenize(const std::string& text) {
    std::vector<Token> tokens;
    int line = 1;
    bool lineStart = true;  // only blanks since the line began
    size_t i = 0;
    const size_t n = text.size();
    auto skipLine = [&] {
        while (i < n && text[i] != '\n') {
            if (text[i] == '\\' && i + 1 < n && text[i + 1] == '\n') {
                ++line;
                i += 2;
                continue;
            }
            ++i;
        }
    };
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#' && lineStart) {
            skipLine();
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            skipLine();
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            i += 2;
            while (i + 1 < n && !(text[i] == '*' && text[i + 1] == '/')) {
                if (text[i] == '\n') ++line;
                ++i;
            }
            i += 2;
            continue;
        }
        if (IsIdentifierStart(c)) {
            size_t j = i;
            while (j < n && IsIdentifierChar(text[j])) ++j;
            std::string word = text.substr(i, j - i);
            // A raw string: R"delimiter( ... )delimiter".
            if (j < n && text[j] == '"' && !word.empty() && word.back() == 'R') {
                const size_t open = text.find('(', j);
                const std::string close = ")" + text.substr(j + 1, open - j - 1) + "\"";
                const size_t end = text.find(close, open);
                for (size_t k = j; k < end && k < n; ++k)
                    if (text[k] == '\n') ++line;
                i = end == std::string::npos ? n : end + close.size();
                continue;
            }
            // A prefixed literal (L"", u8'x'): the prefix is no name.
            if (j < n && (text[j] == '"' || text[j] == '\'') &&
                (word == "L" || word == "u" || word == "U" || word == "u8")) {
                i = j;
                continue;
            }
            tokens.push_back({std::move(word), line});
            i = j;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            size_t j = i;
            // Digits, suffixes, exponents and digit separators.
            while (j < n && (IsIdentifierChar(text[j]) || text[j] == '.' || text[j] == '\'' ||
                             ((text[j] == '+' || text[j] == '-') && (text[j - 1] == 'e' || text[j - 1] == 'E' ||
                                                                    text[j - 1] == 'p' || text[j - 1] == 'P'))))
                ++j;
            tokens.push_back({"0", line});
            i = j;
            continue;
        }
        if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < n && text[j] != c) {
                if (text[j] == '\\') ++j;
                else if (text[j] == '\n') ++line;
                ++j;
            }
            tokens.push_back({"0", line});
            i = j + 1;
            continue;
        }
        if (c == ':' && i + 1 < n && text[i + 1] == ':') {
            tokens.push_back({"::", line});
            i += 2;
            continue;
        }
        if (c == '-' && i + 1 < n && text[i + 1] == '>') {
            tokens.push_back({"->", line});
            i += 2;
            continue;
        }
        tokens.push_back({std::string(1, c), line});
        ++i;
    }
    return tokens;
}

// Words that a parenthesis may follow without the word naming a function.
bool IsKeyword(const std::string& t) {
    static const std::set<std::string> words = {
        "if", "for", "while", "switch", "return", "sizeof", "alignof", "alignas", "decltype", "static_assert",
        "noexcept", "requires", "throw", "catch", "void", "new", "delete", "case", "typeid", "explicit",
        "__attribute__", "do", "else", "co_return", "co_await", "co_yield", "const", "constexpr", "consteval",
        "static", "inline", "virtual", "override", "final", "auto", "typename", "template", "using",
        "int", "char", "bool", "float", "double", "long", "short", "unsigned", "signed"};
    return words.count(t) != 0;
}

struct Definition {
    std::string file;
    int line;
};

// What the scan of src/ found.
struct Scan {
    std::map<std::string, Definition> definitions;  // of src/game/, by "Class::Name"
    std::set<std::string> bareUses;                 // names mentioned unqualified
    std::set<std::string> qualifiedUses;            // "Class::Name" as written
    std::set<std::string> virtuals;                 // names declared virtual or override anywhere
};

class Scanner {
public:
    // The first pass over every file registers the definitions (of the
    // game's files only, `defines`); the second, with them known, the uses.
    Scanner(Scan& scan, std::string file, bool defines, bool uses)
        : mScan(scan), mFile(std::move(file)), mDefines(defines), mUses(uses) {}

    void Run(const std::vector<Token>& tokens) {
        mTokens = &tokens;
        for (size_t i = 0; i < tokens.size(); ++i) Step(i);
    }

private:
    enum Kind { kNamespace, kClass, kBody, kInitializer };
    struct Scope {
        Kind kind;
        std::string className;   // kClass: its name
        std::string definition;  // kBody of a registered function: its bare name
        std::string owner;       // the class whose member this code is, if any
        size_t statementStart;   // the enclosing statement, resumed when an initializer closes
    };

    const std::string& Text(size_t i) const { return (*mTokens)[i].text; }

    bool InCode() const {
        for (auto it = mScopes.rbegin(); it != mScopes.rend(); ++it) {
            if (it->kind == kBody || it->kind == kInitializer) return true;
            return false;
        }
        return false;
    }
    std::string EnclosingBodyName() const {
        for (auto it = mScopes.rbegin(); it != mScopes.rend(); ++it)
            if (it->kind == kBody) return it->definition;
        return {};
    }
    std::string EnclosingClass() const {
        if (!mScopes.empty() && mScopes.back().kind == kClass) return mScopes.back().className;
        return {};
    }
    // The class in whose scope names are looked up first.
    std::string Owner() const {
        if (mScopes.empty()) return {};
        if (mScopes.back().kind == kClass) return mScopes.back().className;
        return mScopes.back().owner;
    }

    // A mention of a name at token i: qualified when "X::" precedes it;
    // written plain inside a class's member, the class's own function of
    // that name when it has one (as C++ looks it up); after "." or "->",
    // any function of that name.
    void Use(size_t i) {
        const std::string& name = Text(i);
        if (!mUses || !IsIdentifier(name) || IsKeyword(name)) return;
        if (i >= 2 && Text(i - 1) == "::" && IsIdentifier(Text(i - 2))) {
            mScan.qualifiedUses.insert(Text(i - 2) + "::" + name);
            return;
        }
        const bool member = i >= 1 && (Text(i - 1) == "." || Text(i - 1) == "->");
        if (!member) {
            if (name == EnclosingBodyName()) return;  // a function calling itself
            const std::string owner = Owner();
            if (!owner.empty() && mScan.definitions.count(owner + "::" + name) != 0 &&
                mScan.virtuals.count(name) == 0) {
                mScan.qualifiedUses.insert(owner + "::" + name);
                return;
            }
        }
        mScan.bareUses.insert(name);
    }

    // The declarator of the statement begun at mStatement, up to token
    // `end`: the index of the name before the first parenthesis at depth 0
    // that follows a name, or npos; npos too when an "=" comes first.
    size_t Declarator(size_t end, size_t* open = nullptr) const {
        int depth = 0;
        const size_t begin = StatementBegin(end);
        for (size_t i = begin; i < end; ++i) {
            const std::string& t = Text(i);
            if (t == "(" || t == "[") {
                if (depth == 0 && t == "(" && i > begin) {
                    size_t name = i - 1;
                    // A template's arguments before the parenthesis.
                    if (Text(name) == ">") {
                        int angles = 0;
                        while (name > begin) {
                            if (Text(name) == ">") ++angles;
                            if (Text(name) == "<" && --angles == 0) break;
                            --name;
                        }
                        if (name > begin) --name;
                    }
                    if (IsIdentifier(Text(name)) && !IsKeyword(Text(name))) {
                        if (open) *open = i;
                        return name;
                    }
                }
                ++depth;
            } else if (t == ")" || t == "]") {
                --depth;
            } else if (depth == 0 && t == "=") {
                return std::string::npos;
            } else if (depth == 0 && t == "operator") {
                if (open) *open = i;
                return i;  // an operator: a declarator that registers nothing
            }
        }
        return std::string::npos;
    }

    // The statement's first token past a leading "template <...>".
    size_t StatementBegin(size_t end) const {
        size_t first = mStatement;
        if (first < end && Text(first) == "template") {
            int angles = 0;
            for (size_t k = first + 1; k < end; ++k) {
                if (Text(k) == "<") ++angles;
                if (Text(k) == ">" && --angles == 0) {
                    first = k + 1;
                    break;
                }
            }
        }
        return first;
    }

    // The kind of scope that the brace at token i opens.
    Kind BraceKind(size_t i, size_t& declarator) {
        declarator = std::string::npos;
        const size_t first = StatementBegin(i);
        if (first < i && (Text(first) == "namespace" || (Text(first) == "extern" && Text(i - 1) == "0")))
            return kNamespace;
        if (first < i && Text(first) == "enum") return kInitializer;
        size_t open = 0;
        const size_t name = Declarator(i, &open);
        if (first < i && (Text(first) == "class" || Text(first) == "struct" || Text(first) == "union") &&
            name == std::string::npos)
            return kClass;
        if (name == std::string::npos) return kInitializer;
        // After the declarator's parameters: the body, unless the brace
        // initializes a member in a constructor's list.
        int depth = 0;
        size_t close = open;
        for (; close < i; ++close) {
            if (Text(close) == "(") ++depth;
            if (Text(close) == ")" && --depth == 0) break;
        }
        if (close >= i) return kInitializer;  // a brace inside the parameters
        bool initList = false;
        depth = 0;
        for (size_t k = close + 1; k < i; ++k) {
            if (Text(k) == "(" || Text(k) == "{") ++depth;
            if (Text(k) == ")" || Text(k) == "}") --depth;
            if (depth == 0 && Text(k) == ":") initList = true;
        }
        if (initList && (IsIdentifier(Text(i - 1)) || Text(i - 1) == ">")) return kInitializer;
        declarator = name;
        return kBody;
    }

    std::string ClassName(size_t i) const {
        for (size_t k = mStatement; k < i; ++k) {
            const std::string& t = Text(k);
            if (t != "class" && t != "struct" && t != "union") continue;
            std::string name;
            for (size_t j = k + 1; j < i; ++j) {
                if (Text(j) == "alignas" || Text(j) == "[") continue;
                if (!IsIdentifier(Text(j))) break;
                name = Text(j);
                if (j + 1 < i && Text(j + 1) == "::") {
                    ++j;
                    continue;
                }
                break;
            }
            return name;
        }
        return {};
    }

    // Notes a declarator's name as virtual when its statement says so.
    void NoteVirtual(size_t declarator, size_t end) {
        if (mUses || declarator == std::string::npos) return;  // the first pass, every file
        for (size_t k = mStatement; k < end; ++k)
            if (Text(k) == "virtual" || Text(k) == "override" || Text(k) == "final") {
                mScan.virtuals.insert(Text(declarator));
                return;
            }
    }

    // A statement at namespace or class scope ends (before token `end`):
    // every name in it but the one it declares is a use.
    void EndStatement(size_t end) {
        const size_t declared = Declarator(end);
        NoteVirtual(declared, end);
        for (size_t k = mStatement; k < end; ++k)
            if (k != declared) Use(k);
        mStatement = end + 1;
    }

    // The class a function declared at token `name` belongs to.
    std::string OwnerOf(size_t name) const {
        if (name >= 2 && Text(name - 1) == "::" && IsIdentifier(Text(name - 2))) return Text(name - 2);
        return EnclosingClass();
    }

    void Register(size_t name) {
        if (!mDefines || Text(name) == "operator") return;
        if (name > 0 && Text(name - 1) == "~") return;
        const std::string owner = OwnerOf(name);
        if (owner == Text(name)) return;  // a constructor
        const std::string key = owner.empty() ? Text(name) : owner + "::" + Text(name);
        mScan.definitions.emplace(key, Definition{mFile, (*mTokens)[name].line});
    }

    void Step(size_t i) {
        const std::string& t = Text(i);
        if (InCode()) {
            if (t == "{") {
                const Scope& parent = mScopes.back();
                mScopes.push_back({parent.kind, {}, EnclosingBodyName(), parent.owner, mStatement});
            } else if (t == "}") {
                Close(i);
            } else {
                Use(i);
            }
            return;
        }
        // Namespace or class scope: statements.
        if (t == ";") {
            EndStatement(i);
        } else if (t == ":" && i == mStatement + 1 &&
                   (Text(mStatement) == "public" || Text(mStatement) == "private" || Text(mStatement) == "protected")) {
            mStatement = i + 1;
        } else if (t == "{") {
            size_t declarator = std::string::npos;
            const Kind kind = BraceKind(i, declarator);
            Scope scope{kind, {}, {}, EnclosingClass(), mStatement};
            if (kind == kClass) scope.className = ClassName(i);
            if (kind == kBody) {
                NoteVirtual(declarator, i);
                Register(declarator);
                scope.definition = Text(declarator);
                scope.owner = OwnerOf(declarator);
            }
            if (kind == kInitializer) {
                // The statement goes on after the braces; its names so far
                // are uses once it ends.
                mScopes.push_back(scope);
                return;
            }
            for (size_t k = mStatement; k < i; ++k)
                if (k != declarator) Use(k);
            mScopes.push_back(scope);
            mStatement = i + 1;
        } else if (t == "}") {
            Close(i);
        }
    }

    void Close(size_t i) {
        if (mScopes.empty()) return;
        const Scope scope = mScopes.back();
        mScopes.pop_back();
        if (InCode()) return;
        if (scope.kind == kInitializer) return;  // the statement goes on
        mStatement = i + 1;
        if (scope.kind == kBody) return;
    }

    Scan& mScan;
    std::string mFile;
    bool mDefines;
    bool mUses;
    const std::vector<Token>* mTokens = nullptr;
    std::vector<Scope> mScopes;
    size_t mStatement = 0;
};

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Scan ScanSources(const fs::path& src) {
    struct File {
        std::string relative;
        std::vector<Token> tokens;
    };
    std::vector<File> files;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        files.push_back({fs::relative(entry.path(), src).generic_string(), Tokenize(Read(entry.path()))});
    }
    Scan scan;
    for (const File& file : files)
        Scanner(scan, file.relative, file.relative.rfind("game/", 0) == 0, false).Run(file.tokens);
    for (const File& file : files) Scanner(scan, file.relative, false, true).Run(file.tokens);
    // A name qualified by something that defines no such function (a
    // namespace, a derived class naming an inherited one) counts bare.
    for (const std::string& use : scan.qualifiedUses)
        if (scan.definitions.count(use) == 0) scan.bareUses.insert(use.substr(use.rfind("::") + 2));
    return scan;
}

bool IsCalled(const Scan& scan, const std::string& key) {
    const size_t colon = key.rfind("::");
    const std::string bare = colon == std::string::npos ? key : key.substr(colon + 2);
    return scan.bareUses.count(bare) != 0 || scan.qualifiedUses.count(key) != 0;
}

}  // namespace

TEST(UncalledFunctionsTest, TheScannerTellsDefinitionsFromCalls) {
    const std::string text = R"src(
        namespace {
        int Helper(int a) { return a; }
        const int kTable[] = {1, 2};
        }
        class KRFoo : public KRBase {
        public:
            KRFoo() : mA{1}, mB(Helper(2)) {}
            ~KRFoo() override {}
            int Inline() const { return Recurse(3); }
            int Declared(int x);
            bool operator==(const KRFoo&) const = default;
            int mC = Seed();
        };
        int KRFoo::Declared(int x) { return x > 0 ? Declared(x - 1) : KRBar::Other(); }
        void KRFoo::Recurse(int n) { if (n) Recurse(n - 1); }
        void Lonely() { auto f = [](int v) { return v; }; "Lonely()"; }
        template <class T> T Pick(T a) { return a; }
        struct KRGrid { static bool ReadAll() { return true; } };
        class KREngine { bool ReadAll(); bool Load() { return ReadAll(); } };
        bool KREngine::ReadAll() { return mGrid->Peek(); }
    )src";
    Scan scan;
    const std::vector<Token> tokens = Tokenize(text);
    Scanner(scan, "x.cpp", true, false).Run(tokens);
    Scanner(scan, "x.cpp", false, true).Run(tokens);
    std::set<std::string> defined;
    for (const auto& [key, where] : scan.definitions) defined.insert(key);
    EXPECT_EQ(defined, (std::set<std::string>{"Helper", "KRFoo::Inline", "KRFoo::Declared", "KRFoo::Recurse",
                                              "Lonely", "Pick", "KRGrid::ReadAll", "KREngine::ReadAll",
                                              "KREngine::Load"}));
    EXPECT_TRUE(IsCalled(scan, "Helper"));
    EXPECT_TRUE(IsCalled(scan, "KRFoo::Recurse"));   // from Inline
    EXPECT_FALSE(IsCalled(scan, "KRFoo::Declared"));  // only from itself
    EXPECT_FALSE(IsCalled(scan, "KRFoo::Inline"));
    EXPECT_FALSE(IsCalled(scan, "Lonely"));  // a string is no call
    EXPECT_FALSE(IsCalled(scan, "Pick"));
    EXPECT_TRUE(IsCalled(scan, "KREngine::ReadAll"));
    EXPECT_FALSE(IsCalled(scan, "KRGrid::ReadAll"));  // the engine's member calls its own
    EXPECT_TRUE(scan.bareUses.count("Peek"));
    EXPECT_TRUE(scan.bareUses.count("Seed"));
    EXPECT_TRUE(scan.qualifiedUses.count("KRBar::Other"));
}

TEST(UncalledFunctionsTest, EveryFunctionOfTheGameIsCalledOrListedWithItsReason) {
    const fs::path src = fs::path(VARDELLO_SOURCE_DIR) / "src";
    ASSERT_TRUE(fs::is_directory(src)) << src;
    const Scan scan = ScanSources(src);
    ASSERT_GT(scan.definitions.size(), 1000u);

    std::set<std::string> listed;
    for (const Uncalled& group : kUncalled)
        for (const char* name : group.names) {
            EXPECT_TRUE(listed.insert(name).second) << name << " is listed twice";
            if (scan.definitions.count(name) == 0)
                ADD_FAILURE() << name << " is listed as uncalled but no longer defined in src/game/: drop it";
            else if (IsCalled(scan, name))
                ADD_FAILURE() << name << " is listed as uncalled (\"" << group.why
                              << "\") but src/ now calls it: drop it from the list";
        }
    std::string unlisted;
    for (const auto& [key, where] : scan.definitions)
        if (!IsCalled(scan, key) && listed.count(key) == 0)
            unlisted += "\n  " + where.file + ":" + std::to_string(where.line) + ": " + key;
    EXPECT_TRUE(unlisted.empty()) << "Functions of src/game/ that nothing in src/ calls; call them, remove them "
                                     "or list them with the reason the game never calls them:"
                                  << unlisted;
}
