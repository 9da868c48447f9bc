/*
 * Compares each key snapshot with the one before and turns the differences into key states and
 * repeat phases. The first Refresh only stores a snapshot to compare with. Later calls copy the
 * old states before changing them, which HasKeyChanged relies on, and read the clock once for all
 * 256 keys. A release state lasts one refresh, because an unchanged entry turns it into KeyUp.
 */
#include "ui/input/QLUIKeyboard.h"

#include <algorithm>
#include <iterator>

#include "ui/input/QLUIClock.h"

QLUIKeyboard::QLUIKeyboard(unsigned doublePressDelay) : mulDoublePressDelay(doublePressDelay) {}

bool QLUIKeyboard::Refresh(const QLInputKeyboardState& snapshot) {
    if (!mbInitialised) {
        mPreviousSnapshot = snapshot;
        mbInitialised = true;
        return false;
    }
    std::copy(std::begin(mlKeyState), std::end(mlKeyState), std::begin(mlPreviousKeyState));
    mbChanged = false;
    const uint32_t now = QLUIClock::GetTickCount();

    for (int i = 0; i < 256; ++i) {
        const uint8_t entry = snapshot.mubKeys[i];
        if (entry == mPreviousSnapshot.mubKeys[i]) {
            if (entry != 0) {
                int32_t& phase = mlRepeatPhase[i];
                if (phase == 0) {
                    phase = 1;
                } else if (phase == 1) {
                    // For a key pressed at 1000 ms the first tick comes at the first refresh from
                    // 1401 ms on, and the next one at least 51 ms after that.
                    if (now - mulRepeatTime[i] >= kFirstRepeat) {
                        phase = 2;
                        mulRepeatTime[i] = now;
                    }
                } else if (phase == 2) {
                    phase = 3;
                } else if (phase == 3 && now - mulRepeatTime[i] >= kNextRepeat) {
                    phase = 2;
                    mulRepeatTime[i] = now;
                }
            } else {
                mlRepeatPhase[i] = 0;
            }
            if (mlKeyState[i] == KeyReleased || mlKeyState[i] == KeyReleasedTwice) {
                mlKeyState[i] = KeyUp;
                mbChanged = true;
            }
            continue;
        }

        mbChanged = true;
        // A change from one non-zero value to another also lands here and restarts the repeat
        // timing like a new press.
        if (entry != 0) {
            mlKeyState[i] = KeyDown;
            mulRepeatTime[i] = now;
            mlRepeatPhase[i] = 0;
        } else if (mlKeyState[i] == KeyDown) {
            // The second release keeps the first one's time, so a third
            // release within the delay of the first is a double press again.
            if (now - mulLastRelease[i] > mulDoublePressDelay) {
                // With a delay of 300 ms, releases at 1000, 1200 and 1280 give one single and two
                // double releases; one at 1350 is single again.
                mlKeyState[i] = KeyReleased;
                mulLastRelease[i] = now;
            } else {
                mlKeyState[i] = KeyReleasedTwice;
            }
        }
    }
    mPreviousSnapshot = snapshot;
    return true;
}

int32_t QLUIKeyboard::GetStateOfKey(unsigned short key) const { return key < 256 ? mlKeyState[key] : KeyUp; }

bool QLUIKeyboard::HasKeyChanged(unsigned short key) const {
    return key < 256 && mlKeyState[key] != mlPreviousKeyState[key];
}

int32_t QLUIKeyboard::GetRepeatPhase(unsigned short key) const { return key < 256 ? mlRepeatPhase[key] : 0; }

void QLUIKeyboard::Reset() {
    mbChanged = true;
    std::fill(std::begin(mulLastRelease), std::end(mulLastRelease), 0u);
    std::fill(std::begin(mulRepeatTime), std::end(mulRepeatTime), 0u);
}
