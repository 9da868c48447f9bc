// Latin1: UTF-8 text (the tools' readable sources) to the Latin-1 bytes that
// the game's narrow texts and its fonts hold.
#pragma once

#include <string>
#include <string_view>

// False when the text holds a character beyond Latin-1 or a broken
// sequence; `out` then holds what came before it.
bool Latin1FromUtf8(std::string_view utf8, std::string& out);
