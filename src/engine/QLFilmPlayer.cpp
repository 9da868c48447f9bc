#include "engine/QLFilmPlayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "platform/RFILE.h"
#include "platform/RMIX.h"
#include "platform/oggdecoder.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_pace.h"
#include "platform/zarsdlfw_video.h"

namespace {

const char* const kSource = "engine/QLFilmPlayer";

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

// The shell's pacing clock: a film keeps time with the frames it paces.
int64_t PaceMilliseconds() { return zarsdlfw_pace_now() / 1000; }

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
    FilmPlayback(const std::string& name, QLFile& file, const QLFilmPlayer::StopRequest& stopRequested)
        : mName(name),
          mStopRequested(stopRequested),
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
              },
              name) {}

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

        int64_t lastTick = PaceMilliseconds();
        mLastPresent = lastTick;
        while (!mDone && !zarsdlfw_quit) {
            if (mStopRequested && mStopRequested()) mDone = true;

            if (!active) {
                // The film waits where it is; time in the background is not
                // counted. Events and the mixer go on, nothing is presented.
                zarsdlfw_sdl_frame(zarsdlfw_render_target_t{}, nullptr, false);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                lastTick = PaceMilliseconds();
                mLastPresent = lastTick;
                continue;
            }
            const int64_t now = PaceMilliseconds();
            if (mWallClock) mWallMicros += (now - lastTick) * 1000;
            lastTick = now;

            bool busy = Decode();
            // A pass that hands sound over shows the picture due as well: on
            // a machine slower than half the buffer every pass finds a half
            // to refill, and pictures kept for the passes between refills
            // would never come, nor the film's end.
            if (!mWallClock && mState.load() != kWaiting) busy |= HandOver();
            if (mWallClock)
                busy |= ShowDuePicture(mWallMicros);
            else if (mState.load() != kSoundNotStarted)
                busy |= ShowDuePicture(SoundMicros());

            if (now - mLastPresent >= kPumpMilliseconds) {
                // Nothing presented for a while: keep the window and the input alive.
                zarsdlfw_sdl_frame(zarsdlfw_render_target_t{}, nullptr, false);
                mLastPresent = now;
            } else if (!busy) {
                // Nothing due: rest like a presented frame does.
                zarsdlfw_rest_frame();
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
        // The half is written before the state and callback change, under
        // the mixer's lock: a refill that comes late finds the mixer looping
        // back through that half.
        const uint32_t at = state == kSecondHalfPlayed ? kBufferFrames / 2 : 0;
        RMIX_sound_write(mSound, at, mQueue.data(), static_cast<uint32_t>(need / 2));
        mQueue.erase(mQueue.begin(), mQueue.begin() + static_cast<ptrdiff_t>(need));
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
        mLastPresent = PaceMilliseconds();
    }

    std::string mName;
    const QLFilmPlayer::StopRequest& mStopRequested;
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

bool QLFilmPlayer::Play(const std::string& fileName, const StopRequest& stopRequested) {
    std::string path = fileName;
    RFILE_handle_t* handle = nullptr;
    if (QLFile::GetValidPath(path) == QLFile::kNoError) handle = RFILE_open_from_file(path.c_str(), "rb");
    if (handle == nullptr) return false;
    {
        QLFile file(handle, true);
        FilmPlayback playback(fileName, file, stopRequested);
        playback.Run();
    }
    RFILE_close(handle);
    return true;
}
