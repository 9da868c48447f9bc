// The civilian's brain. A civilian does not fight: it stands at its post or
// walks its patrol path, chats with neighbours, glances at what it
// notices, runs to a villain (its big brother) or into a house to report a
// suspect, hides, panics and flees. Its reactions are made of the
// framework's actions and the NPC's view operations.
#pragma once

#include <cstdint>

#include "game/npc/KRArtificialIntelligence.h"

class KRElementActorNPC;
class KRWaypoint;

class KRArtificialBonhomie : public virtual KRArtificialIntelligence {
public:
    KRArtificialBonhomie();
    ~KRArtificialBonhomie() override = default;

    void ReturnToDutyStandardProcedure() override;
    // Leaving the prisoner state tells a menacing menacer (kind 18).
    void SetState(KRaIState state, KRsubstate substate) override;
    // Speech id (u32), reaction byte (0-3 give 0, 1, 3, 4), blood alcohol:
    // 6, or -1 after the reader reported a short record.
    int LoadAttributesFromFile(QLRecordReader& reader) override;
    void InitOneAI() override;
    void The16thFrame(uint8_t phase) override;
    // Sociable, the chat partner, may go away, a marker; false after a
    // report.
    bool SerializeExactlyThisAI(QLFile& file) override;
    uint16_t GetSpeechID() override { return static_cast<uint16_t>(mulSpeechID); }
    // True when the stimulus was held back, the AI is off, or after the
    // reactions that end a think early.
    bool Think(KRStimulus& stimulus) override;
    void DontGoAway(bool stay) override { mbMayGoAway = stay ? 0 : 1; }

    void HideInAHouse();
    void RunToYourBigBrother(KRElement* element, KRquestion question);
    void EventSeesObjectStandardProcedure(KRElementObject* object);
    void EventViewStandardProcedure(KRElement* element);
    void EventIdentifyStandardProcedure(KRElement* element);
    void EventHearStandardProcedure(const KRnoise& noise);
    void EventSeesBigBrotherStandardProcedure(KRElementActorNPC* npc);
    void EventSeesBodyStandardProcedure(KRElementActorNPC* npc);

    // The command list a waypoint's block chooses for the path's running
    // direction: its first command byte and length. False when the block
    // names none, or when a count, offset or length runs past the block.
    bool ChooseWaypointCommands(const KRWaypoint& waypoint, const uint8_t*& commands, int16_t& length);

    uint8_t mbSociable = 1;
    KRElementActorNPC* mpChatPartner = nullptr;  // not owned
    uint8_t mbMayGoAway = 1;
    uint32_t mulSpeechID = 0;
    // The cone type the NPC keeps on duty; not saved.
    int32_t mslDutyViewCone = 0;
    // Whether the last flee step was started by an arrival.
    uint8_t mbLastFleeStepReached = 0;

private:
    void ThinkAsleep(KRStimulus& stimulus, bool& early);
    void ThinkOnDuty(KRStimulus& stimulus);
    bool ThinkShared(KRStimulus& stimulus);
    void ThinkSeeking(KRStimulus& stimulus);
    void ThinkAlerted(KRStimulus& stimulus);
    void ThinkLookingForHelp(KRStimulus& stimulus);
    void ThinkPanicking(KRStimulus& stimulus, bool& early);
    void ThinkPrisoner(KRStimulus& stimulus);
    void PatrolStep(uint32_t kind);
    void ChatStep();
    void FleeStep(bool reached);
    // Sends the big brother a hint about `where` (kind 44).
    void HintBigBrother(const KRposition& where);
    // Calms the alert when no character is detected any more.
    void CalmDown();
    // The quick sequence of getting up (command 65, animation 185).
    void GetUp();
    KRElementActorNPC& Npc() const { return *mpOwner; }
    // r(n): the engine's generator modulo n.
    static uint32_t R(uint32_t n);
    static KRposition PositionOf(const KRElement* element);
    static QLGeoPoint2D PointOf(const KRposition& position) { return QLGeoPoint2D(position.mfX, position.mfY); }
};
