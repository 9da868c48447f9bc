// The engine's managers whose classes lie above level/ (the sequence
// manager, the weapon catalogue, the view-cone renderer, the preview
// projectile, ...). level/ cannot include them, so each class's folder
// registers how its object is made and deleted, at start-up and in the
// tests; the engine holds them through Owned. Without a registration the
// engine goes without that manager (null), as its callers must allow for.
//
// Member is the type the engine holds: the class itself (declared only in
// level/) or an interface of it kept in level/.
#pragma once

#include <utility>

class KRManagerFactory {
public:
    template <class Member>
    using Creator = Member* (*)();
    template <class Member>
    using Destroyer = void (*)(Member*);
    enum MakeNow { kMake };

    // Called from the class's own folder, where Class is complete: made
    // with new, deleted as a Class.
    template <class Member, class Class = Member>
    static void Register() {
        Register<Member>([]() -> Member* { return new Class; },
                         [](Member* object) { delete static_cast<Class*>(object); });
    }
    // A later registration replaces an earlier one; a null creator or
    // destroyer removes it.
    template <class Member>
    static void Register(Creator<Member> creator, Destroyer<Member> destroyer) {
        Slot<Member>::mCreator = creator != nullptr && destroyer != nullptr ? creator : nullptr;
        Slot<Member>::mDestroyer = Slot<Member>::mCreator != nullptr ? destroyer : nullptr;
        if (!Slot<Member>::mListed) {
            Slot<Member>::mListed = true;
            AddForget(&Forget<Member>);
        }
    }
    template <class Member>
    static bool IsRegistered() {
        return Slot<Member>::mCreator != nullptr;
    }
    // Forgets every registration (tests that want an engine without its
    // higher managers).
    static void UnregisterAll();

    // An owning pointer made through its type's registration; it keeps the
    // destroyer it was made with.
    template <class Member>
    class Owned {
    public:
        Owned() = default;
        explicit Owned(MakeNow) { Make(); }
        ~Owned() { Reset(); }
        Owned(const Owned&) = delete;
        Owned& operator=(const Owned&) = delete;

        // Replaces the object by a new one; null without a registration.
        void Make() {
            Reset();
            if (Slot<Member>::mCreator == nullptr) return;
            mDestroyer = Slot<Member>::mDestroyer;
            mpObject = Slot<Member>::mCreator();
        }
        void Reset() {
            Member* object = std::exchange(mpObject, nullptr);
            if (object != nullptr) mDestroyer(object);
        }

        Member* get() const { return mpObject; }
        operator Member*() const { return mpObject; }
        Member* operator->() const { return mpObject; }

    private:
        Member* mpObject = nullptr;
        Destroyer<Member> mDestroyer = nullptr;
    };

private:
    template <class Member>
    struct Slot {
        static inline Creator<Member> mCreator = nullptr;
        static inline Destroyer<Member> mDestroyer = nullptr;
        static inline bool mListed = false;
    };
    template <class Member>
    static void Forget() {
        Slot<Member>::mCreator = nullptr;
        Slot<Member>::mDestroyer = nullptr;
    }
    static void AddForget(void (*forget)());
};
