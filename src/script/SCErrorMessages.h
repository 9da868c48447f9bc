// The script compiler's messages with their warning levels.
#pragma once

#include <cstdint>

class SCErrorMessages {
public:
    static constexpr int kCount = 29;
    // The text of message index, or null when its level is above
    // mslWarningLevel or the index is not a message.
    static const char* Get(int32_t index);

    static const char* const mErrorMessages[kCount];
    static const int32_t mErrorLevel[kCount];
    static int32_t mslWarningLevel;
};
