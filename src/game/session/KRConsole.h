// The typed command line of the running level: the player types a line of
// words (upper-cased as typed) and presses Return, and the console carries
// out the developer command the line names and prints its reply. The game
// loop owns one per level, binds it to the engine and feeds it the typed
// characters while the input record's console flag is set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class KREngine;

class KRConsole {
public:
    // The line's room, its terminator included.
    static constexpr uint16_t kLineSize = 132;
    // Printed lines kept for the console window, oldest dropped first.
    static constexpr size_t kTranscriptLines = 64;

    KRConsole();
    ~KRConsole() = default;

    // One typed character; false when the console closes.
    bool HandleCharacter(char c);
    // Carries out the line and empties it; always true.
    bool ExecuteCommand();
    // Splits a line into words in place: each blank becomes a terminator
    // and counts one boundary, other characters are upper-cased. A new
    // array (delete[]) of count pointers to the words; two blanks in a row
    // give an empty word.
    static signed char** ParseCommandLine(signed char* line, unsigned& count);
    // The help list.
    void DisplayHelp();
    void DisplayConfig() {}

    KREngine* mpEngine = nullptr;
    char mszLine[kLineSize];
    uint16_t muwLength = 0;
    // What the console printed, newest last.
    std::vector<std::string> mTranscript;
    // How often the edit line was shown again.
    uint32_t mulEditLineShown = 0;

private:
    void Print(const char* line);
    void ShowEditLine();
    void ShowWindow(bool shown);
};
