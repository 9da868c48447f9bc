// The engine's input object: the first-in first-out queue of raw input
// records that the platform shell's event hook fills on the main thread,
// and the software cursor's position, which mouse records move at once.
// There is no input thread; the thread base is kept for its interface.
// Nearly all state is class-wide; the single instance registers the event
// hook for its lifetime.
#pragma once

#include <cstdint>

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector2D.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLInputMouseState.h"
#include "engine/QLList.h"
#include "ui/input/QLStroke.h"
#include "engine/QLThread.h"
#include "ui/input/QLThreadedInputElement.h"

#include <string>
#include <vector>

union SDL_Event;
class QLDrawManager;
class QLResourceManager;

// The scope's twelve five-tap kernels, by filter level (0 sharpest).
extern const uint16_t gpFilters[12][5];

class QLThreadedInput : public QLThread {
public:
    // SDL's event type numbers, as the records keep them.
    static constexpr uint32_t TypeKeyDown = 768;
    static constexpr uint32_t TypeKeyUp = 769;
    static constexpr uint32_t TypeMouseMotion = 1024;
    static constexpr uint32_t TypeMouseButtonDown = 1025;
    static constexpr uint32_t TypeMouseButtonUp = 1026;
    static constexpr uint32_t TypeMouseWheel = 1027;

    // Resets the class-wide state and registers OnSDLEvent as the shell's
    // input hook.
    QLThreadedInput();
    ~QLThreadedInput() override;

    // Appends a record for a key, mouse or wheel event; drops the rest.
    static void OnSDLEvent(const SDL_Event& event);

    // Folds the oldest record into the two states and removes it; false
    // when nothing waits.
    static bool PopInput(QLInputMouseState& mouse, QLInputKeyboardState& keys);
    // Folds record `index` (0 the oldest) without removing it; false, with
    // a report, for an index with no record.
    static bool RetrieveInputUTS(unsigned index, QLInputMouseState& mouse, QLInputKeyboardState& keys, bool fromPop);
    static int GetNumberOfInputs();
    static int GetNumberOfInputsUTS();
    static bool CleanUpInputs();

    // Whether mouse records move the cursor at once (and the cursor is
    // drawn). Switching it on empties the queue.
    static void SetMouseEnabled(bool enabled);
    // Folds the newest record into the cursor's own states and moves it.
    static void MouseEventAdded();
    // Moves the pointer by one folded motion, scaled by the mouse factor,
    // and keeps it in the clipping box.
    static bool InputLoop(const QLInputMouseState& mouse);
    // Mouse-lock sideways motion: 1 past 20 units left, 0 past 20 right
    // (either resets the sum), 2 otherwise.
    static int GetDirection();
    // Characters are not queued: always 0.
    static int GetChar();

    // Starts no thread: prepares the cursor and marks the object running.
    bool Run();
    // Sets the end flag and joins a thread if one was ever started.
    void Destroy();
    void Main(void* argument);
    bool MainStart();
    void MainUpdate();

    static QLList<QLThreadedInputElement> mlistInput;
    static bool mbMouseEnabled;
    // Set by the game layer: motion reaches no popped state but sums up
    // for GetDirection.
    static bool mbMouseLocked;
    static int16_t mswCalculus;
    static QLGeoPoint2D mpointPosition;
    static QLGeoVector2D mvectorDisplace;
    // Confines the pointer; an empty box confines nothing.
    static QLGeoBoundingBox2D mboxClipping;
    static QLInputMouseState mouseStateLocal;
    static QLInputKeyboardState keyboardStateLocal;

    // The software cursor (QLThreadedInputCursor.cpp): an animated
    // picture collection of the resource manager whose flags choose the
    // effect (1 plain, 2 shadow or pulse, 3 sniper blur, 4 sniper scope).
    static bool Create(const QLGeoPoint2D& position, const QLGeoVector2D& hotSpot);
    // A new cursor starts at frame 0 with its own hot spot.
    static bool SetCursor(unsigned short cursor, bool selfIncrement = true);
    // Draws into `surface` (0 the screen), confined to the screen.
    static bool AttachToDisplay(unsigned surface);
    static void SetClippingBox(const QLGeoBoundingBox2D& box);
    static bool CalculatePosition();
    // Steps the frame when its length (25 ms units) has passed.
    static bool CalculateFrame();
    // Shows the progress of an action: frame (count - 1) x percent / 100.
    static void SetProgression(float percent);
    // Saves the background under the cursor and draws it; false when the
    // current frame has no picture.
    static bool Refresh(bool instant);
    static bool IsSniperFocussed();
    // One random shake step, queued as motion.
    static void ApplyJerky();
    static void SetInstantRefreshMode(bool instant);
    // The menus' cursor: the screen under it kept, then restored.
    bool PushMouseBackground();
    bool PopMouseBackground();
    void ClearBackgroundStack();

    // Effect routines over locked pixels; false when a lock fails.
    static bool ChangeShadowIntoPulse(unsigned surface, const QLGeoBoundingBox2D& box, unsigned short value);
    static bool BlitBlur(unsigned src, const QLGeoBoundingBox2D& srcBox, unsigned dst, const QLGeoBoundingBox2D& dstBox,
                         unsigned flags, unsigned short* weights);
    static bool BlitBlind(unsigned src, const QLGeoBoundingBox2D& srcBox, unsigned dst, const QLGeoBoundingBox2D& dstBox,
                          unsigned flags);
    static bool BlitDouble(unsigned src, const QLGeoBoundingBox2D& srcBox, unsigned dst,
                           const QLGeoBoundingBox2D& dstBox);
    static bool BlitFilterY(unsigned src, const QLGeoBoundingBox2D& srcBox, unsigned dst,
                            const QLGeoBoundingBox2D& dstBox, unsigned flags, unsigned short* weights);
    static bool BlitFilterX(unsigned src, const QLGeoBoundingBox2D& srcBox, unsigned dst,
                            const QLGeoBoundingBox2D& dstBox, unsigned flags, unsigned short* weights);
    static void AccumulateColor16(unsigned short& r, unsigned short& g, unsigned short& b, unsigned short pixel,
                                  unsigned short weight);
    static void AccumulateColor15(unsigned short& r, unsigned short& g, unsigned short& b, unsigned short pixel,
                                  unsigned short weight);

    // The beginnings of an input replay: lines are checked and counted.
    static bool LoadScenarioFile(std::string& path);
    static int TranslateScenarioCommand(const std::vector<std::string>& words, QLStroke& stroke);
    static int PlayScenario();

    static QLResourceManager* mpResourceManager;
    static QLDrawManager* mpHardwareSupport;
    static uint32_t mulRenderingSurface;
    static uint16_t muwCurrentCursor;
    static uint16_t muwCurrentFrame;
    static uint32_t mulWait;  // tick count of the last frame step
    static bool mbSelfIncrement;
    static QLGeoVector2D mvectorHotSpot;
    // 50 x 50 copy of the rendering surface under the cursor, taken at
    // every refresh, with the box it fills and the corner it came from.
    static uint32_t mulSaveBuffer;
    static QLGeoBoundingBox2D mboxSaved;
    static QLGeoPoint2D mpointScreenPositionSaved;
    static uint32_t mulWorkingSurface;
    static uint32_t mulWorkingSurface2;
    static uint32_t mulAlternateBuffer;
    static uint32_t mulOddSurface;  // the menus' saved background
    static uint32_t mulEvenSurface;
    static uint16_t muwShadowKey;    // shadow colour of cursor pictures
    static uint16_t muwShadowLevel;  // shadow opacity in percent
    static bool mbPulseMode;
    static uint16_t muwValue;  // pulse brightness 0 to 100
    static bool mbDirection;   // pulse rising
    static unsigned short* mpBlurVector;  // five weights, set by the game
    static uint32_t mulFilter;
    static uint32_t mulDestFilter;
    static bool mbDestFilterValid;
    static uint32_t mulTimeFilter;
    static bool mbSniperDirection;
    static float mfDistanceSniper;
    static bool mbJerkyMode;
    static bool mbInstantRefresh;
    static QLList<QLStroke> mlistScenario;

    // The menu cursor's saved screen box and source box.
    QLGeoBoundingBox2D mboxMenuScreen;
    QLGeoBoundingBox2D mboxMenuSource;

private:
    // The cursor's side of construction, Run and destruction.
    static void ResetCursor();
    static bool CreateCursorSurfaces();
    static void DeleteCursorSurfaces();
    static QLResourceManager* Resources();
    static bool CursorBoxes(uint32_t frame, QLGeoBoundingBox2D& source, QLGeoBoundingBox2D& screen);
    static void PulseStep();
    static void Scope(uint32_t frame, const QLGeoBoundingBox2D& source, const QLGeoBoundingBox2D& screen);
    static bool BlitFilter(unsigned src, const QLGeoBoundingBox2D& srcBox, unsigned dst,
                           const QLGeoBoundingBox2D& dstBox, const unsigned short* weights, bool vertical);

    // Pointer position at the last scope refresh.
    static QLGeoPoint2D mpointPreviousScope;

    static void Fold(const QLThreadedInputElement& record, QLInputMouseState& mouse, QLInputKeyboardState& keys,
                     bool fromPop);
    static void MoveCursorWithNewest();
    static void ClampPosition();

    bool mbEnd = false;
};
