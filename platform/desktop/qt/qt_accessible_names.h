// Names for a dialog's controls as a screen reader hears them. A control
// that shows no text of its own (an edit box) is named by its label, as the
// platform's screen readers take it: the static text just before it in the
// template, or, when the template puts that elsewhere, the static text that
// stands on its line to its left. Qt gives a widget the text of the QLabel
// whose buddy it is as its accessible name, so the label becomes its buddy.
#pragma once

class QWidget;

// `dialog`'s child widgets, in the order of its template (their creation
// order, before any is raised or lowered), get their labels.
void KQtNameControlsByLabels(QWidget& dialog);
