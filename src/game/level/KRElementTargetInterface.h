// What the characters read and change of a script target: whether
// Brannock's knife sticks in it, and taking it back. KRElementTarget
// (objects/) implements it.
#pragma once

class KRElement;
class KRElementProjectile;

class KRElementTargetInterface {
public:
    KRElementTargetInterface() = default;
    KRElementTargetInterface(const KRElementTargetInterface&) = delete;
    KRElementTargetInterface& operator=(const KRElementTargetInterface&) = delete;
    virtual ~KRElementTargetInterface() = default;

    virtual bool IsKnifeStuck() const = 0;
    // None: the knife is taken back.
    virtual void SetKnife(KRElementProjectile* knife) = 0;
};

// The element as a script target; null for null and any other class.
// Defined in objects/.
KRElementTargetInterface* KRElementTargetInterfaceOf(KRElement* element);
