/*
 * Turns a platform request for a message box or a common dialog into a Qt dialog object, and later
 * reads the finished object back into the platform's own terms. The two directions mirror each
 * other: one button table serves making and reading, and fonts and colours have a converter each
 * way. The request is needed again when the answer is read, because it supplies the values a
 * person cancelled out of or the dialog has no control for. The same dpi belongs in both calls, or
 * a font's pixel height comes back scaled.
 */
#include "platform/desktop/qt/qt_modal_widgets.h"

#include "platform/desktop/qt/qt_font_match.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

// Qt's own button for each answer a box can give.
struct BoxButton {
    KAnswerButton answer;
    QMessageBox::StandardButton button;
};

// Searched by answer when a box is made and by Qt button when its outcome is read, so each side
// may appear only once. An answer with no row here would add no button of its own.
constexpr BoxButton kBoxButtons[] = {
    {KAnswerButton::kOk, QMessageBox::Ok},         {KAnswerButton::kCancel, QMessageBox::Cancel},
    {KAnswerButton::kAbort, QMessageBox::Abort},   {KAnswerButton::kRetry, QMessageBox::Retry},
    {KAnswerButton::kIgnore, QMessageBox::Ignore}, {KAnswerButton::kYes, QMessageBox::Yes},
    {KAnswerButton::kNo, QMessageBox::No},
};

QMessageBox::StandardButton StandardButtonOf(KAnswerButton answer) {
    for (const BoxButton& b : kBoxButtons) {
        if (b.answer == answer) {
            return b.button;
        }
    }
    // NoButton is zero, which KQtMakeMessageBox relies on: a default answer without a row tests
    // false there and no default is set.
    return QMessageBox::NoButton;
}

QMessageBox::Icon IconOf(KBoxIcon icon) {
    switch (icon) {
    case KBoxIcon::kError:
        return QMessageBox::Critical;
    case KBoxIcon::kQuestion:
        return QMessageBox::Question;
    case KBoxIcon::kWarning:
        return QMessageBox::Warning;
    case KBoxIcon::kInformation:
        return QMessageBox::Information;
    case KBoxIcon::kNone:
        break;
    }
    return QMessageBox::NoIcon;
}

// A COLORREF holds red in its low byte, then green, then blue.
QColor ColorOf(COLORREF c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// Inverse of ColorOf: red 255, green 128, blue 0 gives 0x000080FF. The alpha channel is dropped,
// as the top byte stays zero.
COLORREF ColorRefOf(const QColor& c) {
    return static_cast<COLORREF>(c.red()) | (static_cast<COLORREF>(c.green()) << 8) |
           (static_cast<COLORREF>(c.blue()) << 16);
}

// A point size wins over a height when both are given; with neither, the font keeps Qt's default
// size. The height path divides by `dpi`, which must not be zero.
QFont FontOf(const KFontChoice& f, int dpi) {
    QFont font;
    if (!f.faceName.empty()) {
        // The dialog lists the faces installed; one asked for by a name the
        // system knows only to stand another in for opens on that one, as
        // every program on the desktop would draw it, not on the list's first.
        font.setFamily(KQtMatchedFamily(QString::fromUtf8(f.faceName)));
    }
    // Point sizes travel in tenths: 105 is 10.5 points.
    if (f.pointSize > 0) {
        font.setPointSizeF(f.pointSize / 10.0);
    } else if (f.height != 0) {
        // A negative height is the character height, a positive one the cell
        // height; either way near enough to the size a person picked.
        font.setPointSizeF(std::abs(f.height) * 72.0 / dpi);
    }
    // Zero means no weight was asked for and leaves Qt's normal one. Others are held to 100 to
    // 900, so 950 becomes 900 before the cast.
    if (f.weight > 0) {
        font.setWeight(static_cast<QFont::Weight>(std::clamp<LONG>(f.weight, 100, 900)));
    }
    font.setItalic(f.italic != 0);
    font.setUnderline(f.underline != 0);
    font.setStrikeOut(f.strikeOut != 0);
    return font;
}

// Writes the size both ways, so that a reader of either field sees the choice: 10.5 points at 96
// dpi gives a pointSize of 105 and a height of -14, negative because it is the character height.
// The height is rounded to whole pixels, while the tenths keep the finer value that FontOf
// prefers.
KFontChoice ChoiceOf(const QFont& font, const KFontChoice& before, int dpi) {
    KFontChoice f = before; // what the dialog does not choose stays as given
    f.faceName = font.family().toStdString();
    f.pointSize = static_cast<int>(std::lround(font.pointSizeF() * 10));
    f.height = -static_cast<LONG>(std::lround(font.pointSizeF() * dpi / 72.0));
    // A width carried over from the request would stretch the newly chosen face; zero lets the
    // height decide it.
    f.width = 0;
    f.weight = font.weight();
    f.italic = font.italic() ? 1 : 0;
    f.underline = font.underline() ? 1 : 0;
    f.strikeOut = font.strikeOut() ? 1 : 0;
    return f;
}

QFileDialog* MakeFileDialog(const KCommonDialogRequest& r, QWidget* parent) {
    auto* dialog = new QFileDialog(parent, QString::fromUtf8(r.title));
    // Qt's own dialog: a native one may block in a loop of its own.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    const bool save = r.kind == KCommonDialogKind::kFileSave;
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // mustExist counts only when opening; a save dialog has to accept a name that is not there
    // yet.
    dialog->setFileMode(!save && r.options.mustExist ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
    // Qt asks before overwriting unless told not to, so only the refusal needs setting.
    if (save && !r.options.confirmOverwrite) {
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    }
    QStringList filters;
    for (const KFileFilter& f : r.filters) {
        filters << KQtNameFilter(f);
    }
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
        // filterIndex counts from 1 and the list from 0: with three filters, 0 and 1 both select
        // the first, and 5 selects the last. The clamp needs a list that is not empty, since its
        // upper bound would otherwise lie below its lower one.
        const int index = std::clamp(r.filterIndex, 1, static_cast<int>(filters.size())) - 1;
        dialog->selectNameFilter(filters[index]);
    }
    if (!r.initialDir.empty()) {
        dialog->setDirectory(QString::fromUtf8(r.initialDir));
    }
    if (!r.defaultExt.empty()) {
        dialog->setDefaultSuffix(QString::fromUtf8(r.defaultExt));
    }
    // Comes after setDirectory because a name with a full path moves the dialog to that file's
    // folder; the other way round, initialDir would override it.
    if (!r.fileName.empty()) {
        dialog->selectFile(QString::fromUtf8(r.fileName));
    }
    return dialog;
}

QPrintDialog* MakePrintDialog(const KCommonDialogRequest& r, QWidget* parent) {
    auto* printer = new QPrinter();
    auto* dialog = new QPrintDialog(printer, parent);
    // QPrintDialog does not own a printer handed to it. The destroyed signal comes from the
    // QObject base, after the dialog's own destructor has run, so the printer outlives every use
    // the dialog makes of it.
    QObject::connect(dialog, &QObject::destroyed, [printer] { delete printer; });
    const KPrintChoice& p = r.print;
    printer->setCopyCount(std::max<int>(p.copies, 1));
    // Without a highest page the dialog keeps its own limits.
    if (p.maxPage > 0) {
        dialog->setMinMax(p.minPage, p.maxPage);
    }
    if (p.range == KPrintRange::kPages) {
        printer->setPrintRange(QPrinter::PageRange);
        printer->setFromTo(p.fromPage, p.toPage);
    }
    QAbstractPrintDialog::PrintDialogOptions options = dialog->options();
    options.setFlag(QAbstractPrintDialog::PrintPageRange, r.options.pageRange);
    options.setFlag(QAbstractPrintDialog::PrintSelection, r.options.selection);
    options.setFlag(QAbstractPrintDialog::PrintToFile, r.options.printToFile);
    options.setFlag(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog->setOptions(options);
    if (!r.title.empty()) {
        dialog->setWindowTitle(QString::fromUtf8(r.title));
    }
    return dialog;
}

// The page numbers are overwritten only when a page range was chosen; otherwise they stay as the
// request had them, and `range` tells whether they count.
KPrintChoice PrintChoiceOf(QPrintDialog& dialog, const KPrintChoice& before) {
    KPrintChoice p = before;
    QPrinter* printer = dialog.printer();
    p.copies = static_cast<WORD>(std::max(printer->copyCount(), 1));
    switch (printer->printRange()) {
    case QPrinter::PageRange:
        p.range = KPrintRange::kPages;
        p.fromPage = static_cast<WORD>(printer->fromPage());
        p.toPage = static_cast<WORD>(printer->toPage());
        break;
    case QPrinter::Selection:
        p.range = KPrintRange::kSelection;
        break;
    default:
        p.range = KPrintRange::kAll;
        break;
    }
    p.collate = printer->collateCopies();
    // Printing to a file shows on the printer as PDF output, not as a flag of its own.
    p.printToFile = printer->outputFormat() == QPrinter::PdfFormat;
    p.printer = printer->printerName().toStdString();
    return p;
}

} // namespace

QMessageBox* KQtMakeMessageBox(const KMessageBoxRequest& request, QWidget* parent) {
    auto* box = new QMessageBox(IconOf(request.icon), QString::fromUtf8(request.caption),
                                QString::fromUtf8(request.text), QMessageBox::NoButton, parent,
                                // a box is never minimised or maximised
                                Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                    Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // A box shows its text as it stands, as the dialogs' labels do: an item's
    // data such as "<b>x</b> & y" is no markup for Qt to guess at.
    box->setTextFormat(Qt::PlainText);
    for (const KAnswerButton answer : request.buttons) {
        box->addButton(StandardButtonOf(answer));
    }
    if (const QMessageBox::StandardButton shown = StandardButtonOf(request.defaultButton)) {
        box->setDefaultButton(shown);
    }
    return box;
}

int KQtMessageBoxAnswer(const QMessageBox& box) {
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked) {
        return 0;
    }
    // A button that is not one of Qt's standard ones reads as NoButton, which has no row in the
    // table, and so ends as 0.
    const QMessageBox::StandardButton which = box.standardButton(clicked);
    for (const BoxButton& b : kBoxButtons) {
        if (b.button == which) {
            return static_cast<int>(b.answer);
        }
    }
    return 0;
}

QString KQtNameFilter(const KFileFilter& filter) {
    QString patterns = QString::fromUtf8(filter.pattern);
    // Qt separates patterns by spaces: "*.txt; *.dat" becomes "*.txt *.dat" once simplified() has
    // merged the double space. With the description "Data" the result is "Data (*.txt *.dat)".
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    patterns = patterns.simplified();
    // Qt reads the patterns from the last parentheses of the string, so a
    // description that already shows them in its own must not come twice.
    QString description = QString::fromUtf8(filter.description).trimmed();
    const QString shown = QStringLiteral("(") + patterns + QStringLiteral(")");
    if (description.endsWith(shown)) {
        return description;
    }
    if (description.isEmpty()) {
        return shown;
    }
    return description + QStringLiteral(" ") + shown;
}

QDialog* KQtMakeCommonDialog(const KCommonDialogRequest& request, QWidget* parent, int dpi) {
    switch (request.kind) {
    case KCommonDialogKind::kFileOpen:
    case KCommonDialogKind::kFileSave:
        return MakeFileDialog(request, parent);
    case KCommonDialogKind::kFont: {
        auto* dialog = new QFontDialog(FontOf(request.font, dpi), parent);
        dialog->setOption(QFontDialog::DontUseNativeDialog);
        return dialog;
    }
    case KCommonDialogKind::kColor: {
        // Qt keeps custom colours for the whole process, not for one dialog, hence the static
        // calls here and in KQtCommonDialogAnswer.
        for (int i = 0; i < static_cast<int>(request.customColors.size()); ++i) {
            QColorDialog::setCustomColor(i, ColorOf(request.customColors[i]));
        }
        auto* dialog = new QColorDialog(ColorOf(request.color), parent);
        dialog->setOption(QColorDialog::DontUseNativeDialog);
        return dialog;
    }
    case KCommonDialogKind::kPrint:
        return MakePrintDialog(request, parent);
    }
    return nullptr;
}

KModalAnswer KQtCommonDialogAnswer(const KCommonDialogRequest& request, QDialog& dialog, int result,
                                   int dpi) {
    KModalAnswer answer;
    answer.code =
        static_cast<int>(result == QDialog::Accepted ? KAnswerButton::kOk : KAnswerButton::kCancel);
    // Filled from the request first, so a cancelled dialog hands back the values it was opened
    // with, beside the cancel code.
    answer.filterIndex = request.filterIndex;
    answer.font = request.font;
    answer.color = request.color;
    answer.customColors = request.customColors;
    answer.print = request.print;
    if (result != QDialog::Accepted) {
        return answer;
    }
    if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
        const QStringList chosen = files->selectedFiles();
        answer.path = chosen.isEmpty() ? std::string() : chosen.front().toStdString();
        // Filters were added in the request's order, so the position plus one is its filterIndex
        // again: the third is found at 2 and answers 3. A dialog without filters finds nothing and
        // keeps the request's index.
        const int at = files->nameFilters().indexOf(files->selectedNameFilter());
        answer.filterIndex = at >= 0 ? at + 1 : request.filterIndex;
    } else if (auto* fonts = qobject_cast<QFontDialog*>(&dialog)) {
        answer.font = ChoiceOf(fonts->selectedFont(), request.font, dpi);
    } else if (auto* colors = qobject_cast<QColorDialog*>(&dialog)) {
        answer.color = ColorRefOf(colors->selectedColor());
        // The count comes from the request's colours copied above, so as many are read back as
        // were set.
        for (int i = 0; i < static_cast<int>(answer.customColors.size()); ++i) {
            answer.customColors[i] = ColorRefOf(QColorDialog::customColor(i));
        }
    } else if (auto* print = qobject_cast<QPrintDialog*>(&dialog)) {
        answer.print = PrintChoiceOf(*print, request.print);
    }
    return answer;
}
