#include "game/session/KRDynamicSaveGame.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "game/session/KRSaveGameManager.h"
#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/level/KRSavedGameHeader.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "engine/QLPictureSixteen.h"

namespace {
constexpr const char* kSource = "game/session/KRDynamicSaveGame";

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
    QLRecordReader reader(file, "header");
    KRSavedGameHeader header;
    const bool read = header.Read(reader);
    if (header.meResult == KRSavedGameHeader::Result::kNotASavedGame)
        QLError(false, kSource, __LINE__, "'%s' is not a valid savegame file", mstrFileName.c_str());
    // Kept even when the rest is cut: the quick save finds its episode by
    // it, so that the load screen lists it as damaged.
    if (header.IsWhole()) mstrLevelName = header.mstrLevelName;
    if (!read) return;
    file.mlVersion = static_cast<int32_t>(header.mulVersion);

    // The thumbnail is only passed over here: its header must describe a
    // 160 x 120 picture whose body lies within the file.
    reader.SetRecordName("thumbnail");
    uint16_t width = 0, height = 0;
    uint32_t compression = 0, stored = 0;
    if (!reader.Read(width) || !reader.Read(height) || !reader.Read(compression) || !reader.Read(stored)) return;
    if (width != kThumbnailWidth || height != kThumbnailHeight || compression > QLPictureSixteen::kBzip2) {
        reader.Fail("not a 160 x 120 picture");
        return;
    }
    if (stored > reader.Left()) {
        reader.Fail("the %u-byte body runs past the end of the data (%llu bytes left)", stored,
                    static_cast<unsigned long long>(reader.Left()));
        return;
    }
    if (!reader.Skip(stored)) return;

    reader.SetRecordName("header");
    SYSTEMTIME_SUBST stamp{};
    for (uint16_t* field : {&stamp.wYear, &stamp.wMonth, &stamp.wDayOfWeek, &stamp.wDay, &stamp.wHour,
                            &stamp.wMinute, &stamp.wSecond, &stamp.wMilliseconds})
        if (!reader.Read(*field)) return;
    std::u16string units;
    if (!reader.ReadCountedText16(units)) return;
    std::wstring title;
    for (const char16_t unit : units) {
        if (unit == 0) break;
        title.push_back(static_cast<wchar_t>(unit));
    }

    mTimeStamp = stamp;
    mwstrTitle = title;
    file.Close();
    mbReflected = true;
    mbDamaged = false;
}

std::wstring KRDynamicSaveGame::ShownTitle() const {
    return mwstrTitle.empty() ? std::wstring(mstrFileName.begin(), mstrFileName.end()) : mwstrTitle;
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
    QLRecordReader reader(file, "header");
    KRSavedGameHeader header;
    QLPictureSixteen picture;
    const bool headerRead = header.Read(reader);
    if (headerRead) file.mlVersion = static_cast<int32_t>(header.mulVersion);
    if (!headerRead || !picture.LoadFromRecord(reader, "thumbnail")) {
        // The file changed since its header was read (it was cut, say):
        // read it again, so that it is known damaged and not read for its
        // thumbnail, and reported, at every showing.
        file.Close();
        ReflectFromSaveGameFile();
        return false;
    }
    if (picture.GetWidth() == 0 || picture.GetHeight() == 0) return false;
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
