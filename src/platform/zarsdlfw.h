// The platform shell's globals and services shared by the whole program.
#pragma once

#include <string>

// The per-user preferences folder, ending in a path separator, or "./".
extern std::string zarsdlfw_pref_path;

std::string& zarsdlfw_get_pref_path();

// Writes one error line to the program's log (SDL's logging).
void zarsdlfw_log_error(const char* text);
