// The game's one sound manager, on the platform's software mixer: sound
// effects at level points, the characters' spoken remarks, the menu
// widgets' sounds, the dialogue voice track, the music and the level's
// positional sound sources. It owns the sample cache with the banks, the
// geometry that turns positions into volume and panning, and the manager
// of the level's sources, and reads the player's volumes from the active
// profile. Main thread only: the mixer calls the end-of-play callbacks
// from its once-a-frame update.
//
// A level runs its sounds between Activate and Deactivate; Hourglass is its
// per-frame step. Menu sounds play at any time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/sound/KRSoundCache.h"
#include "game/sound/KRSoundGeometry.h"
#include "game/sound/KRSoundSettings.h"
#include "game/sound/KRmaterial.h"
#include "geometry/QLGeoPoint2D.h"

class KRElementActorInterface;
class KRSoundSource;
class KRSoundSourceClock;
class KRSoundSourceManager;
class QLFile;
class QLRecordReader;
struct RMIX_channel_t;
struct RMIX_sound_t;

// Whose remark: the group picks the exclamation lists (Data\Sounds\Expressions).
enum KRspeechGroup : uint32_t {
    KRspeechGroupPlayer = 0,    // "XPT%02d.dat", heard at the listening point
    KRspeechGroupVillain = 1,   // "XET%02d.dat"
    KRspeechGroupCivilian = 2,  // "XCT%02d.dat"
    KRspeechGroupNone = 3,      // never played as a variant
};

enum KRmusicMode : uint32_t {
    KRmusicModeQuiet = 0,
    KRmusicModeAlert = 1,
    KRmusicModeFight = 2,
};

// Who must be told when a mixer channel stops.
struct KRsoundChannelInfo {
    KRSSType mType = KRSSTypeEffect;  // effect: nobody
    KRSoundSource* mpSource = nullptr;
    KRElementActorInterface* mpSpeaker = nullptr;
    uint32_t mulValue = 0;  // speech: the full speech id
};

class KRSound {
public:
    static constexpr uint32_t kChannels = 64;
    static constexpr uint32_t kSoundHunkVersion = 3;
    static constexpr uint16_t kNoDriver = 0xFFFF;
    static constexpr uint32_t kMaxMusicLevel = 256;
    static constexpr uint32_t kMusicStep = 128;

    // The single sound manager; null while there is none.
    static KRSound* mpSound;

    // Builds the cache, geometry and source manager, opens the sound
    // archives and loads the menu sounds. The argument is not read.
    explicit KRSound(int unused);
    virtual ~KRSound();
    KRSound(const KRSound&) = delete;
    KRSound& operator=(const KRSound&) = delete;

    // Life cycle and settings. The error strings are never filled.
    bool Initialize(std::string& error);
    bool ApplySoundSettings(bool force, std::string& error);
    bool InitializeSound(uint16_t driver, bool unused, std::string& error);
    void ApplyVolumes(bool inDialogue);
    void Activate();
    // With `keepUnchanged` (a saved game is read next) the music and the
    // samples stay decoded for it while their files are unchanged.
    void Deactivate(bool clear, bool keepUnchanged = false);
    void SuspendSound();
    void ResumeSound();

    // Playing. Each is false when nothing was started.
    bool PlayFx(uint32_t id, const QLGeoPoint2D& point, KRmaterial material);
    bool PlaySpeech(KRspeechGroup group, uint16_t profile, uint16_t id, const QLGeoPoint2D& point,
                    KRElementActorInterface* speaker);
    bool PlaySpeechVariant(KRspeechGroup group, uint16_t profile, uint16_t id, uint16_t variant,
                           const QLGeoPoint2D& point, KRElementActorInterface* speaker);
    // Stops the speaker's remark on the lowest channel; false when it has none.
    bool StopSpeech(KRElementActorInterface* speaker);
    bool PlayMenuSound(uint32_t id);
    bool Play2DSound(KRSoundSettings& settings);
    // Frees the records of the channels that stopped.
    void UpdateAllChannelsInfo();

    // The dialogue voice track.
    void EnterDialogue();
    void LeaveDialogue();
    void PlayDialog(const std::string& path);
    void PauseDialog();
    void ResumeDialog();
    bool IsDialogFinished() const;
    void CloseDialog();
    float GetDialogVolume() const { return 1.0f; }

    // The level's hunks "FXBK", "MSIC" and "SND ", each read through a
    // reader over the hunk's body: the bytes read, or -1 when the hunk is
    // refused.
    int LoadSoundFromFile(QLRecordReader& hunk);
    int LoadMusicFromFile(QLRecordReader& hunk);
    int LoadSoundSourcesFromFile(QLRecordReader& hunk);

    void SetListenPoint(const QLGeoPoint2D& point, float zoom);
    // The per-frame step.
    void Hourglass();

    // Music.
    void SetMusicMode(KRmusicMode mode);
    void ForceMusicMode(KRmusicMode mode);
    // Replaces the music by the current mode's loop, `position` ms into it.
    void LoadMusicLoop(uint32_t position);
    // The loop a draw r (0..32767) picks in a pool of `count` loops.
    static uint16_t ChooseLoopIndex(uint16_t count, int r);

    // Sound sources, for the objects, the scripts and the engine.
    bool CreateSoundSource(KRSoundSource* source);
    // False, with a warning naming `request` (what asked for the deletion),
    // for a source the manager does not hold: deleted twice, or never added.
    bool DeleteSoundSource(KRSoundSource* source, const char* request);
    void ActivateSoundSource(KRSoundSource* source);
    void DeactivateSoundSource(KRSoundSource* source);
    void SuspendAllSoundSources();
    void ResumeAllSoundSources(const QLGeoPoint2D& point, float zoom);
    KRSoundSourceClock* GetClockSource() const { return mpClockSource; }

    // The sound part of a saved game. A part that fails to read leaves the
    // sound deactivated, its music and sources as before the read.
    bool Serialize(QLFile& file);

    // Forgets a speaker without telling it (it is going away).
    void ForgetSpeaker(KRElementActorInterface* speaker);

    // The channel records. An index outside the table is refused.
    void RecordChannel(int index, KRSSType type, KRSoundSource* source, KRElementActorInterface* speaker,
                       uint32_t value);
    void ClearChannel(int index);

    KRSoundCache mCache;
    KRSoundGeometry mGeometry;
    KRSoundSourceManager* mpSourceManager;
    uint16_t muwDriver = kNoDriver;
    uint8_t mbSoundOn = 0;
    // A level's sounds are running; effects, speech, sources and music do
    // nothing while it is clear.
    uint8_t mbActive = 0;
    uint8_t mubSettingsFlag = 0;  // the settings' second flag byte as last seen
    uint32_t mulChannelCount = 0;
    std::vector<KRsoundChannelInfo> mvectorChannels;
    RMIX_sound_t* mpMusicSound = nullptr;
    RMIX_channel_t* mpMusicChannel = nullptr;
    std::string mstrMusicIdentity;  // of the file mpMusicSound was read from
    // The loop set aside by a deactivation that keeps the unchanged, for the
    // next loop chosen to take when it is the same file.
    RMIX_sound_t* mpKeptMusicSound = nullptr;
    std::string mstrKeptMusicIdentity;
    RMIX_sound_t* mpDialogSound = nullptr;
    RMIX_channel_t* mpDialogChannel = nullptr;
    uint8_t mbDialogFinished = 1;
    uint8_t mbInDialogue = 0;
    uint8_t mbMusicChange = 0;     // a new loop is chosen at the next frame
    uint8_t mbMusicRefresh = 0;    // the music channel was replaced
    uint8_t mbMusicVolume = 0;     // the music volume is sent again
    uint8_t mbRefreshSources = 0;  // every playing source is re-mixed this frame
    KRmusicMode mMusicMode = KRmusicModeQuiet;
    uint16_t muwLoopIndex = 0;
    uint32_t mulQuietLevel = 0;
    uint32_t mulAlertLevel = 0;
    uint32_t mulFightLevel = 0;
    KRSoundSourceClock* mpClockSource = nullptr;  // slot 0 of the level's sources

private:
    void MusicHourglass();
    void EndPass();
    void StartPass();
    void VolumePass();
    // Sends a source's or a sound's 8-bit volume and pan to a channel.
    static void SetChannelVolume(RMIX_channel_t* channel, const KRSoundSettings& settings);
    void ReleaseSourceChannel(KRSoundSource* source);
    void ReleaseDialogue();
    void ReleaseMusic();
};
