// A small two-layer level in the level writer's description language,
// shared by the grid's tests and the fuzzers' seeds.
#pragma once

// Layer 0: area 0 (with obstacle 1) and area 2 side by side; layer 1, the
// last, holds lift 3. The sight hunk makes a roof over area 0 (plane
// sector 4) and a wall; the material hunk sectors 5 to 8 (6 the shadow),
// the lift's floor is 9; the building is sector 10, its doors' sectors 11
// and 12 (the second has no polygon and is dropped), the free door's 13.
inline constexpr char kTwoLayerGridLevel[] = R"(
hunk MOVE
layer
area 0,0 0,300 300,300 300,0
segment 0,0 0,300
obstacle 100,100 100,150 150,150 150,100
sizes 10,10
group
group
node 100,100 masks=11 a=0,1 b=-1,0 links=0,7
node 150,100 masks=7 a=0,-1 b=-1,0 links=1,2
node 150,150 masks=14 a=0,-1 b=1,0 links=3,4
node 100,150 masks=13 a=0,1 b=1,0 links=5,6
link 0/0/1/1 0/0/1/0 length=50 configurations=0
link 0/0/1/0 0/0/1/1 length=50 configurations=1
link 0/0/1/2 0/0/1/1 length=50 configurations=2
link 0/0/1/1 0/0/1/2 length=50 configurations=3
link 0/0/1/3 0/0/1/2 length=50 configurations=4
link 0/0/1/2 0/0/1/3 length=50 configurations=5
link 0/0/1/0 0/0/1/3 length=50 configurations=6
link 0/0/1/3 0/0/1/0 length=50 configurations=7
configuration targets=1 pairs=2>1
configuration targets=2 pairs=1>2
configuration targets=2 pairs=4>2
configuration targets=4 pairs=2>4
configuration targets=4 pairs=8>4
configuration targets=8 pairs=4>8
configuration targets=8 pairs=1>8
configuration targets=1 pairs=8>1
configuration unusable
area 300,0 300,300 450,300 450,0
layer
area 200,200 200,260 260,260 260,200
hunk SGHT
obstacle 20,20,0,30 20,60,0,30 60,60,0,30 60,20,0,30 projection=0,0
obstacle 200,20,0,50 200,40,0,50 240,40,0,50 bounce=0.2,0.8 material=5
hunk BOND
line 20,20 60,20 1 0 0
hunk MAT
group ground
material 2 7 9 1 0,0 0,50 50,50 50,0
shadow 0 400,10 400,60 440,60
group 0
material 3 0 0 0 25,25 25,35 35,35
group 1
material 4 0 0 0 200,20 200,30 210,30
hunk LIFT
lift 3 code=1 first=0/0 second=2/0 direction=4
points 190,230 195,230 200,230 310,230 305,230 300,230
polygon 200,200 200,260 260,260 260,200
hunk BUIL
building
door 1 first=250,50,0,0 middle=260,50,0,0 second=270,50,0,1
polygon 255,45 255,55 265,55 265,45
door 2 first=250,90,0,0 middle=260,90,0,0 second=270,90,0,1
free
door 0 first=290,150,0,0 middle=300,150,0,0 second=310,150,2,0 pickable
polygon 295,140 295,160 305,160 305,140
hunk MASK
layer
mask 4 box=10,10,20,8
mask 0x13 box=30,30,16,4 obstacle=0
character 30,40 46,40
projectile 30,38 46,38
)";
