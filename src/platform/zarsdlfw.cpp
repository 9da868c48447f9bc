#include "zarsdlfw.h"

#include <SDL.h>

std::string zarsdlfw_pref_path;

std::string& zarsdlfw_get_pref_path() { return zarsdlfw_pref_path; }

void zarsdlfw_log_error(const char* text) { SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "%s", text); }
