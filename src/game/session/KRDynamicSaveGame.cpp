#include "game/session/KRDynamicSaveGame.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "game/session/KRSaveGameManager.h"
#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "engine/QLPictureSixteen.h"

namespace {
constexpr const char* kSource = "code/Game/KRDynamicSaveGame";

std::wstring Padded(unsigned value, size_t digits) {
    std::wstring text = std::to_wstring(value);
    if (text.size() < digits) text.insert(0, digits - text.size(), L'0');
    return text;
}
}  // namespace

KRDynamicSaveGame::KRDynamicSaveGame(KRSaveGameManager* manager, unsigned level, const std::wstring& title)
    : KRSaveGame(manager, level, title) {
    GetLocalTimeSUBST(&mTimeStamp);
}

KRDynamicSaveGame::~KRDynamicSaveGame() {
    if (mlThumbnailSurface >= 0 && QLDrawManager::mpDrawManager != nullptr)
        QLDrawManager::mpDrawManager->DeleteSurface(static_cast<uint32_t>(mlThumbnailSurface));
}

std::string KRDynamicSaveGame::GetPath() const { return mpManager->GetSaveGameDirectory() + mstrFileName; }

bool KRDynamicSaveGame::IsValid() const { return QLFile::Exists(GetPath()); }

bool KRDynamicSaveGame::IsDamaged() const {
    return mbDamaged ||
           (mbLoadFailed && std::memcmp(&mTimeStamp, &mFailedTimeStamp, sizeof(SYSTEMTIME_SUBST)) == 0);
}

void KRDynamicSaveGame::MarkLoadFailed() {
    ReflectFromSaveGameFile();
    mbLoadFailed = true;
    mFailedTimeStamp = mTimeStamp;
}

void KRDynamicSaveGame::ReflectFromSaveGameFile() {
    const std::string path = GetPath();
    mbDamaged = false;
    if (!QLFile::Exists(path)) return;
    // Until the whole header has been read. A damaged save takes the
    // oldest time, so that it never stands for the newest game and lists
    // put it last.
    mbDamaged = true;
    mTimeStamp = SYSTEMTIME_SUBST{};
    QLFile file;
    if (file.Open(path, QLFile::kRead) != QLFile::kNoError) return;
    auto damaged = [&](const char* what) {
        QLError(false, kSource, __LINE__, "'%s': %s", mstrFileName.c_str(), what);
    };

    uint32_t magic = 0;
    if (QLSerializeField(file, magic) < 0 || magic != kMagic) {
        QLError(false, kSource, __LINE__, "'%s' is not a valid savegame file", mstrFileName.c_str());
        return;
    }
    uint32_t version = 0;
    if (QLSerializeField(file, version) < 0) return damaged("the header is cut short");
    file.mlVersion = static_cast<int32_t>(version);

    uint16_t nameLength = 0;
    if (QLSerializeField(file, nameLength) < 0 || nameLength > KRSaveGameManager::Remaining(file))
        return damaged("the level name is cut short");
    std::vector<char> name(nameLength);
    if (nameLength > 0 && file.Serialize(name.data(), nameLength) < 0) return damaged("the level name is cut short");
    // Kept even when the rest is cut: the quick save finds its episode by
    // it, so that the load screen lists it as damaged.
    mstrLevelName.assign(name.data(), nameLength);
    mstrLevelName.resize(mstrLevelName.find('\0') == std::string::npos ? mstrLevelName.size()
                                                                         : mstrLevelName.find('\0'));

    // The thumbnail is only passed over here: its header must describe a
    // 160 x 120 picture whose body lies within the file.
    uint16_t width = 0, height = 0;
    uint32_t compression = 0, stored = 0;
    if (QLSerializeField(file, width) < 0 || QLSerializeField(file, height) < 0 ||
        QLSerializeField(file, compression) < 0 || QLSerializeField(file, stored) < 0)
        return damaged("the thumbnail is cut short");
    if (width != kThumbnailWidth || height != kThumbnailHeight || compression > QLPictureSixteen::kBzip2 ||
        stored > KRSaveGameManager::Remaining(file))
        return damaged("the thumbnail is not a 160 x 120 picture within the file");
    if (stored > 0 && file.Skip(static_cast<int>(stored), 1) < 0) return damaged("the thumbnail is cut short");

    SYSTEMTIME_SUBST stamp{};
    uint16_t* fields[] = {&stamp.wYear, &stamp.wMonth, &stamp.wDayOfWeek, &stamp.wDay,
                          &stamp.wHour, &stamp.wMinute, &stamp.wSecond, &stamp.wMilliseconds};
    for (uint16_t* field : fields)
        if (QLSerializeField(file, *field) < 0) return damaged("the time stamp is cut short");

    uint16_t titleLength = 0;
    if (QLSerializeField(file, titleLength) < 0 || uint32_t{titleLength} * 2 > KRSaveGameManager::Remaining(file))
        return damaged("the title is cut short");
    std::wstring title;
    bool cut = false;
    for (uint16_t i = 0; i < titleLength; ++i) {
        uint16_t c = 0;
        if (QLSerializeField(file, c) < 0) return damaged("the title is cut short");
        if (c == 0) cut = true;
        if (!cut) title.push_back(static_cast<wchar_t>(c));
    }

    mTimeStamp = stamp;
    mwstrTitle = title;
    file.Close();
    mbReflected = true;
    mbDamaged = false;
}

double KRDynamicSaveGame::GetTimeVariant() const {
    const auto s = [](uint16_t v) { return static_cast<double>(static_cast<int16_t>(v)); };
    return s(mTimeStamp.wSecond) + 60.0 * s(mTimeStamp.wMinute) + 3600.0 * s(mTimeStamp.wHour) +
           86400.0 * s(mTimeStamp.wDay) + 2764800.0 * s(mTimeStamp.wMonth) + 35942400.0 * s(mTimeStamp.wYear);
}

std::wstring KRDynamicSaveGame::GetTimeWideString() const {
    return Padded(mTimeStamp.wDay, 2) + L"/" + Padded(mTimeStamp.wMonth, 2) + L"/" + Padded(mTimeStamp.wYear, 4) +
           L" " + Padded(mTimeStamp.wHour, 2) + L":" + Padded(mTimeStamp.wMinute, 2) + L":" +
           Padded(mTimeStamp.wSecond, 2);
}

bool KRDynamicSaveGame::CreateSummary(QLFontRenderer* renderer) {
    KRSaveGame::CreateSummary(renderer);
    // Its header was found damaged and reported: there is no thumbnail.
    if (mbDamaged) return false;
    QLFile file;
    if (file.Open(GetPath(), QLFile::kRead) != QLFile::kNoError) {
        QLError(false, kSource, __LINE__, "Unable to open the savegame to extract the thumbnail");
        return false;
    }
    uint32_t magic = 0, version = 0;
    uint16_t nameLength = 0;
    if (QLSerializeField(file, magic) < 0 || QLSerializeField(file, version) < 0 ||
        QLSerializeField(file, nameLength) < 0) {
        QLError(false, kSource, __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());
        return false;
    }
    file.mlVersion = static_cast<int32_t>(version);
    if (nameLength > KRSaveGameManager::Remaining(file) || file.Skip(nameLength, 1) < 0) return false;
    QLPictureSixteen picture;
    if (!picture.LoadFromStream(file) || picture.GetWidth() == 0 || picture.GetHeight() == 0) return false;
    QLDrawManager* draw = QLDrawManager::mpDrawManager;
    if (draw == nullptr) return false;
    if (mlThumbnailSurface >= 0) draw->DeleteSurface(static_cast<uint32_t>(mlThumbnailSurface));
    mlThumbnailSurface = -1;
    const uint32_t surface = draw->CreateSurface(picture.GetWidth(), picture.GetHeight(), 0);
    if (surface == 0) return false;
    mlThumbnailSurface = static_cast<int32_t>(surface);
    picture.SaveToSurface(draw, surface);
    return true;
}

bool KRDynamicSaveGame::RenderSummary(unsigned surface, const QLGeoBoundingBox2D& box) const {
    // A damaged file gave no thumbnail: the box keeps the screen's ground.
    if (QLDrawManager::mpDrawManager == nullptr || mlThumbnailSurface < 0) return false;
    QLDrawManager::mpDrawManager->Blit(static_cast<uint32_t>(mlThumbnailSurface),
                                       static_cast<const QLGeoBoundingBox2D*>(nullptr), surface, &box, 0);
    return true;
}

void KRDynamicSaveGame::DestroySummary() {
    KRSaveGame::DestroySummary();
    if (mlThumbnailSurface >= 0 && QLDrawManager::mpDrawManager != nullptr)
        QLDrawManager::mpDrawManager->DeleteSurface(static_cast<uint32_t>(mlThumbnailSurface));
    mlThumbnailSurface = -1;
}
