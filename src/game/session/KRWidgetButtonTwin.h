// A push button joined to others as twins: whenever one of them changes
// state, all of them show that state's picture, until one changes again.
// The set is shared by its members and freed by the last one.
#pragma once

#include <cstdint>
#include <set>

#include "ui/widgets/QLWidgetButton.h"

template <class R>
class KRWidgetButtonTwin : public QLWidgetButton<R> {
public:
    using Twins = std::set<KRWidgetButtonTwin*>;

    KRWidgetButtonTwin() : mpTwins(new Twins{this}) {}
    ~KRWidgetButtonTwin() override {
        mpTwins->erase(this);
        if (mpTwins->empty()) delete mpTwins;
    }

    QLUIEvent* ProcessInput(const QLUIInput& input) override {
        QLUIEvent* event = QLWidgetButton<R>::ProcessInput(input);
        if (this->mulState != mulLastState) {
            for (KRWidgetButtonTwin* twin : *mpTwins) twin->mulTwinState = this->mulState;
            mulLastState = this->mulState;
        }
        return event;
    }

    QLResourceWidgetID TransformStateIntoID() override { return this->ButtonID(mulTwinState); }

    // Joins the other's set into this one.
    void AddTwin(KRWidgetButtonTwin* other) {
        if (other == nullptr || other->mpTwins == mpTwins) return;
        Twins* old = other->mpTwins;
        for (KRWidgetButtonTwin* twin : *old) {
            mpTwins->insert(twin);
            twin->mpTwins = mpTwins;
        }
        delete old;
    }

    // Leaves its set to stand alone.
    void LeaveTwins() {
        if (mpTwins->size() == 1) return;
        mpTwins->erase(this);
        mpTwins = new Twins{this};
    }

    Twins* mpTwins;
    uint32_t mulLastState = 0;  // the state at the end of the previous input pass
    uint32_t mulTwinState = 0;  // the state shown: the last any twin moved to
};
