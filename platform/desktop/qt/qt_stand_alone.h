// A box or a dialog with no window of the program's on the screen to stand
// over: a dialog to the window manager all the same, standing over none.
#pragma once

class QWidget;

// Qt names the hidden leader of the program's windows (never shown, one
// pixel) as the window that a dialog without a parent stands over; window
// managers refuse that (mutter warns of every one) and learn nothing from
// it. This keeps the dialog's kind, decorations and modality, and gives it
// no such window. For a top-level dialog not yet shown, after its flags are
// set; one with a parent stands over it, as it should, and is left alone.
void KQtStandAlone(QWidget& window);
