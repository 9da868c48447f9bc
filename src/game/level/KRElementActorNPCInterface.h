// What the level engine asks of a non-player human, which lies above it
// (npc/) and implements this: whether it sees a point, which the watch
// beacon asks of every NPC while it looks for watchers.
#pragma once

class KRSightObstacle;
class QLGeoPoint3D;

class KRElementActorNPCInterface {
public:
    KRElementActorNPCInterface() = default;
    KRElementActorNPCInterface(const KRElementActorNPCInterface&) = delete;
    KRElementActorNPCInterface& operator=(const KRElementActorNPCInterface&) = delete;
    virtual ~KRElementActorNPCInterface() = default;

    // The NPC sees the eye point, standing on the obstacle (or none).
    virtual bool IsDetecting(const QLGeoPoint3D& eye, KRSightObstacle* obstacle) = 0;
};
