// The widgets of the modal things a desktop shows for the platform, and how
// their outcome reads as the platform's answer. Each is only made here; the
// desktop shows it with open() and answers when it finishes.
#pragma once

#include "platform/desktop/desktop.h"

#include <QDialog>
#include <QMessageBox>

// A box with the request's icon, buttons and default button.
QMessageBox* KQtMakeMessageBox(const KMessageBoxRequest& request, QWidget* parent);
// The KAnswerButton that closed it, as the answer's code; 0 for none.
int KQtMessageBoxAnswer(const QMessageBox& box);

// The file, font, colour or print dialog with the request's arguments.
// `dpi` converts a font's height in pixels to points and back.
QDialog* KQtMakeCommonDialog(const KCommonDialogRequest& request, QWidget* parent, int dpi);
KModalAnswer KQtCommonDialogAnswer(const KCommonDialogRequest& request, QDialog& dialog, int result,
                                   int dpi);

// "Text files (*.txt)" and "*.txt;*.dat" as Qt's one filter string.
QString KQtNameFilter(const KFileFilter& filter);
