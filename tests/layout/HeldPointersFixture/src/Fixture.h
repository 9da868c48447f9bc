// The classes the holder check watches, as small as it needs them, and
// one holder that the fixture's list (tests/layout/HeldPointers.md) names.
#pragma once

template <class T>
class QLList {
public:
    T* mpItems = nullptr;
    int mlCount = 0;
};

class KRPositionInterface {};
class KRSprite : public KRPositionInterface {};
class KRspriteScript {};
struct KRpointTrajectory {};
class KRSequence {};
class KRSequenceElement {};
class KROrder {};
class KRpathRequest {};
class KRSoundSource {};

class KRElement {
public:
    virtual ~KRElement() = default;
    KRSprite* mpSprite = nullptr;
};
class KRElementActor : public KRElement {};
class KRElementProjectile : public KRElement {
public:
    struct Shadow {};
};
