// The animated picture of an element, on its position: the rows of frames
// it plays from a sprite animation file (".krf"), the tables from an
// animation number to its first row in each profile, the reading of the
// element record's sprite part and the sprite's saved section.
#pragma once

#include <cstdint>
#include <string>

#include "engine/QLArray.h"
#include "engine/QLList.h"
#include "game/spatial/KRActorInterface.h"
#include "game/sprite/KRPositionInterface.h"
#include "game/sprite/KRflightstyle.h"
#include "game/sprite/KRframeKind.h"
#include "game/sprite/KRframeProgression.h"
#include "game/sprite/KRmotionMethod.h"
#include "geometry/QLGeoBoundingBox2D.h"

class KRFastFindGrid;
class KRFrameHolder;
class KRMask;
struct KRspriteRenderingInfo;
class QLDisBox2D;
class QLDrawViewport;
class KROrderInterface;
class KRspriteScript;
struct KRposition;
class QLFile;
class QLRecordReader;

class KRSprite : public KRPositionInterface {
public:
    // Animation numbers run below this; it also means none.
    static constexpr uint32_t kNumberOfAnimations = 185;
    static constexpr uint32_t kNoAnimation = KRActorInterface::kNoAnimation;
    static constexpr uint16_t kNoRow = 0xFFFF;
    static constexpr uint16_t kVersion = 512;
    static constexpr int kHeaderSize = 30;
    static constexpr int kProfileSize = 116;
    static constexpr int kRowSize = 54;
    static constexpr int kFrameSize = 14;
    // The longest file and profile names the level records may give.
    static constexpr size_t kMaxFileName = 59;
    static constexpr size_t kMaxProfileName = 63;
    // The ground material that takes footprints.
    static constexpr uint32_t kMudMaterial = 5;

    KRSprite();
    virtual ~KRSprite();
    KRSprite(const KRSprite&) = delete;
    KRSprite& operator=(const KRSprite&) = delete;

    // The element record's sprite part at the stream's position: the file
    // part, then the position part. Bytes read, or -1 after a report
    // naming the file and the problem.
    int LoadSpriteFromFile(QLFile& file, KRframeKind kind);
    int LoadFrameInfoFromFile(QLFile& file, KRframeKind kind);
    int LoadPositionInfoFromFile(QLFile& file, KRframeKind kind);
    // The same through a reader of the level file.
    int LoadSpriteFromFile(QLRecordReader& reader, KRframeKind kind);
    int LoadFrameInfoFromFile(QLRecordReader& reader, KRframeKind kind);
    int LoadPositionInfoFromFile(QLRecordReader& reader, KRframeKind kind);
    // A stream standing at a ".krf" file's profile count is left at the
    // named profile's record: true; false when no profile has the name.
    static bool FindProfile(QLFile& file, const char* name);

    // The saved section, ending with the position's record. False after a
    // failed transfer or a wrong marker (reported).
    bool Serialize(QLFile& file);

    void SwitchAlternateProfile();
    // Copies of another sprite's main rows and table; returns 1.
    int CloneSpriteScriptFrom(const KRSprite& other);
    // Rows of frames already in the frame store (marks and icons): no
    // animation table, speed 0. Return 1.
    int InitializeScriptFromLoadedFrame(uint32_t firstID, uint16_t count, uint16_t duration, uint16_t step,
                                        QLArray<QLGeoVector2D>& offsets);
    int InitializeScriptRowFromLoadedFrame(uint16_t row, uint32_t firstID, uint16_t count, uint16_t duration,
                                           uint16_t step, QLArray<QLGeoVector2D>& offsets);

    // Row queries on the active profile; the indices are not checked.
    const QLArray<KRspriteScript*>& GetRows() const { return mbAltProfile ? marrayAltRows : marrayRows; }
    uint16_t GetNumberOfFrameForSprite(uint16_t row) const;
    uint16_t GetActionDone(uint16_t row) const;
    uint32_t GetBankIDFor(uint16_t row, uint16_t frame) const;
    QLGeoVector2D& GetOffset(uint16_t row, uint16_t frame) const;
    uint16_t GetSoundID(uint16_t row, uint16_t frame) const;
    uint16_t GetSpriteWidth(uint16_t row, uint16_t frame) const;
    uint16_t GetSpriteHeight(uint16_t row, uint16_t frame) const;
    uint16_t GetCurrentSpriteWidth() const { return GetSpriteWidth(muwRow, muwFrame); }
    uint16_t GetCurrentSpriteHeight() const { return GetSpriteHeight(muwRow, muwFrame); }
    QLGeoPoint2D& GetPoint(uint16_t row) const;
    QLGeoPoint2D& GetPoint(uint32_t animation, int16_t direction) const;
    QLGeoPoint2D GetCurrentPointMap() const;

    // Playback. Results of the Perform operations: 0 the action point was
    // reached this tick, 1 the animation (or the move) started, 2 it goes
    // on, 3 the row ended (its resident frames released), the move reached
    // its goal or the flight landed, 4 no row for the animation or the move
    // is blocked.
    static constexpr int kActionPoint = 0;
    static constexpr int kStarted = 1;
    static constexpr int kGoingOn = 2;
    static constexpr int kEnded = 3;
    static constexpr int kNoRowForIt = 4;
    int PerformAction(KROrderInterface* order, uint32_t animation, KRframeProgression progression, bool restart);
    // One tick of a move order toward its target point; `nextOrder` is the
    // order after it, or none.
    int PerformMotion(KROrderInterface* order, KROrderInterface* nextOrder, uint32_t animation,
                      KRmotionMethod method, KRframeProgression progression, bool restart);
    // Prepares a jump to the target's map point, moved by `push` (all of
    // it, three quarters, half or a quarter) as far as the ground allows
    // within the target's sector.
    void ReadyForTakeOff(uint32_t animation, const KRposition& target, const QLGeoVector2D* push,
                         const QLGeoBoundingBox2D& box, KRflightstyle style);
    int PerformFlight(KROrderInterface* order, uint32_t animation, KRframeProgression progression,
                      KRflightstyle style, bool restart);
    // One step of a progression; true when the row reports its end.
    bool IncrementFrame(KRframeProgression progression);
    // Progressions 0 and 6 with every duration scaled; others do nothing.
    bool IncrementFrameModulated(float factor, KRframeProgression progression);
    // 3 at the row's end, 0 on the first tick of the action frame, else 2.
    int PerformVirginIncrement(KRframeProgression progression);
    int PerformIncrementModulated(float factor, KRframeProgression progression);
    bool MaybeInitializeFrame(uint32_t animation, KRframeProgression progression);
    void InitializeActionDone(uint32_t animation);
    int ResetSpriteFrame(bool toLast);
    int DropFrameForCurrentRow();
    // The row of the animation for the facing direction becomes current
    // (the frame is kept); nothing when the profile has no such row.
    void SetRowOfAnimation(uint32_t animation);
    bool SynchronizeHorseFalling(KRSprite* other);
    void PushState();
    void PopState();
    // Animation replacements: `replaced` plays as `by`.
    void ReplaceAnim(uint32_t replaced, uint32_t by);
    void RestoreAnim(uint32_t replaced);
    // What an object whose record gives no animation plays: 7, else the
    // lowest the profile has; none when it has none.
    uint32_t FallbackAnimation() const;
    // The animation that plays for `animation`.
    uint32_t GetReplacement(uint32_t animation) const;
    // Just behind or before another sprite; at its own depth without one.
    void ComputeDisplayOrder(const KRSprite* other, bool behind);
    void InitializeDisplayOrder(bool lineOnly);
    // The current frame's sound on the frame's first tick, once; else 0.
    uint16_t GetCurrentSoundID();

    // Time and distance; indices are not checked.
    uint16_t GetWaitTime(uint16_t row, uint16_t frame) const;
    uint16_t GetDistance(uint16_t row, uint16_t frame) const;
    uint16_t GetDistance() const;
    float GetDistanceForAnimation(uint32_t animation) const;
    uint16_t GetTotalTimeForRow(uint16_t row) const;
    uint16_t GetTimeForAnim(uint32_t animation) const;
    float GetActionDistance(uint32_t animation) const;
    // The current row's average speed in map units per tick; 0 without rows.
    float GetCurrentAverageSpeed() const;

    // Drawing. The frame's top-left corner on the map is the sprite point
    // plus the current frame's offset; a rendered frame sits at (0, 0) of
    // its target surface.
    // Sets mboxScreen (the sprite point brought up to date first) and
    // tells whether the view meets it; the zoom is not used.
    bool IsOnScreen(const QLGeoBoundingBox2D& view, float zoom);
    void UpdateBoundingBox();
    // A frame's box relative to the sprite point.
    QLGeoBoundingBox2D GetBoundingBox(uint16_t row, uint16_t frame) const;
    // Every frame of every row of the active profile; empty without frames.
    QLGeoBoundingBox2D GetGlobalBoundingBox() const;
    // The current frame is 1 x 1.
    bool IsEmptyFrame() const;
    // Whether a map point hits an opaque pixel of the current frame, read
    // from the element's target surface (unpacked again when masks cut it).
    bool IsPixelOfSprite(const QLGeoPoint2D& point, unsigned surface);
    // The visible part of the target surface and where it goes in the view
    // at zoom 0.5, 1 or 2. False when the frame misses the view: the
    // destination is then empty and the source untouched.
    bool GenerateBlitBox(const QLGeoBoundingBox2D& view, float zoom, QLGeoBoundingBox2D& source,
                         QLGeoBoundingBox2D& destination);
    // The same for an outline surface drawn with `margin`.
    bool GenerateBlitBox(const QLGeoBoundingBox2D& view, float zoom, QLGeoBoundingBox2D& source,
                         QLGeoBoundingBox2D& destination, QLGeoVector2D& margin);
    // Renders the current frame (or the next) into the info's surface,
    // with the level's masks over it. False when the surface cannot be
    // locked or the sprite has no such frame.
    bool CreateTargetSprite(const KRspriteRenderingInfo& info);
    // The edges of the opaque runs of the frame in a locked viewport, per
    // row: a run's first column and, when it ends before the row's end,
    // its last; one-pixel gaps are bridged and one-pixel runs left out.
    void GenerateEdgeMap(QLDrawViewport& viewport, const QLGeoVector2D& size);
    // Two-pixel outlines of the runs' left and right edges into another
    // surface, clipped to it. With a run starting in column 0 or 1 the
    // outline moves `width` columns right and margin becomes (width, 0).
    void ApplyEdgeMapToCreateOutline(unsigned surface, uint16_t colour, unsigned width, QLGeoVector2D& margin,
                                     unsigned flags);
    // Only the rows of the bands whose flag is set (`bandFlags` holds one
    // per band).
    void ApplyEdgeMapToCreatePartialOutline(unsigned surface, uint16_t colour, unsigned width, QLGeoVector2D& margin,
                                            unsigned flags, uint16_t bands, const bool* bandFlags);
    // Only the entries inside `box`, or `secondBox` when asked.
    void ApplyEdgeMapToCreatePartialOutlineDirectional(unsigned surface, uint16_t colour, unsigned width,
                                                       QLGeoVector2D& margin, unsigned flags, uint16_t,
                                                       const QLDisBox2D& box, const QLDisBox2D& secondBox,
                                                       bool useSecondBox);
    // A mask over the rendered frame at `tl`: its pixels become
    // transparent but for a one-pixel line in `colour` where the sprite
    // meets its surroundings; the hidden form leaves no line.
    void DrawMaskOverSprite(KRMask& mask, QLDrawViewport& viewport, const QLGeoPoint2D& tl, uint16_t colour);
    void DrawMaskOverSpriteHidden(KRMask& mask, QLDrawViewport& viewport, const QLGeoPoint2D& tl);

    uint16_t muwSavedRow = 0;
    uint16_t muwSavedFrame = 0;
    uint16_t muwSavedWait = 0;
    uint32_t mulSavedAnimation = kNoAnimation;
    KRframeProgression meSavedProgression = KRframeProgressionLoop;
    bool mbSavedRowLoops = false;
    uint32_t mulLastOrderID = 0xFFFF;
    uint16_t muwRow = 0;
    uint16_t muwFrame = 0;
    uint16_t muwWait = 0xFFFF;  // 0xFFFF: the frame has not been shown yet
    uint16_t muwLastSoundID = 0;
    uint16_t muwActionFrame = 0xFFFF;
    uint16_t muwActionWait = 0xFFFF;
    // The progression the row last moved by, and whether the row is known
    // to loop (it wrapped since it started, or it is a walk's): drawn ahead,
    // only a looping row follows its last frame with its first.
    KRframeProgression meProgression = KRframeProgressionLoop;
    bool mbRowLoops = false;
    int16_t mwFlightTicks = 0;
    QLArray<uint16_t> marrayRowOfAnimation;       // the active profile's
    QLArray<uint16_t> marrayRowOfAnimationOther;  // the other profile's
    QLArray<KRspriteScript*> marrayRows;          // owned
    QLArray<KRspriteScript*> marrayAltRows;       // owned
    std::string mstrFileName;
    std::string mstrAltFileName;
    bool mbTargetRendered = false;
    bool mbTargetMasked = false;
    bool mbAltProfile = false;
    bool mbPlaced = false;
    uint16_t muwObjectValue = 0;
    uint16_t muwMaxWidth = 0;
    uint16_t muwMaxHeight = 0;
    QLGeoBoundingBox2D mboxScreen;  // the frame's box on the map
    uint16_t* mpuwEdgeMap = nullptr;  // owned
    uint32_t mulEdgeMapWords = 0;     // its capacity
    uint32_t mulEdgeMapFrame = 0xFFFFFFFF;
    uint16_t muwEdgeMinX = 0;
    uint16_t muwEdgeMaxX = 0;
    bool mbEdgeMapFresh = false;
    float mfDisplayOrder = 0.0f;     // depth: the second key of the drawing order
    int32_t mlDisplayOrderBias = 0;  // display order: the first key
    KRFrameHolder* mpFrameHolder;
    KRFastFindGrid* mpFastFindGrid;
    uint32_t mulAnimation = kNoAnimation;
    QLList<uint32_t> mlistReplacedAnimations;
    QLList<uint32_t> mlistReplacingAnimations;
    uint8_t mubFootprintCount = 0;

private:
    struct Profile;
    // One ".krf" file's frames and named profile into a row list and table.
    bool LoadAnimationFile(const std::string& folder, const std::string& file, const std::string& profile,
                           const std::string& shareName, bool alternate, KRframeKind kind);
    bool ReadRows(QLRecordReader& reader, const Profile& profile, uint16_t frameCount, uint32_t firstID,
                  QLArray<KRspriteScript*>& rows, QLArray<uint16_t>& table);
    // The position part by kind; false when the record ends early.
    bool LoadActorPosition(QLRecordReader& reader);
    bool LoadEffectPosition(QLRecordReader& reader);
    bool LoadObjectPosition(QLRecordReader& reader);
    // The floored sprite point, from which the map point follows.
    bool ReadSpritePoint(QLRecordReader& reader);
    // Sight obstacle and sector of the position part; false after a report.
    bool ReadGround(QLRecordReader& reader, bool actor);
    // The object's animation, else its fallback.
    void TakeRecordAnimation(uint16_t animation);
    // A new move order's goal, tolerance and next leg; kEnded when the
    // element already stands on the target point, else kStarted.
    int StartMoveOrder(KROrderInterface* order, KROrderInterface* nextOrder, uint32_t animation, uint16_t row,
                       KRframeProgression progression, bool restart);
    // The step length of this tick, shortened or doubled while turning.
    float StepOfThisTick(KRmotionMethod method, KRframeProgression progression);
    // Moves the body by the step; false when the anti-collision step left
    // it blocked.
    bool MoveByStep(KROrderInterface* order, KRmotionMethod method, uint32_t animation,
                    KRframeProgression progression, float step);
    bool StepWithAntiCollision(uint32_t animation, KRframeProgression progression, float step);
    void PushOffTrack();
    void ShowBump(uint32_t animation, KRframeProgression progression);
    void LeaveGroundPrint(float step);
    // The move ends with its row under KRmotionMethodAnimation, else at the goal.
    int FinishMotion(KRmotionMethod method, bool ended, float step, int result);
    void SwapTables();
    // The current row, or none when R is past the row list.
    const KRspriteScript* CurrentRow() const;
    // Drawn ahead, the last frame is followed by itself: the row may end
    // there (a fall) or rests there (progressions 8 and 12).
    bool HoldsLastFrame() const;
    // The animation's row for the facing direction; kNoRow, after the
    // report, when the profile has none.
    uint16_t RowOfAnimation(uint32_t animation);
    // The step of progression 0 with durations scaled by `factor`.
    bool StepLoop(const KRspriteScript& row, float factor);
    void DeleteRows(QLArray<KRspriteScript*>& rows);
    // The frame id and offset of a frame of the current row; false when
    // the row or frame does not exist.
    bool FrameOfCurrentRow(uint16_t frame, uint32_t& id, QLGeoVector2D& offset) const;
    // The current frame's top-left corner on the map.
    QLGeoPoint2D FrameCorner() const;
    // The outline forms' shared walk; `keep` says whether an entry at
    // (column, row) is drawn.
    template <class Keep>
    void DrawOutline(unsigned surface, uint16_t colour, unsigned width, QLGeoVector2D& margin, unsigned flags,
                     Keep keep);
    void DrawMask(KRMask& mask, QLDrawViewport& viewport, const QLGeoPoint2D& tl, bool hidden, uint16_t colour);
};
