// Plays a film: an Ogg file with a Theora picture stream and usually a
// Vorbis sound stream. Pictures go to the window through the shell's video
// technique, sound through the mixer, and the pictures keep time with the
// sound; a film without sound the mixer can play keeps time with the
// clock while the application is active. While it is inactive the film
// waits where it is. Main thread only; the mixer's position callbacks run
// on the audio thread.
#pragma once

#include <functional>
#include <string>

class QLFilmPlayer {
public:
    // Asked once a pass, before anything else: true ends the film. The
    // caller reads the player's input here (the engine has no input queue).
    using StopRequest = std::function<bool()>;

    // Plays the file `fileName` (a data path, found through QLFile's search
    // prefixes) to its end, until `stopRequested` answers true or the
    // window is closed; the screen is cleared to black first. False, with
    // nothing shown or reported, when the file cannot be opened: the caller
    // names the film it asked for. A file that is no film, or whose
    // pictures or sound cannot be played, is reported and ends early.
    static bool Play(const std::string& fileName, const StopRequest& stopRequested);
};
