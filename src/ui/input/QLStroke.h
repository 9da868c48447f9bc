// One step of an input replay read from a scenario file. Replays were
// never finished: the steps are counted, not filled or played.
#pragma once

struct QLStroke {};
