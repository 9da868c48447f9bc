#include "VardelloWinMain.h"

#include <cstdio>

#include "zarsdlfw_boot.h"

// The menus, campaign and levels are not built yet: say which edition and
// language were chosen and return to the caller.
uint16_t VardelloWinMain() {
    std::printf("Vardello: edition %d, language %d. The game itself is not built yet.\n",
                static_cast<int>(vardello_boot_mode), static_cast<int>(zarsdlfw_get_language()));
    std::fflush(stdout);
    return 0;
}
