/*
 * Gives a player's graphic settings their defaults and moves them to or from a file with one
 * routine for both directions. The file's read flag decides whether values are taken over. A
 * resolution is set through SetScreenResolution, which keeps the offset in step.
 */
#include "game/level/KRGraphicConfig.h"

#include "engine/QLFile.h"
#include "engine/QLFileField.h"

KRGraphicConfig::KRGraphicConfig() {
    SetScreenResolution(QLGeoVector2D(1024.0f, 640.0f));
    mbEffectsOption = true;
    mbAlphaKeyingOption = true;
    mbViewConeOption = false;
    mbTitbitOption = true;
}

void KRGraphicConfig::SetScreenResolution(QLGeoVector2D resolution) {
    mvectorResolution = resolution;
    // 1024x640 gives an offset of (192, 80).
    mvectorOffset = QLGeoVector2D((resolution.x - 640.0f) * 0.5f, (resolution.y - 480.0f) * 0.5f);
}

namespace {
// One option byte; any non-zero byte reads as set.
int SerializeOption(QLFile& file, bool& option) {
    uint8_t byte = option ? 1 : 0;
    const int result = QLSerializeField(file, byte);
    if (result >= 0 && file.mbRead) option = byte != 0;
    return result;
}
}  // namespace

bool KRGraphicConfig::Serialize(QLFile& file) {
    // The chain stops at the first byte that fails, so on a read the options before it already
    // hold their new values.
    if (SerializeOption(file, mbEffectsOption) < 0 || SerializeOption(file, mbAlphaKeyingOption) < 0 ||
        SerializeOption(file, mbTitbitOption) < 0 || SerializeOption(file, mbViewConeOption) < 0)
        return file.ReportFailure("game/level/KRGraphicConfig", __LINE__);
    float x = mvectorResolution.x;
    float y = mvectorResolution.y;
    // An unreadable resolution does not fail the record; reading falls back to the default below.
    const bool resolutionRead = QLSerializeField(file, x) >= 0 && QLSerializeField(file, y) >= 0;
    if (file.mbRead) {
        // A short read leaves garbage out of the check: only the three known
        // resolutions are taken.
        if (resolutionRead && x == 1024.0f && (y == 576.0f || y == 640.0f || y == 768.0f))
            SetScreenResolution(QLGeoVector2D(x, y));
        else
            SetScreenResolution(QLGeoVector2D(1024.0f, 640.0f));
    }
    return true;
}
