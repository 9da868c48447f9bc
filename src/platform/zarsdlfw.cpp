#include "platform/zarsdlfw.h"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/RMIX.h"
#include "platform/zarsdlfw_boot.h"
#include "platform/zarsdlfw_display.h"
#include "platform/zarsdlfw_pace.h"
#include "platform/zarsdlfw_present.h"
#include "platform/zarsdlfw_window.h"

std::string zarsdlfw_pref_path;

std::string& zarsdlfw_get_pref_path() { return zarsdlfw_pref_path; }

// The line with the preferences folder cut from every name that holds it.
// A relative folder ("./") holds no one's home and is left alone.
std::string zarsdlfw_log_text(const std::string& text) {
    std::string line = text;
    const std::string& pref = zarsdlfw_pref_path;
    if (pref.size() < 2 || pref.front() != '/' || pref.back() != '/') return line;
    const std::string folder = pref.substr(0, pref.size() - 1);
    for (size_t at = line.find(folder); at != std::string::npos; at = line.find(folder, at)) {
        if (at + folder.size() < line.size() && line[at + folder.size()] == '/') {
            line.erase(at, pref.size());
        } else {
            line.replace(at, folder.size(), ".");
            ++at;
        }
    }
    return line;
}

void zarsdlfw_log_error(const char* text) {
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "%s", zarsdlfw_log_text(text != nullptr ? text : "").c_str());
}
void zarsdlfw_log_warning(const char* text) {
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s", zarsdlfw_log_text(text != nullptr ? text : "").c_str());
}
void zarsdlfw_log_info(const char* text) {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "%s", zarsdlfw_log_text(text != nullptr ? text : "").c_str());
}

namespace {

// Where the lines went before warnings and errors only were kept.
SDL_LogOutputFunction gLogOutput = nullptr;
void* gLogOutputData = nullptr;

void WarningsAndErrorsOnly(void*, int category, SDL_LogPriority priority, const char* message) {
    if (priority >= SDL_LOG_PRIORITY_WARN && gLogOutput != nullptr)
        gLogOutput(gLogOutputData, category, priority, message);
}

}  // namespace

void zarsdlfw_log_warnings_only() {
    SDL_LogOutputFunction current = nullptr;
    void* data = nullptr;
    SDL_LogGetOutputFunction(&current, &data);
    if (current == WarningsAndErrorsOnly) return;
    gLogOutput = current;
    gLogOutputData = data;
    SDL_LogSetOutputFunction(WarningsAndErrorsOnly, nullptr);
}

std::vector<std::string> zarsdlfw_temp_arguments;
std::string audio_device_name;
std::thread::id zarsdlfw_main_thread_id;

SDL_Window* zarsdlfw_sdl_window = nullptr;
int32_t zarsdlfw_sdl_window_width = 0;
int32_t zarsdlfw_sdl_window_height = 0;
void* zarsdlfw_glctx = nullptr;
uint8_t zarsdlfw_quit = 0;
uint32_t zarsdlfw_vao = 0;
uint32_t zarsdlfw_vbos[2] = {};
uint32_t zarsdlfw_default_framebuffer = 0;
uint32_t zarsdlfw_last_framebuffer = 0;
uint32_t target_width = 0;
uint32_t target_height = 0;
uint8_t vardello_smooth_mouse = 1;
float vardello_mouse_factor = 0.0f;
uint8_t forceborderless = 0;
uint8_t active = 1;
uint8_t zarsdlfw_focus_seen = 0;

void (*zarsdlfw_input_hook)(const SDL_Event& event) = nullptr;
void (*zarsdlfw_focus_gained_hook)() = nullptr;
bool (*zarsdlfw_in_game_menu_hook)() = nullptr;
void (*zarsdlfw_frame_hook)() = nullptr;

namespace {

constexpr const char* kWindowTitle = "Vardello: Ashes of the Pass";
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;
constexpr uint32_t kDynamicBufferBytes = ZARSDLFW_MAX_DRAW_VERTICES * 2 * sizeof(float);

void Log(const char* text) { SDL_Log("%s", text); }

// The picture is laid out for the window the server really has, which
// can differ from SDL's record of it (see FitDesktop).
void ReadWindowSize() {
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(zarsdlfw_sdl_window, &w, &h);
    zarsdlfw_real_drawable_size(&w, &h);
    zarsdlfw_sdl_window_width = w;
    zarsdlfw_sdl_window_height = h;
}

// Whether the window the server has is the size SDL reports.
bool SizeAgrees(int& realWidth, int& realHeight, int& sdlWidth, int& sdlHeight) {
    SDL_GL_GetDrawableSize(zarsdlfw_sdl_window, &sdlWidth, &sdlHeight);
    realWidth = sdlWidth;
    realHeight = sdlHeight;
    if (!zarsdlfw_real_drawable_size(&realWidth, &realHeight)) return true;
    return realWidth == sdlWidth && realHeight == sdlHeight;
}

// A full-screen window on an X server without a window manager keeps the
// size it was made with while SDL reports the desktop's. Leaving full
// screen, sizing the window to the desktop at its corner and entering full
// screen again makes the window really that size.
void FitDesktop() {
    if ((SDL_GetWindowFlags(zarsdlfw_sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != SDL_WINDOW_FULLSCREEN_DESKTOP)
        return;
    int rw = 0, rh = 0, sw = 0, sh = 0;
    if (SizeAgrees(rw, rh, sw, sh)) return;
    const int display = SDL_max(SDL_GetWindowDisplayIndex(zarsdlfw_sdl_window), 0);
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display, &bounds) != 0) return;
    SDL_SetWindowFullscreen(zarsdlfw_sdl_window, 0);
    SDL_SetWindowPosition(zarsdlfw_sdl_window, bounds.x, bounds.y);
    SDL_SetWindowSize(zarsdlfw_sdl_window, bounds.w, bounds.h);
    SDL_SetWindowFullscreen(zarsdlfw_sdl_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    // The server takes the new size a moment later.
    for (int i = 0; i < 50 && !SizeAgrees(rw, rh, sw, sh); ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
    if (!SizeAgrees(rw, rh, sw, sh))
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                    "The window is %d x %d while SDL reports %d x %d: the picture is fitted to the window", rw, rh,
                    sw, sh);
}

// Binds the window's framebuffer, forgetting any render target, and makes
// the whole window the drawing area.
void BindWindow() {
    glBindFramebuffer(GL_FRAMEBUFFER, zarsdlfw_default_framebuffer);
    zarsdlfw_last_framebuffer = 0;
    target_width = static_cast<uint32_t>(zarsdlfw_sdl_window_width);
    target_height = static_cast<uint32_t>(zarsdlfw_sdl_window_height);
    glViewport(0, 0, zarsdlfw_sdl_window_width, zarsdlfw_sdl_window_height);
}

void ClearToBlack() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void LogAudioDevices() {
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        SDL_Log("Audio device%i: \"%s\"", i, name != nullptr ? name : "");
    }
}

// The displays SDL looks for, as the environment names them.
std::string DisplaysNamed() {
    const auto named = [](const char* variable) {
        const char* value = SDL_getenv(variable);
        return std::string(variable) + (value != nullptr ? "=\"" + std::string(value) + "\"" : " not set");
    };
    return named("DISPLAY") + ", " + named("WAYLAND_DISPLAY");
}

// What SDL_Init left: whether the window, events and timer started (else
// why not), and why the other subsystems did not (no sound device, no
// joystick support), else empty.
struct SdlStart {
    bool started = false;
    std::string reason;
    std::string missing;
};

// The window, events and timer first, then every other subsystem that
// starts: a refused subsystem leaves the display open. Starting all at
// once would close the display on a refusal and open it again at once,
// and an X server whose last client leaves resets and hangs up on the
// connections that come meanwhile.
SdlStart StartSdl() {
    SdlStart start;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        start.reason = SDL_GetError();
        return start;
    }
    start.started = true;
    constexpr Uint32 kOthers = SDL_INIT_EVERYTHING & ~(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    if (SDL_InitSubSystem(kOthers) != 0) start.missing = SDL_GetError();
    return start;
}

// The driver SDL fell back to when no display could be opened, one that
// draws in memory: the game would then play its films and wait in its
// menu with no window and no input until killed. Empty when the driver
// shows a window, or when the environment asked for it (SDL_VIDEODRIVER):
// whoever set it wants that driver.
std::string HiddenDriver() {
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (asked != nullptr && asked[0] != '\0') return {};
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return {};
    for (const char* hidden : {"offscreen", "dummy", "evdev"})
        if (SDL_strcmp(driver, hidden) == 0) return hidden;
    return {};
}

// The X server is asked only for SDL's own choice of driver or its X11 one.
bool UsesX() {
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return asked == nullptr || asked[0] == '\0' || SDL_strcasecmp(asked, "x11") == 0;
}

// How long the start waits for an X server that is there but does not let
// the game in: one resetting after its last client left hangs up on new
// connections for a moment, a longer one on a loaded machine. A display
// where nothing listens ends the start at once.
constexpr std::chrono::milliseconds kDisplayPatience{5000};
// How long one question to the server may take.
constexpr std::chrono::milliseconds kAskPatience{1000};

// Starts SDL on a display that shows a window. SDL's X11 driver tells no
// reason when it cannot connect, so the start asks the server itself, and
// tries again while a server is there, for kDisplayPatience; its
// accepted connection stays open over the next try, so that the server
// does not reset under it. The error says what the server answered.
bool StartOnDisplay() {
    using Clock = std::chrono::steady_clock;
    // From the first refusal on: SDL's own start can be slow on a loaded
    // machine, and is no part of the server's trouble.
    std::optional<Clock::time_point> deadline;
    std::chrono::milliseconds pause{100};
    zarsdlfw_x_answer held;
    std::string told;
    for (;;) {
        const SdlStart start = StartSdl();
        held.Release();
        const std::string hidden = start.started ? HiddenDriver() : "";
        if (start.started && hidden.empty()) {
            if (!start.missing.empty())
                SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                            "Cannot start every SDL subsystem (%s): going on with the window, events and timer only",
                            start.missing.c_str());
            return true;
        }
        if (start.started) SDL_Quit();
        zarsdlfw_x_answer answer;
        if (UsesX()) answer = zarsdlfw_ask_x_display(SDL_getenv("DISPLAY"), kAskPatience);
        if (!deadline) deadline = Clock::now() + kDisplayPatience;
        if (answer.ServerThere() && Clock::now() + pause < *deadline) {
            if (answer.text != told)
                SDL_Log("No window on the display yet (%s): %s; trying again", DisplaysNamed().c_str(),
                        answer.text.c_str());
            told = answer.text;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds{800});
            held = std::move(answer);
            continue;
        }
        const std::string server = answer.text.empty() ? "" : "; " + answer.text;
        if (start.started) {
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION,
                         "No display could be opened (%s): SDL fell back to its \"%s\" video driver, which shows no "
                         "window%s. Start the game on a running display, or name a driver in SDL_VIDEODRIVER",
                         DisplaysNamed().c_str(), hidden.c_str(), server.c_str());
        } else {
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Cannot start SDL on the display (%s): %s%s",
                         DisplaysNamed().c_str(), start.reason.c_str(), server.c_str());
        }
        return false;
    }
}

// Undoes a start-up that failed half-way.
void AbandonStart() {
    if (zarsdlfw_glctx != nullptr) SDL_GL_DeleteContext(zarsdlfw_glctx);
    zarsdlfw_glctx = nullptr;
    if (zarsdlfw_sdl_window != nullptr) SDL_DestroyWindow(zarsdlfw_sdl_window);
    zarsdlfw_sdl_window = nullptr;
    SDL_Quit();
}

void ToggleFullscreen() {
    const Uint32 fullscreen = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP;
    const bool now = (SDL_GetWindowFlags(zarsdlfw_sdl_window) & fullscreen) != 0;
    SDL_SetWindowFullscreen(zarsdlfw_sdl_window, now ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (now) {
        // A window of its first size again, not the desktop's.
        SDL_SetWindowSize(zarsdlfw_sdl_window, kWindowWidth, kWindowHeight);
        SDL_SetWindowPosition(zarsdlfw_sdl_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
        FitDesktop();
    }
}

void PushKey(Uint32 type, SDL_Scancode scancode) {
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}

// Without a factor on the command line, motion is scaled to a desktop
// 1024 pixels wide.
void ChooseMouseFactor() {
    if (vardello_mouse_factor < 0.00001f) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0)
            vardello_mouse_factor = 1024.0f / static_cast<float>(mode.w);
        else
            vardello_mouse_factor = 1.0f;
    }
}

void TakePrefPath() {
    if (char* pref = SDL_GetPrefPath("Zarhollow", "Vardello")) {
        zarsdlfw_pref_path = pref;
        SDL_free(pref);
    } else {
        zarsdlfw_pref_path = "./";
    }
}

bool CreateGameWindow() {
    Log("Creating window");
    zarsdlfw_focus_seen = 0;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    zarsdlfw_sdl_window =
        SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth, kWindowHeight,
                         SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (zarsdlfw_sdl_window == nullptr) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Cannot create the window: %s", SDL_GetError());
        AbandonStart();
        return false;
    }
    return true;
}

void LogVendorStrings() {
    const GLubyte* strings[4] = {glGetString(GL_VENDOR), glGetString(GL_RENDERER), glGetString(GL_VERSION),
                                 glGetString(GL_SHADING_LANGUAGE_VERSION)};
    if (strings[0] != nullptr && strings[1] != nullptr && strings[2] != nullptr && strings[3] != nullptr)
        SDL_Log("%s, %s, %s, %s", reinterpret_cast<const char*>(strings[0]), reinterpret_cast<const char*>(strings[1]),
                reinterpret_cast<const char*>(strings[2]), reinterpret_cast<const char*>(strings[3]));
    else
        Log("<vendor strings are missing>");
}

bool CreateGlContext() {
    Log("Creating context");
    zarsdlfw_glctx = SDL_GL_CreateContext(zarsdlfw_sdl_window);
    if (zarsdlfw_glctx == nullptr) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Cannot create an OpenGL 3.1 context: %s", SDL_GetError());
        AbandonStart();
        return false;
    }
    LogVendorStrings();
    // Swaps held to the display's refresh; without them (software drivers,
    // virtual displays) the frame step paces itself.
    zarsdlfw_vsync = SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() == 1;
    Log(zarsdlfw_vsync ? "Vertical sync on" : "No vertical sync: frames are paced to 1/60 s");
    return true;
}

bool InitialiseGlew() {
    Log("Initialising GLEW");
    glewExperimental = GL_TRUE;
    const GLenum glew = glewInit();
    // The GL entry points load before GLEW looks for a GLX display, which
    // a display other than X (Wayland, a console) does not have and a
    // loaded X server sometimes does not report; the game needs no GLX
    // extension, so only a missing GL is fatal. A window nobody sees was
    // refused before (StartOnDisplay).
    if (glew == GLEW_ERROR_NO_GLX_DISPLAY && glGenVertexArrays != nullptr && glCreateShader != nullptr) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "GLEW found no GLX display; going on with GL alone");
    } else if (glew != GLEW_OK) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Cannot initialise GLEW: %s",
                     reinterpret_cast<const char*>(glewGetErrorString(glew)));
        AbandonStart();
        return false;
    }
    zarsdlfw_drain_error();
    return true;
}

// The pixel alignment, the vertex array and the two buffers every draw uses.
void CreateVertexObjects() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glActiveTexture(GL_TEXTURE0);

    Log("Creating VAO");
    glGenVertexArrays(1, &zarsdlfw_vao);
    glBindVertexArray(zarsdlfw_vao);
    glEnableVertexAttribArray(0);
    Log("Creating VBOs");
    static const float kUnitQuad[8] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f};
    glGenBuffers(2, zarsdlfw_vbos);
    glBindBuffer(GL_ARRAY_BUFFER, zarsdlfw_vbos[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kUnitQuad), kUnitQuad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, zarsdlfw_vbos[1]);
    glBufferData(GL_ARRAY_BUFFER, kDynamicBufferBytes, nullptr, GL_DYNAMIC_DRAW);
    glDisable(GL_CULL_FACE);
    // A new context: nothing the shell remembers as bound holds any more.
    zarsdlfw_forget_bindings();
}

// Remembers the window's own framebuffer, then binds and clears it.
void StartOnWindowFramebuffer() {
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    zarsdlfw_default_framebuffer = static_cast<uint32_t>(bound);
    ReadWindowSize();
    BindWindow();
    ClearToBlack();
}

}  // namespace

bool zarsdlfw_apply_words(const std::vector<std::string>& words) {
    bool list_devices = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool has_value = i + 1 < words.size();
        if (word == "nosmoothmouse" || word == "NOSMOOTHMOUSE") {
            vardello_smooth_mouse = 0;
        } else if (word == "mousefactor" || word == "MOUSEFACTOR") {
            if (has_value) vardello_mouse_factor = std::strtof(words[++i].c_str(), nullptr);
        } else if (word == "forceborderless" || word == "FORCEBORDERLESS") {
            forceborderless = 1;
        } else if (word == "audiodevicelist" || word == "AUDIODEVICELIST") {
            list_devices = true;
        } else if (word == "audiodevice" || word == "AUDIODEVICE") {
            if (has_value) {
                audio_device_name.clear();
                for (char c : words[++i])
                    if (c != '"') audio_device_name += c;
            }
        }
    }
    return list_devices;
}

bool zarsdlfw_init(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) zarsdlfw_temp_arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    zarsdlfw_quit = 0;
    zarsdlfw_main_thread_id = std::this_thread::get_id();

    Log("Initialising SDL");
    if (!StartOnDisplay()) return false;

    const bool list_devices = zarsdlfw_apply_words(zarsdlfw_temp_arguments);
    ChooseMouseFactor();
    if (list_devices) LogAudioDevices();
    TakePrefPath();

    if (!CreateGameWindow()) return false;
    if (!CreateGlContext()) return false;
    if (!InitialiseGlew()) return false;
    CreateVertexObjects();

    Log("Creating shaders");
    zarsdlfw_build_techs();

    SDL_SetRelativeMouseMode(SDL_TRUE);
    FitDesktop();
    StartOnWindowFramebuffer();
    return true;
}

zarsdlfw_viewport_t zarsdlfw_letterbox(uint32_t window_width, uint32_t window_height, uint32_t width,
                                       uint32_t height) {
    const uint64_t W = window_width;
    const uint64_t H = window_height;
    // A picture without size has no aspect to keep: it fills the window.
    if (width == 0 || height == 0) return {0, 0, static_cast<int32_t>(W), static_cast<int32_t>(H)};
    uint64_t w = W;
    uint64_t h = H;
    const uint64_t full_height_width = width * H / height;
    if (W > full_height_width)
        w = full_height_width;
    else
        h = height * W / width;
    return {static_cast<int32_t>((W - w) / 2), static_cast<int32_t>((H - h) / 2), static_cast<int32_t>(w),
            static_cast<int32_t>(h)};
}

void zarsdlfw_present_target(const zarsdlfw_render_target_t& render_target, zarsdlfw_tech_t* tech) {
    if (tech == nullptr && render_target.texture == 0) return;
    if (zarsdlfw_last_framebuffer != 0) BindWindow();
    const zarsdlfw_viewport_t view = zarsdlfw_letterbox(static_cast<uint32_t>(zarsdlfw_sdl_window_width),
                                                        static_cast<uint32_t>(zarsdlfw_sdl_window_height),
                                                        render_target.width, render_target.height);
    glViewport(view.x, view.y, view.width, view.height);
    // Texel for pixel, a linear filter reads each texel alone, as the
    // nearest one does at a fraction of the cost (a software driver spends
    // most of an idle menu's time in this blit).
    GLint filters[2] = {};
    const bool unscaled = tech == nullptr && static_cast<uint32_t>(view.width) == render_target.width &&
                          static_cast<uint32_t>(view.height) == render_target.height;
    if (tech == nullptr) {
        tech = zarsdlfw_set_tech(zarsdlfw_string_hash("BLIT-UNTINTED"));
        zarsdlfw_set_texture(tech, "TEXTURE_RGB", render_target.texture);
    }
    if (unscaled) {
        zarsdlfw_bind_texture(0, render_target.texture);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filters[0]);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filters[1]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    // Render targets hold their first row at the bottom: turn them upright.
    zarsdlfw_blit(tech, 0.0f, 0.0f, static_cast<float>(zarsdlfw_sdl_window_width),
                  static_cast<float>(zarsdlfw_sdl_window_height), 0.0f, 1.0f, 1.0f, -1.0f);
    if (unscaled) {
        zarsdlfw_bind_texture(0, render_target.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filters[0]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filters[1]);
    }
    glViewport(0, 0, zarsdlfw_sdl_window_width, zarsdlfw_sdl_window_height);
}

namespace {

// Pumps the events; Alt+Enter toggles full screen when `toggle` is set.
// False when a quit request arrived.
bool PumpEvents(bool toggle, bool frame = true) {
    if (frame && zarsdlfw_frame_hook != nullptr) zarsdlfw_frame_hook();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            zarsdlfw_quit = 1;
            return false;
        }
        if (event.type == SDL_KEYUP && event.key.keysym.scancode == SDL_SCANCODE_RETURN &&
            (event.key.keysym.mod & KMOD_LALT) != 0 && toggle)
            ToggleFullscreen();
        vardello_on_event(event);
    }
    return true;
}

}  // namespace

bool zarsdlfw_pump_events() { return PumpEvents(true, false); }

void zarsdlfw_present_again(const zarsdlfw_render_target_t& render_target) {
    zarsdlfw_present_target(render_target, nullptr);
    SDL_GL_SwapWindow(zarsdlfw_sdl_window);
    ++zarsdlfw_presented_frames;
    ReadWindowSize();
    BindWindow();
    ClearToBlack();
}

bool zarsdlfw_sdl_frame_unpresented() {
    if (!PumpEvents(true)) return false;
    RMIX_update();
    return true;
}

bool zarsdlfw_sdl_frame(const zarsdlfw_render_target_t& render_target, zarsdlfw_tech_t* tech, bool present) {
    if (!PumpEvents(present)) return false;
    if (present) {
        zarsdlfw_present_target(render_target, tech);
        if (!zarsdlfw_vsync) zarsdlfw_rest_frame();
        SDL_GL_SwapWindow(zarsdlfw_sdl_window);
        if (zarsdlfw_vsync) zarsdlfw_mark_frame();
        ++zarsdlfw_presented_frames;
        ReadWindowSize();
        BindWindow();
        ClearToBlack();
    }
    RMIX_update();
    return true;
}

void vardello_on_event(const SDL_Event& event) {
    if (event.type == SDL_WINDOWEVENT) zarsdlfw_window_damaged = 1;
    if (vardello_boot_mode == 0) {
        if (event.type == SDL_WINDOWEVENT) boot_redraw = 1;
        if (event.type == SDL_MOUSEMOTION) {
            boot_cursor_x = SDL_clamp(boot_cursor_x + event.motion.xrel, 0, zarsdlfw_boot_canvas_width - 1);
            boot_cursor_y = SDL_clamp(boot_cursor_y + event.motion.yrel, 0, zarsdlfw_boot_canvas_height - 1);
        } else if (event.type == SDL_MOUSEBUTTONUP) {
            boot_clicked = 1;
        }
        return;
    }
    if (event.type != SDL_WINDOWEVENT) {
        if (zarsdlfw_input_hook != nullptr) zarsdlfw_input_hook(event);
        return;
    }
    if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        active = 1;
        if (zarsdlfw_focus_gained_hook != nullptr) zarsdlfw_focus_gained_hook();
        // The game opens its in-game menu when the player comes back; the
        // focus the window takes when it opens is no coming back (Escape
        // would skip the first logo film).
        const bool first = zarsdlfw_focus_seen == 0;
        zarsdlfw_focus_seen = 1;
        const bool menu_open = zarsdlfw_in_game_menu_hook != nullptr && zarsdlfw_in_game_menu_hook();
        if (!first && !menu_open) {
            PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
            PushKey(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
        }
    } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        active = 0;
    }
}

void zarsdlfw_begin_frame() {
    ReadWindowSize();
    BindWindow();
    ClearToBlack();
}

void zarsdlfw_toggle_fullscren() { ToggleFullscreen(); }

void zarsdlfw_glteardown() {
    if (zarsdlfw_glctx == nullptr) return;
    glDeleteVertexArrays(1, &zarsdlfw_vao);
    glDeleteBuffers(2, zarsdlfw_vbos);
    zarsdlfw_vao = 0;
    zarsdlfw_vbos[0] = zarsdlfw_vbos[1] = 0;
    for (auto& [hash, tech] : zarsdlfw_techs) {
        if (tech.program == 0) continue;
        GLuint shaders[2] = {};
        GLsizei count = 0;
        glGetAttachedShaders(tech.program, 2, &count, shaders);
        for (GLsizei i = 0; i < count; ++i) glDeleteShader(shaders[i]);
        glDeleteProgram(tech.program);
    }
    zarsdlfw_techs.clear();
    zarsdlfw_forget_bindings();
    SDL_GL_DeleteContext(zarsdlfw_glctx);
    zarsdlfw_glctx = nullptr;
}

void zarsdlfw_exit() {
    zarsdlfw_glteardown();
    if (zarsdlfw_sdl_window != nullptr) SDL_DestroyWindow(zarsdlfw_sdl_window);
    zarsdlfw_sdl_window = nullptr;
    SDL_Quit();
}

void zarsdlfw_end_threads() {
    if (SDL_WasInit(SDL_INIT_TIMER) != 0) SDL_QuitSubSystem(SDL_INIT_TIMER);
}

bool zarsdlfw_is_main_thread() { return std::this_thread::get_id() == zarsdlfw_main_thread_id; }

int zarsdlfw_drain_error() {
    // GL keeps at most one flag per error kind; the bound stops a driver
    // without a current context from answering errors forever.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
    return 0;
}

void abort_mission(const char*) {}

int vardrand() { return std::rand() & 0x7FFF; }

namespace {
const zarsdlfw_still_time_t* gStillTime = nullptr;
}  // namespace

void zarsdlfw_set_still_time(const zarsdlfw_still_time_t* still) { gStillTime = still; }

bool zarsdlfw_time_stands_still() { return gStillTime != nullptr; }

int64_t GetTickCountSUBST() {
    if (gStillTime != nullptr) return gStillTime->ticks;
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 1000000;
}

void GetLocalTimeSUBST(SYSTEMTIME_SUBST* record) {
    if (gStillTime != nullptr) {
        *record = gStillTime->date;
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    record->wYear = static_cast<uint16_t>(local.tm_year + 1900);
    record->wMonth = static_cast<uint16_t>(local.tm_mon + 1);
    record->wDayOfWeek = static_cast<uint16_t>(local.tm_wday);
    record->wDay = static_cast<uint16_t>(local.tm_mday);
    record->wHour = static_cast<uint16_t>(local.tm_hour);
    record->wMinute = static_cast<uint16_t>(local.tm_min);
    record->wSecond = static_cast<uint16_t>(local.tm_sec);
    record->wMilliseconds = 0;
}
