// The AI hunks for the two-layer level (TwoLayerGridLevel.h), in the level
// writer's description language: appended to it, they name its sectors.
#pragma once

// Two patrol paths in area 0, one with a scripted waypoint and one with a
// waypoint's kept bytes; a record of every tactical type; a jump area
// reached from area 0 with two jump lines; a script zone, point and line.
inline constexpr char kTwoLayerGridAI[] = R"(
hunk WAYS
path
waypoint 20,250 sector=0
waypoint 250,250 sector=0 script=Post
path
waypoint 200,120 sector=0 data=0102
waypoint 280,120 sector=0
hunk AI
rally 40,50 value=7 sector=0
cover 10,200 90,200 sector=0
ambush 200,200 sector=0
siesta 60,280 direction=4 sector=0
seek 100,220 direction=2 sector=0
seek 105,225 direction=6 sector=0
corner 160,100 160,160 100,160
parking 180,270 280,270
surround 0,0 40,0 40,40
way 10,10
way 30,30 flag=1
type 9
hunk JUMP
jump 0 level=0
point 10,60,5,20,3
point 40,60,6,22,4
point 70,80,7,24,5
polygon 0,0 50,0 50,40 0,40
hunk SCRP
zone 10,10 60,10 60,60 10,60
point 25,35 level=1 sector=9 script
line 0,0 30,0 value=5
)";
