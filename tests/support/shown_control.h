// Looks up a control in the record the headless desktop kept of a dialog.
#pragma once

#include "platform/desktop/headless/headless_desktop.h"

// The control with that id as the dialog showed it, or NULL.
inline const KControlView* Control(const KShownDialog& shown, int id) {
    for (const KControlView& c : shown.view.controls) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}
