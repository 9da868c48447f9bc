#include "game/session/KRCampaign.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <thread>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLInputMouseState.h"
#include "engine/QLPictureSixteen.h"
#include "ui/input/QLThreadedInput.h"
#include "platform/RFILE.h"
#include "platform/RMIX.h"
#include "game/Toolbox.h"
#include "platform/oggdecoder.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_video.h"

KRCampaign* KRCampaign::mpCampaignManager = nullptr;

namespace {

const char* const kSource = "game/session/KRCampaign";

const char* const kCinematicsFolder = "Data\\Cinematics\\";
const char* const kInterfaceFolder = "Data\\Interface\\";
const char* const kDebriefingFolder = "Data\\Interface\\Debriefing\\";

// Numbers of the campaign file convert like a 32-bit strtol.
int32_t ParseNumber(const std::string& text) {
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint16_t LowSixteen(int32_t value) { return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF); }

void PutU16(uint8_t* bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t GetU16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

uint32_t GetU32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool ReportSerialize(QLFile& file) {
    QLError(false, kSource, __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());
    return false;
}

const KRCampaignInfo& NoEpisode() {
    static const KRCampaignInfo none;
    return none;
}

// ------------------------------------------------------------ film player

// The hash of "VIDEO", the technique that turns the three planes into colour.
constexpr string_hash_t kVideoTechnique = 0x4F687665;
static_assert(zarsdlfw_string_hash("VIDEO") == kVideoTechnique);

// The sound buffer: 2,048 stereo sample frames played in an endless loop,
// refilled one half at a time while the mixer plays the other.
constexpr uint32_t kBufferFrames = 2048;
constexpr size_t kBufferSamples = 2 * kBufferFrames;
constexpr size_t kHalfSamples = kBufferSamples / 2;
constexpr uint32_t kBufferBytes = kBufferSamples * sizeof(int16_t);
constexpr uint32_t kHalfBytes = kHalfSamples * sizeof(int16_t);
constexpr uint32_t kMiddle = (kBufferFrames / 2) << 8;
// Decoding stays at most this many samples ahead of the mixer.
constexpr size_t kSoundAhead = 16383;
constexpr size_t kPadMultiple = 4096;
// Pictures decoded ahead of their time; only reached when the sound stalls
// or is missing, since the sound limit above keeps a normal film far below.
constexpr size_t kPicturesAhead = 64;
// Events are pumped at least this often while no picture is presented.
constexpr int64_t kPumpMilliseconds = 50;
constexpr int32_t kMaxSoundRate = 384000;

// Hand-over states shared with the audio thread.
constexpr int32_t kSoundNotStarted = 0;
constexpr int32_t kFirstHalfPlayed = 1;
constexpr int32_t kSecondHalfPlayed = 2;
constexpr int32_t kWaiting = 3;

// The mixer's position callbacks, on the audio thread: they only record
// which half has just been played.
void MarkFirstHalfPlayed(RMIX_channel_t*, void* user) {
    static_cast<std::atomic<int32_t>*>(user)->exchange(kFirstHalfPlayed);
}

void MarkSecondHalfPlayed(RMIX_channel_t*, void* user) {
    static_cast<std::atomic<int32_t>*>(user)->exchange(kSecondHalfPlayed);
}

// Plane uploads go through one buffer for the whole run, so pictures after
// the first of the largest size allocate nothing.
std::vector<uint8_t> gPlaneBuffer;

struct FilmPlane {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t offset = 0;
    uint32_t stride = 0;
};

// A plane's place in the picture's data; false when the frame does not
// describe it or it does not lie inside the data.
bool ReadPlane(const oggdecoder::frame_t& frame, int index, FilmPlane& plane) {
    const std::string prefix = "plane" + std::to_string(index);
    int32_t values[4];
    const char* const names[4] = {"width", "height", "offset", "stride"};
    for (int i = 0; i < 4; ++i) {
        const auto found = frame.properties.find(prefix + names[i]);
        if (found == frame.properties.end() || found->second < 0) return false;
        values[i] = found->second;
    }
    plane = {static_cast<uint32_t>(values[0]), static_cast<uint32_t>(values[1]), static_cast<uint32_t>(values[2]),
             static_cast<uint32_t>(values[3])};
    if (plane.width == 0 || plane.height == 0 || plane.stride < plane.width) return false;
    const uint64_t end = uint64_t{plane.offset} + uint64_t{plane.height - 1} * plane.stride + plane.width;
    return end <= frame.data.size();
}

// One playing of a film; everything lives for one call of PlayCinematic.
class FilmPlayback {
public:
    FilmPlayback(const std::string& name, QLFile& file)
        : mName(name),
          mDecoder(
              [&file](unsigned count) {
                  std::vector<uint8_t> bytes(count);
                  const int got = file.Serialize2(bytes.data(), static_cast<int>(count), false);
                  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
                  return bytes;
              },
              [&file](oggdecoder::seekmode_t mode, int64_t offset) -> int64_t {
                  if (offset < INT32_MIN || offset > INT32_MAX) return -1;
                  const unsigned origin = mode == oggdecoder::seek_start ? 0 : mode == oggdecoder::seek_current ? 1 : 2;
                  if (file.Skip(static_cast<int>(offset), origin) != QLFile::kNoError) return -1;
                  return file.Tell();
              }) {}

    ~FilmPlayback() {
        for (uint32_t& texture : mTextures) zarsdlfw_delete_texture(texture);
        // Channel, then sound: releasing a sound over our buffer applies the
        // mixer's commands at once, so the buffer is free when it goes.
        if (mChannel != nullptr) RMIX_channel_release(mChannel);
        if (mSound != nullptr) RMIX_sound_release(mSound);
    }

    FilmPlayback(const FilmPlayback&) = delete;
    FilmPlayback& operator=(const FilmPlayback&) = delete;

    void Run() {
        if (QLDrawManager* draw = QLDrawManager::mpDrawManager) {
            draw->Fill(0, nullptr, 0, 0);
            draw->Flip();
            draw->Fill(0, nullptr, 0, 0);
        }
        for (uint32_t& texture : mTextures) texture = zarsdlfw_create_texture_r8();

        QLInputMouseState mouse;
        QLInputKeyboardState keys;
        int64_t lastTick = GetTickCountSUBST();
        mLastPresent = lastTick;
        while (!mDone && !zarsdlfw_quit) {
            while (QLThreadedInput::PopInput(mouse, keys))
                if (mouse.mubLeft || keys[Toolbox::kKeyEscape]) mDone = true;
            Toolbox::DoesWeSwitchToDesktop(keys);

            if (!active) {
                // The film waits where it is; time in the background is not counted.
                Toolbox::WaitAndProcessMessage();
                lastTick = GetTickCountSUBST();
                mLastPresent = lastTick;
                continue;
            }
            const int64_t now = GetTickCountSUBST();
            if (mWallClock) mWallMicros += (now - lastTick) * 1000;
            lastTick = now;

            bool busy = Decode();
            if (mWallClock)
                busy |= ShowDuePicture(mWallMicros);
            else if (mState.load() == kWaiting)
                busy |= ShowDuePicture(SoundMicros());
            else
                busy |= HandOver();

            if (now - mLastPresent >= kPumpMilliseconds) {
                // Nothing presented for a while: keep the window and the input alive.
                zarsdlfw_sdl_frame(zarsdlfw_render_target_t{}, nullptr, false);
                mLastPresent = now;
            } else if (!busy) {
                std::this_thread::yield();
            }
        }
    }

private:
    // At most one frame per pass. True when something was decoded.
    bool Decode() {
        if (mFinished) {
            if (mPictures.empty()) mDone = true;
            return false;
        }
        if (mQueue.size() > kSoundAhead || mPictures.size() >= kPicturesAhead) return false;
        oggdecoder::frame_t frame;
        const int result = mDecoder.readframe(frame);
        // Known once the first read has parsed the headers.
        if (!mDecoder.hasvorbis() && !mWallClock) UseWallClock();
        if (result != oggdecoder::kFrameReady) {
            if (result == oggdecoder::kNoStreams)
                QLError(false, kSource, __LINE__, "Cinematic %s holds no Theora picture or Vorbis sound stream",
                        mName.c_str());
            mFinished = true;
            const size_t over = mQueue.size() % kPadMultiple;
            if (over != 0) mQueue.resize(mQueue.size() + kPadMultiple - over, 0);
            return true;
        }
        if (frame.type == oggdecoder::kPicture)
            mPictures.push_back(std::move(frame));
        else if (frame.type == oggdecoder::kSound)
            AppendSound(frame);
        return true;
    }

    // Sound joins the queue as 16-bit stereo at the film's own rate.
    void AppendSound(const oggdecoder::frame_t& frame) {
        if (mWallClock) return;
        const auto channelsFound = frame.properties.find("numchannels");
        const int32_t channels = channelsFound != frame.properties.end() ? channelsFound->second : 0;
        if (channels <= 0) return;
        if (mChannel == nullptr && !StartSound(frame)) {
            UseWallClock();
            return;
        }
        const size_t stride = static_cast<size_t>(channels);
        const size_t frames = frame.data.size() / (stride * sizeof(int16_t));
        // Vorbis order: mono; left, right; left, centre, right, ...;
        // quadraphonic front left, front right, ...
        const size_t right = channels == 1 ? 0 : (channels == 2 || channels == 4) ? 1 : 2;
        const uint8_t* data = frame.data.data();
        for (size_t i = 0; i < frames; ++i) {
            int16_t left = 0, other = 0;
            std::memcpy(&left, data + (i * stride) * sizeof(int16_t), sizeof(int16_t));
            std::memcpy(&other, data + (i * stride + right) * sizeof(int16_t), sizeof(int16_t));
            mQueue.push_back(left);
            mQueue.push_back(other);
        }
    }

    // The mixer sound and channel over the loop buffer, paused until the
    // first hand-over. False when the mixer cannot play the film's sound.
    bool StartSound(const oggdecoder::frame_t& frame) {
        const auto rateFound = frame.properties.find("rate");
        const int32_t rate = rateFound != frame.properties.end() ? rateFound->second : 0;
        if (rate <= 0 || rate > kMaxSoundRate) {
            QLError(false, kSource, __LINE__, "Cinematic %s: sound rate %d cannot be played; the film runs silent",
                    mName.c_str(), static_cast<int>(rate));
            return false;
        }
        mBuffer.assign(kBufferSamples, 0);
        mSound = RMIX_sound_create(0, mBuffer.data(), kBufferFrames, 1, static_cast<uint32_t>(rate));
        if (mSound == nullptr) return false;
        RMIX_sound_set_loop(mSound, 0, kBufferFrames << 8);
        mChannel = RMIX_channel_create(mSound);
        if (mChannel == nullptr) {
            RMIX_sound_release(mSound);
            mSound = nullptr;
            return false;
        }
        RMIX_channel_set_loop_count(mChannel, -1);
        RMIX_channel_set_pause(mChannel, true);
        mRate = static_cast<uint32_t>(rate);
        return true;
    }

    // One hand-over of queued sound to the half the mixer has left. True
    // when sound was handed over.
    bool HandOver() {
        if (mChannel == nullptr) {
            // The film has a sound stream that has delivered nothing the
            // mixer could take: run on the wall clock rather than wait.
            if (mFinished || mPictures.size() >= kPicturesAhead) UseWallClock();
            return false;
        }
        const int32_t state = mState.load();
        const size_t need = state == kSoundNotStarted ? kBufferSamples : kHalfSamples;
        if (mQueue.size() < need) {
            // Sound that ended before the pictures (or stalls while they pile
            // up) is continued by silence, so the clock keeps running.
            if (!mFinished && mPictures.size() < kPicturesAhead) return false;
            mQueue.resize(need, 0);
        }
        // The half is written before the state and callback change: the
        // callback's lock publishes it to the audio thread.
        const size_t at = state == kSecondHalfPlayed ? kHalfSamples : 0;
        std::copy(mQueue.begin(), mQueue.begin() + static_cast<ptrdiff_t>(need), mBuffer.begin() + static_cast<ptrdiff_t>(at));
        KRCampaign::erase_front(mQueue, need);
        mClock = mTotal;
        mTotal += state == kSoundNotStarted ? kBufferBytes : kHalfBytes;
        mState.exchange(kWaiting);
        if (state == kFirstHalfPlayed)
            RMIX_channel_set_callback(mChannel, RMIX_CALLBACK_POSITION, MarkSecondHalfPlayed, 0, &mState);
        else
            RMIX_channel_set_callback(mChannel, RMIX_CALLBACK_POSITION, MarkFirstHalfPlayed, kMiddle, &mState);
        if (state == kSoundNotStarted) {
            RMIX_channel_set_pause(mChannel, false);
            RMIX_update();
        }
        return true;
    }

    // From now on pictures follow the time spent active, starting where the
    // sound clock stood; the mixer stops looping the last buffer.
    void UseWallClock() {
        mWallClock = true;
        mWallMicros = mChannel != nullptr ? SoundMicros() : 0;
        if (mChannel != nullptr) RMIX_channel_set_pause(mChannel, true);
    }

    int64_t SoundMicros() const {
        return static_cast<int64_t>(mClock * 1000000ull / (uint64_t{mRate} * 2 * sizeof(int16_t)));
    }

    // Shows the latest picture that is due and drops those before it; late
    // pictures are dropped, not shown one after another.
    bool ShowDuePicture(int64_t now) {
        if (mPictures.empty() || mPictures.front().time > now) return false;
        size_t index = 0;
        while (index + 1 < mPictures.size() && mPictures[index + 1].time <= now) ++index;
        Present(mPictures[index]);
        mPictures.erase(mPictures.begin(), mPictures.begin() + static_cast<ptrdiff_t>(index) + 1);
        return true;
    }

    void Present(const oggdecoder::frame_t& frame) {
        FilmPlane planes[3];
        for (int p = 0; p < 3; ++p) {
            if (!ReadPlane(frame, p, planes[p])) {
                if (!mReportedPlanes)
                    QLError(false, kSource, __LINE__,
                            "Cinematic %s: a picture's planes do not fit its data; such pictures are skipped",
                            mName.c_str());
                mReportedPlanes = true;
                return;
            }
        }
        for (int p = 0; p < 3; ++p) {
            const FilmPlane& plane = planes[p];
            gPlaneBuffer.resize(size_t{plane.width} * plane.height);
            for (uint32_t row = 0; row < plane.height; ++row)
                std::memcpy(gPlaneBuffer.data() + size_t{row} * plane.width,
                            frame.data.data() + plane.offset + size_t{row} * plane.stride, plane.width);
            zarsdlfw_upload_texture_r8(mTextures[p], plane.width, plane.height, gPlaneBuffer.data());
        }
        zarsdlfw_tech_t* tech = zarsdlfw_set_tech(kVideoTechnique);
        zarsdlfw_set_texture(tech, "TEXTURE_VIDEO_Y", mTextures[0]);
        zarsdlfw_set_texture(tech, "TEXTURE_VIDEO_U", mTextures[1]);
        zarsdlfw_set_texture(tech, "TEXTURE_VIDEO_V", mTextures[2]);
        zarsdlfw_sdl_frame(zarsdlfw_render_target_t{0, 0, planes[0].width, planes[0].height}, tech, true);
        mLastPresent = GetTickCountSUBST();
    }

    std::string mName;
    oggdecoder mDecoder;
    std::vector<int16_t> mQueue;  // stereo samples not yet handed over
    std::deque<oggdecoder::frame_t> mPictures;
    std::vector<int16_t> mBuffer;  // the mixer plays it in place
    RMIX_sound_t* mSound = nullptr;
    RMIX_channel_t* mChannel = nullptr;
    uint32_t mRate = RMIX_OUTPUT_RATE;
    std::atomic<int32_t> mState{kSoundNotStarted};
    uint64_t mClock = 0;  // bytes handed over before the latest hand-over
    uint64_t mTotal = 0;
    // Films without sound, or whose sound the mixer cannot take, run on
    // the time spent active since that was known.
    bool mWallClock = false;
    int64_t mWallMicros = 0;
    uint32_t mTextures[3] = {};
    bool mFinished = false;
    bool mDone = false;
    bool mReportedPlanes = false;
    int64_t mLastPresent = 0;
};

}  // namespace

// ------------------------------------------------------------ construction

KRCampaign::KRCampaign()
    : mulCurrentEpisode(0),
      muwSlideDelay(10),
      muwCreditScrollPosition(0),
      mulCreditSurface(0),
      mpCreditRenderer(nullptr) {
    mpCampaignManager = this;
}

KRCampaign::~KRCampaign() {
    // The menus reach the campaign through this pointer: it must not outlive it.
    if (mpCampaignManager == this) mpCampaignManager = nullptr;
}

bool KRCampaign::IsDataName(const std::string& name) {
    if (name.empty()) return true;
    if (name[0] == '\\' || name[0] == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// ------------------------------------------------------------ the file

void KRCampaign::ReportLine(const char* problem) const {
    QLError(false, kSource, __LINE__, "Campaign file %s, line %u: %s; the line is skipped", mstrReading.c_str(),
            mulLine, problem);
}

int KRCampaign::ReadIniLine(QLFile& file) {
    std::string line;
    for (;;) {
        line.clear();
        bool any = false;
        char c = 0;
        while (file.Serialize(&c, 1) == QLFile::kNoError) {
            any = true;
            if (c == '\n') break;
            line.push_back(c);
        }
        if (!any) return kEndOfFile;
        ++mulLine;
        // The line feed is already gone; a carriage return before it goes on
        // its own, so files with either line end read alike.
        if (!line.empty() && line.back() == '\r') line.pop_back();

        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            if (line.size() < 2) {
                ReportLine("a section line needs a name between \"[\" and \"]\"; its key lines are skipped too");
                mbSectionRefused = true;
                continue;
            }
            mbSectionRefused = false;
            mstrCurrentSection = line.substr(1, line.size() - 2);
            return kSectionLine;
        }
        const size_t equals = line[0] == '=' ? 0 : line.find('=', 1);
        if (equals == std::string::npos) {
            ReportLine("a key line needs \"=\" between its key and its value");
            continue;
        }
        std::string key = line.substr(0, equals);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        size_t value = equals;
        while (value < line.size() && (line[value] == '=' || line[value] == ' ')) ++value;
        mstrCurrentKey = key;
        mstrCurrentValue = line.substr(value);
        return kKeyLine;
    }
}

bool KRCampaign::AcceptName(const std::string& key, const std::string& value) const {
    if (IsDataName(value)) return true;
    QLError(false, kSource, __LINE__,
            "Campaign file %s, line %u: the %s \"%s\" leaves the data folder; the line is skipped",
            mstrReading.c_str(), mulLine, key.c_str(), value.c_str());
    return false;
}

void KRCampaign::ApplyFinalKey(const std::string& key, const std::string& value) {
    std::string* const names[] = {&mstrOutro, &mstrCredits, &mstrSlideWin, &mstrSlideExit,
                                  &mstrLogoHalvorne, &mstrLogoQuillmark, &mstrDemo};
    const char* const keys[] = {"outro", "credits", "slidewin", "slideexit", "halvorne", "quillmark", "demo"};
    for (size_t i = 0; i < std::size(keys); ++i) {
        if (key == keys[i]) {
            if (AcceptName(key, value)) *names[i] = value;
            return;
        }
    }
    if (key == "title")
        mstrTitle = value;
    else if (key == "slidedelay")
        muwSlideDelay = LowSixteen(ParseNumber(value));
}

void KRCampaign::ApplyEpisodeKey(KRCampaignInfo& episode, const std::string& key, const std::string& value) {
    if (key == "cinematic") {
        if (AcceptName(key, value)) episode.mstrCinematic = value;
    } else if (key == "slide") {
        if (AcceptName(key, value)) episode.mstrSlide = value;
    } else if (key == "slidedelay") {
        episode.muwSlideDelay = LowSixteen(ParseNumber(value));
    } else if (key == "title") {
        episode.mstrTitle = value;
    } else if (key == "level") {
        if (AcceptName(key, value)) episode.mstrLevel = value;
    } else if (key == "map") {
        if (AcceptName(key, value)) episode.mstrMap = value;
    } else if (key == "Xposition") {
        episode.mpointMapPosition.x = static_cast<float>(ParseNumber(value));
    } else if (key == "Yposition") {
        episode.mpointMapPosition.y = static_cast<float>(ParseNumber(value));
    } else if (key == "text") {
        episode.mbTextAtBottom = value == "bottom";
    } else if (key == "victory") {
        if (AcceptName(key, value)) episode.mstrVictoryScreen = kDebriefingFolder + value + ".sxt";
    } else if (key == "defeat") {
        if (AcceptName(key, value)) episode.mstrDefeatScreen = kDebriefingFolder + value + ".sxt";
    }
}

bool KRCampaign::AttachCampaignFile(const std::string& name) {
    mstrFileName = name;
    mulCurrentEpisode = 0;
    QLFile file;
    if (file.Open(name, QLFile::kRead) != QLFile::kNoError) {
        QLError(true, kSource, __LINE__, "Unable to open campaign file %s", name.c_str());
        return false;
    }
    mstrReading = name;
    mulLine = 0;
    mbSectionRefused = false;
    enum class Place { None, Final, Episode } place = Place::None;
    int kind;
    while ((kind = ReadIniLine(file)) != kEndOfFile) {
        if (kind == kSectionLine) {
            if (mstrCurrentSection == "Final") {
                for (std::string* text : {&mstrCredits, &mstrOutro, &mstrTitle, &mstrLogoHalvorne, &mstrLogoQuillmark,
                                          &mstrDemo, &mstrSlideExit, &mstrSlideWin})
                    text->clear();
                place = Place::Final;
            } else {
                KRCampaignInfo episode;
                episode.mstrName = mstrCurrentSection;
                mvectorEpisodes.push_back(std::move(episode));
                place = Place::Episode;
            }
            continue;
        }
        if (mbSectionRefused) continue;
        if (place == Place::None) {
            ReportLine("a key line before the first section line belongs to no episode");
            continue;
        }
        if (place == Place::Final)
            ApplyFinalKey(mstrCurrentKey, mstrCurrentValue);
        else
            ApplyEpisodeKey(mvectorEpisodes.back(), mstrCurrentKey, mstrCurrentValue);
    }
    file.Close();
    mstrReading.clear();
    return true;
}

// ------------------------------------------------------------ progression

bool KRCampaign::ProceedToLevel(KRCampaignProgression progression, std::string& levelName, uint16_t index) {
    const size_t count = mvectorEpisodes.size();
    switch (progression) {
        case KRProgressionFirst:
            mulCurrentEpisode = 0;
            if (count == 0) {
                QLError(false, kSource, __LINE__, "The campaign %s holds no episode", mstrFileName.c_str());
                return false;
            }
            break;
        case KRProgressionNext:
            // Past the last episode the index rests one beyond it.
            if (mulCurrentEpisode >= count || mulCurrentEpisode + 1 >= count) {
                mulCurrentEpisode = static_cast<uint32_t>(count);
                return false;
            }
            ++mulCurrentEpisode;
            break;
        case KRProgressionIndex:
            if (index >= count) {
                QLError(false, kSource, __LINE__, "Episode %u is not in the campaign %s, which holds %zu",
                        static_cast<unsigned>(index), mstrFileName.c_str(), count);
                return false;
            }
            mulCurrentEpisode = index;
            break;
        default:
            QLError(false, kSource, __LINE__, "Unknown campaign progression %u", static_cast<unsigned>(progression));
            return false;
    }
    levelName = mvectorEpisodes[mulCurrentEpisode].mstrLevel;
    return true;
}

KRCampaignInfo* KRCampaign::GetCurrentEpisode() {
    return mulCurrentEpisode < mvectorEpisodes.size() ? &mvectorEpisodes[mulCurrentEpisode] : nullptr;
}

const std::string& KRCampaign::GetVictoryScreen() const {
    return mulCurrentEpisode < mvectorEpisodes.size() ? mvectorEpisodes[mulCurrentEpisode].mstrVictoryScreen
                                                      : NoEpisode().mstrVictoryScreen;
}

const std::string& KRCampaign::GetDefeatScreen() const {
    return mulCurrentEpisode < mvectorEpisodes.size() ? mvectorEpisodes[mulCurrentEpisode].mstrDefeatScreen
                                                      : NoEpisode().mstrDefeatScreen;
}

bool KRCampaign::GetMenuMapInfo(std::string& mapName, QLGeoPoint2D& position, bool& textAtBottom) {
    const KRCampaignInfo* episode = GetCurrentEpisode();
    if (episode == nullptr) return false;
    mapName = episode->mstrMap;
    position = episode->mpointMapPosition;
    textAtBottom = episode->mbTextAtBottom;
    return true;
}

bool KRCampaign::Serialize(QLFile& file) {
    if (!file.mbRead) {
        if (mstrFileName.size() > 0xFFFF) {
            QLError(false, kSource, __LINE__, "Campaign file name of %zu bytes is too long to save",
                    mstrFileName.size());
            return false;
        }
        uint8_t length[2];
        PutU16(length, static_cast<uint16_t>(mstrFileName.size()));
        if (file.Serialize(length, 2) != QLFile::kNoError) return ReportSerialize(file);
        if (file.Serialize(mstrFileName.data(), static_cast<int>(mstrFileName.size())) != QLFile::kNoError)
            return ReportSerialize(file);
        uint8_t index[4];
        PutU32(index, mulCurrentEpisode);
        if (file.Serialize(index, 4) != QLFile::kNoError) return ReportSerialize(file);
        return true;
    }

    uint8_t length[2];
    if (file.Serialize(length, 2) != QLFile::kNoError) return ReportSerialize(file);
    std::string name(GetU16(length), '\0');
    if (file.Serialize(name.data(), static_cast<int>(name.size())) != QLFile::kNoError) return ReportSerialize(file);
    if (name != mstrFileName) {
        if (!IsDataName(name)) {
            QLError(false, kSource, __LINE__, "The stored campaign file %s leaves the data folder", name.c_str());
            return false;
        }
        AttachCampaignFile(name);
    }
    uint8_t bytes[4];
    if (file.Serialize(bytes, 4) != QLFile::kNoError) return ReportSerialize(file);
    const uint32_t index = GetU32(bytes);
    // One past the last episode is a finished campaign; beyond is no episode.
    if (index > mvectorEpisodes.size()) {
        QLError(false, kSource, __LINE__, "The stored episode %u is not in the campaign %s, which holds %zu",
                index, mstrFileName.c_str(), mvectorEpisodes.size());
        return false;
    }
    mulCurrentEpisode = index;
    return true;
}

// ------------------------------------------------------------ films

bool KRCampaign::PlayCinematic(const std::string& name, bool) {
    if (name.empty() || !IsDataName(name)) {
        QLError(false, kSource, __LINE__, "Unable to access cinematic %s", name.c_str());
        return false;
    }
    std::string path = kCinematicsFolder + name;
    const size_t extension = path.find(".bik");
    if (extension != std::string::npos) path.replace(extension, 4, ".ogv");
    RFILE_handle_t* handle = nullptr;
    if (QLFile::GetValidPath(path) == QLFile::kNoError) handle = RFILE_open_from_file(path.c_str(), "rb");
    if (handle == nullptr) {
        QLError(false, kSource, __LINE__, "Unable to access cinematic %s", name.c_str());
        return false;
    }
    {
        QLFile file(handle, true);
        FilmPlayback playback(name, file);
        playback.Run();
    }
    RFILE_close(handle);
    return true;
}

bool KRCampaign::PlayCinematic(uint32_t episode) {
    if (episode >= mvectorEpisodes.size()) {
        QLError(false, kSource, __LINE__, "Episode %u is not in the campaign %s, which holds %zu", episode,
                mstrFileName.c_str(), mvectorEpisodes.size());
        return false;
    }
    const std::string& film = mvectorEpisodes[episode].mstrCinematic;
    if (!film.empty()) PlayCinematic(film, false);
    return true;
}

bool KRCampaign::IfAnyCinematicPlayIt() {
    const KRCampaignInfo* episode = GetCurrentEpisode();
    if (episode != nullptr && !episode->mstrCinematic.empty()) PlayCinematic(episode->mstrCinematic, false);
    return true;
}

bool KRCampaign::IfAnySlidePlayIt() {
    const KRCampaignInfo* episode = GetCurrentEpisode();
    if (episode == nullptr) return false;
    return PlaySlide(episode->mstrSlide, episode->muwSlideDelay);
}

bool KRCampaign::PlayLogoHalvorne() {
    if (!mstrLogoHalvorne.empty()) PlayCinematic(mstrLogoHalvorne, false);
    return true;
}

bool KRCampaign::PlayLogoQuillmark() {
    if (!mstrLogoQuillmark.empty()) PlayCinematic(mstrLogoQuillmark, false);
    return true;
}

bool KRCampaign::PlayRollingDemo() {
    if (!mstrDemo.empty()) PlayCinematic(mstrDemo, false);
    return true;
}

bool KRCampaign::PlayOutro() {
    if (!mstrOutro.empty()) PlayCinematic(mstrOutro, false);
    return true;
}

bool KRCampaign::PlayCredits() {
    if (!mstrCredits.empty()) PlayCinematic(mstrCredits, false);
    return true;
}

void KRCampaign::erase_front(std::vector<int16_t>& samples, size_t count) {
    samples.erase(samples.begin(), samples.begin() + static_cast<ptrdiff_t>(std::min(count, samples.size())));
}

// ------------------------------------------------------------ slide shows

bool KRCampaign::PlaySlide(const std::string& name, uint16_t delay) {
    if (name.empty()) return false;
    QLFile file;
    if (!IsDataName(name) || file.Open(kInterfaceFolder + name, QLFile::kRead) != QLFile::kNoError) {
        QLError(true, kSource, __LINE__, "Unable to open the specified slide show file");
        return false;
    }
    QLDrawManager* draw = QLDrawManager::mpDrawManager;
    if (draw == nullptr) {
        QLError(false, kSource, __LINE__, "Slide show %s: there is no screen to show it on", name.c_str());
        return false;
    }

    QLInputMouseState mouse;
    QLInputKeyboardState keys;
    draw->Fill(0, nullptr, 0, 0);
    draw->Flip();
    draw->Fill(0, nullptr, 0, 0);

    bool stop = false;
    bool complete = true;
    uint32_t number = 0;
    while (!zarsdlfw_quit && !stop && file.mulPosition < file.mulSize) {
        QLPictureSixteen picture;
        ++number;
        if (!picture.LoadFromStream(file) || !picture.IsValid()) {
            // The position may not have moved: going on could never end.
            QLError(false, kSource, __LINE__, "Slide show %s: picture %u cannot be read; the show ends",
                    name.c_str(), number);
            complete = false;
            break;
        }
        const uint32_t surface = draw->CreateSurface(picture.GetWidth(), picture.GetHeight(), 16);
        picture.SaveToSurface(draw, surface);
        draw->Blit(surface, nullptr, 0, nullptr, 0);
        draw->Flip();
        draw->Blit(surface, nullptr, 0, nullptr, 0);
        const int64_t shown = GetTickCountSUBST();

        bool ended = false;
        while (!ended && !zarsdlfw_quit) {
            while (QLThreadedInput::PopInput(mouse, keys)) {
            }
            if (Toolbox::DoesWeSwitchToDesktop(keys)) continue;
            if (keys[Toolbox::kKeyEscape]) {
                ended = true;
                stop = true;
            }
            for (int key = 2; key <= 254 && !ended; ++key)
                if (keys[static_cast<uint8_t>(key)]) ended = true;
            if (mouse.mubLeft) ended = true;
            if (active) {
                draw->Blit(surface, nullptr, 0, nullptr, 0);
                draw->Flip();
                const float elapsed = static_cast<float>(GetTickCountSUBST() - shown) / 1000.0f;
                if (elapsed > static_cast<float>(delay)) ended = true;
            } else {
                Toolbox::WaitAndProcessMessage();
            }
        }
        draw->DeleteSurface(surface);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    file.Close();
    return complete;
}

// ------------------------------------------------------------ credits

bool KRCampaign::PlayCreditsScroll() {
    QLFile file;
    QLFont font;
    return true;
}

void KRCampaign::DoCreditsScrolling(QLFile&) {}

void KRCampaign::InitializeCreditScrolling(QLFontRenderer* renderer) {
    mpCreditRenderer = renderer;
    QLDrawManager* draw = QLDrawManager::mpDrawManager;
    if (draw == nullptr || renderer == nullptr || renderer->GetFont() == nullptr) return;
    const uint32_t height = 480u + renderer->GetFont()->GetPicture(QLFont::GlyphPicture).GetHeight();
    mulCreditSurface = draw->CreateSurface(640, static_cast<uint16_t>(std::min<uint32_t>(height, 0xFFFF)), 16);
    draw->Fill(mulCreditSurface, nullptr, draw->GetColorKeyingForSurface(0), 0);
    muwCreditScrollPosition = 0;
}

void KRCampaign::TerminateCreditScrolling() {
    mpCreditRenderer = nullptr;
    if (mulCreditSurface != 0 && QLDrawManager::mpDrawManager != nullptr)
        QLDrawManager::mpDrawManager->DeleteSurface(mulCreditSurface);
    mulCreditSurface = 0;
    muwCreditScrollPosition = 0;
}
