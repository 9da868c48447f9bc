// The small icons the game puts over and around elements for a few
// moments: impacts, stars over a stunned person, the icon of an order just
// given, rising numbers, puffs behind carts, horses and moving sprites, and
// the lock mark on the actor the view follows. Markers are added by their
// causes, aged once per tick, drawn interleaved with the elements in
// drawing order and saved with the game. One per level run, held by the
// level engine; the spatial model adds impacts through KRTitbitsInterface.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "engine/QLList.h"
#include "game/spatial/KRTitbitsInterface.h"
#include "game/spatial/KRtitbitKind.h"
#include "geometry/QLGeoVector3D.h"

class KRElement;
class KRElementActor;
class KRElementActorPC;
class KRFrameHolder;
class KRSprite;
class QLDrawManager;
class QLFile;
class QLFont;
class QLFontRenderer;
class QLGeoBoundingBox2D;
class QLGeoPoint3D;
class QLResourceManager;
struct KRspriteRenderingInfo;

// One marker.
struct KRtitbitInfo {
    uint32_t mulKind = KRtitbitImpact;
    uint16_t muwValue = 0;  // impact frame, ticks of stars left, order icon, number shown
    uint16_t muwRow = 0;    // the row stars were last shown in
    uint16_t muwFrame = 0;  // animation frame; a number's age
    uint16_t muwWait = 0;
    KRElement* mpElement = nullptr;
    KRElementActorPC* mpCharacter = nullptr;
    uint16_t muwLevel = 0;
    QLGeoVector3D mPoint3D{0.0f, 0.0f, 0.0f};  // a number on an element: screen offset and rise per tick
    float mfDepth = 0.0f;
    float mfOrder = 0.0f;
};

class KRTitbits : public KRTitbitsInterface {
public:
    static constexpr int kRows = 11;
    static constexpr unsigned kCollections[kRows] = {97, 106, 105, 104, 103, 102, 109, 219, 220, 222, 260};
    static constexpr const char* kTooltipFont = "Data\\Interface\\Fonts\\tooltips.fnt";
    static constexpr uint16_t kImpactSound = 1476;
    static constexpr uint16_t kImpactFrames = 6;
    static constexpr uint16_t kNumberTicks = 25;
    static constexpr uint16_t kTwinValue = 39;
    static constexpr uint16_t kMarker = 0x7777;
    // Save versions: order, depth and level from 274; depth and level from 263.
    static constexpr int32_t kVersionWithOrder = 274;
    static constexpr int32_t kVersionWithDepth = 263;

    // The running manager; null while there is none.
    static KRTitbits* mpTitbitsManager;

    KRTitbits();
    ~KRTitbits() override;
    KRTitbits(const KRTitbits&) = delete;
    KRTitbits& operator=(const KRTitbits&) = delete;

    // The eleven icon rows, the two surfaces of the largest icon and the
    // tooltip font "Data\Interface\Fonts\tooltips.fnt". 0.
    int LoadFromResource(QLResourceManager* resources);
    // Adds a marker (a twin one just after it): true, or false for a number
    // 0. Puffs (kinds 4 to 6) are left out, with true, while the profile's
    // display flag is off. A new order icon, stars or lock replaces the
    // character's order icons; stars replace the element's markers.
    bool AddTitbit(const QLGeoPoint3D& point, uint16_t level, KRtitbitKind kind, KRElement* element,
                   uint16_t value, KRElementActorPC* character, bool twin, int order) override;
    // Each removes the markers named; true when any was.
    bool RemoveQuickActionTitbitsFor(KRElementActorPC* character);
    bool RemoveUnconsciousStarsIf(KRElementActor* actor);
    bool RemoveLock();
    // The markers on these elements, made in play, which a read deletes.
    bool ForgetElements(const std::unordered_set<const KRElement*>& gone);
    // Ages every marker by one tick and drops the finished ones.
    void Update();
    // Starts a drawing pass: the markers on elements take their places,
    // then all are sorted by order, then depth.
    void PrepareRefresh();
    // Draws the markers of the pass up to the first whose order or depth
    // is above the bounds. 1.
    int Refresh(unsigned target, float zoom, const QLGeoBoundingBox2D& view, float maxDepth, int maxOrder);
    // Draws one marker; false when its element or character keeps it from
    // being drawn.
    bool Refresh(unsigned target, float zoom, const QLGeoBoundingBox2D& view, uint16_t index);
    // The saved section by the stream's version. False after a failed
    // transfer, a count beyond the bytes left or a wrong end marker; the
    // markers are then left as they were.
    bool Serialize(QLFile& file);

    uint16_t muwNextToDraw = 0;
    KRSprite* mpSprite;  // owned; rows 0 to 10 hold the icons
    uint32_t mulSurface = 0;
    uint32_t mulOverlaySurface = 0;
    uint16_t muwFrameCountRow7 = 0;
    uint16_t muwFrameCountRow8 = 0;
    uint16_t muwFrameCountRow9 = 0;
    uint16_t muwFrameCountRow10 = 0;
    QLList<KRtitbitInfo> mlistTitbits;
    QLDrawManager* mpDrawManager;
    KRFrameHolder* mpFrameHolder;
    QLFont* mpTooltipFont = nullptr;              // owned; made with the icons
    QLFontRenderer* mpTooltipRenderer = nullptr;  // owned
    uint16_t muwShadowColour = 0x03FF;

private:
    // Removes the markers that `remove` selects; true when any was.
    template <class Select>
    bool RemoveIf(Select remove);
    // Frames in a row of the icons; 0 for a row that is missing.
    uint16_t FramesOf(uint16_t row) const;
    // A marker on an element takes its depth and order from it.
    static void PlaceOnElement(KRtitbitInfo& marker);
    bool DrawNumber(const KRtitbitInfo& marker, float zoom, const QLGeoBoundingBox2D& view);
    // One marker's drawing state.
    struct MarkerPass;
    // Row, frame, placing and masks by the marker's kind and case; false
    // when its element or character keeps it from being drawn.
    bool ChooseLook(MarkerPass& pass) const;
    bool ChooseStars(MarkerPass& pass) const;
    static bool ChooseQuickAction(MarkerPass& pass);
    static bool ChoosePuffByMap(MarkerPass& pass);
    static bool ChooseLock(MarkerPass& pass);
    // Sets the icon sprite's row, frame, hot spot and position.
    void PlaceIcon(const MarkerPass& pass);
    // Draws the unpacked icon onto the target as its kind asks.
    void BlitIcon(KRtitbitInfo& marker, const KRspriteRenderingInfo& info, unsigned target,
                  const QLGeoBoundingBox2D& source, const QLGeoBoundingBox2D& destination);
    void BlitStars(KRtitbitInfo& marker, unsigned target, const QLGeoBoundingBox2D& source,
                   const QLGeoBoundingBox2D& destination);
    void BlitQuickAction(const KRtitbitInfo& marker, const KRspriteRenderingInfo& info, unsigned target,
                         const QLGeoBoundingBox2D& source, const QLGeoBoundingBox2D& destination);
    void BlitLock(KRtitbitInfo& marker, unsigned target, const QLGeoBoundingBox2D& source,
                  const QLGeoBoundingBox2D& destination);
};
