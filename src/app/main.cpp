// Process entry. The platform shell (window, boot menu, sound) and the game
// do not exist yet; the program says so and ends.
#include <cstdio>

int main() {
    std::printf(
        "Vardello: Ashes of the Pass\n"
        "This build has the engine's file layer, archives, containers and threads only.\n"
        "It does not open a window, play sound or run the game yet.\n");
    return 0;
}
