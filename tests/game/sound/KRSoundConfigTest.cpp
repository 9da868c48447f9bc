// The sound settings record a profile stores.
#include "game/sound/KRSoundConfig.h"

#include <gtest/gtest.h>

#include <array>

#include "SettingsRecordTestSupport.h"

namespace {

// Checks the saved form of the sound settings by writing known volumes, reading a handmade record
// and reading one cut short. The record holds two flag bytes, then 16-bit little-endian dialogue,
// speech, effects, music and amount of speaking, while SetVolume takes speech, effects, dialogue,
// music. SetVolume(1, 2, 3, 4) is therefore written as 3, 1, 2, 4.
TEST_F(SettingsRecordsTest, SoundRecordStoresVolumesInItsOwnOrder) {
    KRSoundConfig sound;
    uint16_t speech, effects, dialogue, music;
    sound.GetVolume(speech, effects, dialogue, music);
    EXPECT_EQ(speech + effects + dialogue + music + sound.GetAmountOfSpeaking(), 45);

    sound.SetVolume(1, 2, 3, 4);
    EXPECT_EQ(Write(sound), (Bytes{0, 0, 3, 0, 1, 0, 2, 0, 4, 0, 9, 0}));

    KRSoundConfig read;
    QLFile file;
    Open(file, Bytes{1, 7, 3, 0, 1, 0, 2, 0, 4, 0, 5, 0});
    ASSERT_TRUE(read.Serialize(file));
    read.GetVolume(speech, effects, dialogue, music);
    EXPECT_EQ((std::array<int, 7>{speech, effects, dialogue, music, read.GetAmountOfSpeaking(), read.mubFirstFlag,
                                  read.mubSecondFlag}),
              (std::array<int, 7>{1, 2, 3, 4, 5, 1, 7}));

    // Cut short: false, the fields read so far keep their values.
    KRSoundConfig cut;
    QLFile shortFile;
    // The fifth byte is half of the speech volume, so speech keeps its default of 9.
    Open(shortFile, Bytes{0, 0, 4, 0, 1});
    EXPECT_FALSE(cut.Serialize(shortFile));
    EXPECT_EQ(cut.muwDialogueVolume, 4);
    EXPECT_EQ(cut.muwSpeechVolume, 9);
}

}  // namespace
