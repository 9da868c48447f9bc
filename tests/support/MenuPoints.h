// The menus' buttons, as centres in the design space (the 640 x 480 layout),
// for the played tests and for scripts/soak, which reads this file: keep one
// point a line, as "constexpr DesignPoint kName{x, y};".
#pragma once

namespace played {

struct DesignPoint {
    float x, y;
};

// The main menu's rows: play, players, movies, credits, leave.
constexpr DesignPoint kMainPlay{543, 312};
constexpr DesignPoint kMainPlayers{543, 347};
constexpr DesignPoint kMainMovies{543, 382};
constexpr DesignPoint kMainQuit{543, 452};
// The campaign map's rows: play episode, load, …, options, restart, quit.
constexpr DesignPoint kMapFirst{543, 277};
constexpr DesignPoint kMapLoad{543, 312};
constexpr DesignPoint kMapOptions{543, 382};
constexpr DesignPoint kMapRestart{543, 417};
constexpr DesignPoint kMapQuit{543, 452};
// The in-game menu's rows over a level (the briefing's: resume, load, skip
// briefing, options, restart briefing, quit), and the defeat's give-up.
constexpr DesignPoint kLevelResume{543, 277};
constexpr DesignPoint kLevelLoad{543, 312};
constexpr DesignPoint kLevelSave{543, 347};
constexpr DesignPoint kLevelOptions{543, 382};
constexpr DesignPoint kLevelRestart{543, 417};
constexpr DesignPoint kLevelQuit{543, 452};
constexpr DesignPoint kGiveUp{543, 454};
// The debriefing's restart.
constexpr DesignPoint kDebriefingRestart{543, 419};
// The load and save screens' first button (load, save) and their back; their
// list's first row, the next ones 19 lower.
constexpr DesignPoint kListAction{543, 382};
constexpr DesignPoint kListBack{543, 452};
constexpr DesignPoint kListFirstRow{208, 21};
constexpr float kListRowHeight = 19;
// The players' and movies' menus.
constexpr DesignPoint kPlayersChoose{543, 349};
constexpr DesignPoint kPlayersNew{543, 384};
constexpr DesignPoint kMoviesPlay{543, 417};
constexpr DesignPoint kMoviesBack{543, 452};
// A message box's one button, and a confirmation's second ("no").
constexpr DesignPoint kBoxOk{319, 265};
constexpr DesignPoint kBoxNo{401, 265};
// The defeat's debriefing: load.
constexpr DesignPoint kDefeatLoad{543, 384};
// The options: the campaign map's hub of screens, their OK, the graphics
// screen's aspect plaques (180 x 28 from (20, 125 + 35k)) and the sound
// screen's music row (from (20, 361), ten segments of 41).
constexpr DesignPoint kHubGraphics{543, 347};
constexpr DesignPoint kHubSound{543, 382};
constexpr DesignPoint kHubShortcuts{543, 417};
constexpr DesignPoint kOptionsOk{543, 417};
constexpr DesignPoint kShortcutOk{543, 312};
constexpr DesignPoint kAspect1610{110, 174};
constexpr DesignPoint kAspect43{110, 209};
constexpr DesignPoint kMusicAt2{122, 370};

}  // namespace played
