// The game's script services. For now only the class-level state that the
// scriptable objects use around their events: the element on whose behalf
// the running event was raised.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/QLArray.h"
#include "geometry/QLGeoPoint2D.h"

class KRElement;
class KREngine;
class VMCore;

class KRScript {
public:
    virtual ~KRScript() = default;

    // The element whose event is running; the native IThis returns it.
    static KRElement* pScriptThis;
    // The live level engine, null when none.
    static KREngine* mpEngine;
    // The script element table: the elements of the level file's element
    // hunk in record order, so a script names the i-th record by i. A
    // record that gave no element holds a null entry.
    static QLArray<KRElement*> marrayElement;

    // Appends the element (null keeps a record's place) and writes its
    // position into the element's script index. 1.
    static int AddElement(KRElement* element);

    // The view corner that shows a wanted centre at the engine's zoom,
    // kept inside the map (the zoom drops to 1 and (0, 0) is answered when
    // the map is smaller than the view), even at zoom 0.5.
    static QLGeoPoint2D CheckLocationIsValidForCamera(const QLGeoPoint2D& centre);

    // Sets pScriptThis for the life of the scope and puts the previous
    // value back after, so events nest.
    class ThisScope {
    public:
        explicit ThisScope(KRElement* element) : mpSaved(pScriptThis) { pScriptThis = element; }
        ~ThisScope() { pScriptThis = mpSaved; }
        ThisScope(const ThisScope&) = delete;
        ThisScope& operator=(const ThisScope&) = delete;

    private:
        KRElement* mpSaved;
    };

    // The word a script receives for an element: its registered handle, 0
    // for none. An element that never registered is reported and passed
    // as 0, since scripts never see pointers.
    static int32_t ElementWord(const KRElement* element, const char* event);

    // Calls the script function named after the event with one word per
    // argument and returns its result. An object whose machine was never
    // set, or whose class lacks the event, gets a report and 0.
    static int32_t RaiseEvent(VMCore* machine, const char* event, std::initializer_list<int32_t> arguments);
};
