// Process entry: brings up the shell and the mixer, decides the edition and
// language (a boot word or the boot menu), then runs the game.
#include "platform/RMIX.h"
#include "game/VardelloWinMain.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_boot.h"

int main(int argc, char** argv) {
    if (!zarsdlfw_init(argc, argv)) {
        zarsdlfw_log_error("Vardello cannot start: see the messages above.");
        return 1;
    }
    // Without a sound device the game still runs, silently.
    RMIX_init(nullptr, nullptr, audio_device_name.empty() ? nullptr : audio_device_name.c_str());

    vardello_boot_mode = zarsdlfw_boot_mode_from_words(zarsdlfw_temp_arguments);
    zarsdlfw_read_language_file();
    const uint8_t languageBefore = boot_language;
    const uint8_t demoLanguageBefore = boot_demo_language;

    if (vardello_boot_mode == 0) {
        zarsdlfw_boot_menu();
        if (!zarsdlfw_quit) zarsdlfw_play_startup_sound();
    }
    zarsdlfw_save_language_if_changed(languageBefore, demoLanguageBefore);

    if (vardello_boot_mode >= 1 && vardello_boot_mode <= 3) VardelloWinMain();
    RMIX_exit();
    zarsdlfw_end_threads();
    return 0;
}
