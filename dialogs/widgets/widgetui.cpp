/*
 * Implements TWindowUi with Qt Widgets. Message boxes and file dialogs are modal, parented to the
 * active window, and use the application's display name as the title. File dialogs are built from
 * a TFileDialogRequest, with DialogFilter turning its filter pairs into Qt's filter string. Text
 * crosses between core and screen through ToQString and FromQString. Cursor and progress calls are
 * forwarded to the optional progress panel.
 */
#include "dialogs/widgets/widgetui.h"

#include "imaging/widgets/imagefilenamedialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringDecoder>

namespace vek {

QString ToQString(const std::string& s)
{
    // A stateless decoder carries no partial sequence between calls. Any invalid byte makes the
    // whole string be read again as Latin-1; a lone byte 0xE9, for example, is invalid UTF-8 and
    // becomes "é".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
    if (utf8.hasError())
        return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    return text;
}

// toStdString encodes as UTF-8, so text the user typed comes back to the core as UTF-8 bytes.
std::string FromQString(const QString& s) { return s.toStdString(); }

QString DialogFilter(const TFileDialogRequest& request)
{
    QStringList filters;
    for (const auto& [caption, patterns] : request.filters) {
        QStringList all;
        // Patterns are split on ';' with empty parts skipped. "*.VEK" gives "*.VEK *.vek", while
        // "*" is added once because both its cases match.
        for (const QString& p : ToQString(patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            all << p.toUpper();
            if (p.toLower() != p.toUpper())
                all << p.toLower();
        }
        QString c = ToQString(caption);
        // The caption's own parenthesised pattern list is replaced by the rebuilt one: "VEK files
        // (*.VEK)" becomes "VEK files (*.VEK *.vek)", and several filters are joined with ";;".
        const auto paren = c.indexOf(QLatin1Char('('));
        if (paren >= 0)
            c = c.left(paren).trimmed();
        filters << c + QStringLiteral(" (") + all.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

void TWidgetUserInterface::ErrorMessage(const std::string& text)
{
    // The error beep comes before the box opens; activeWindow may be null, which leaves the box
    // without a parent.
    QApplication::beep();
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), ToQString(text), QMessageBox::Ok,
        QApplication::activeWindow());
    box.exec();
}

void TWidgetUserInterface::InformationMessage(const std::string& text)
{
    QMessageBox box(QMessageBox::Information, QGuiApplication::applicationDisplayName(), ToQString(text),
        QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool TWidgetUserInterface::WarningYesNo(const std::string& text)
{
    QApplication::beep();
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), ToQString(text),
        QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    // Both Enter and Esc give "No", so the question answers false unless Yes is chosen.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool TWidgetUserInterface::WarningOkCancel(const std::string& text)
{
    QApplication::beep();
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), ToQString(text),
        QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
    // Only Ok gives true; any other way of closing the box counts as Cancel.
    return box.exec() == QMessageBox::Ok;
}

std::optional<std::string> TWidgetUserInterface::ImageFileNameDialog()
{
    TGetImageFileNameF dialog(QApplication::activeWindow());
    // The dialog is filled with the last accepted text; the text is stored only on acceptance, so
    // Cancel keeps the earlier one.
    dialog.FileNameEdit()->setText(FImageFileName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    FImageFileName = dialog.FileNameEdit()->text();
    return FromQString(FImageFileName);
}

std::optional<std::string> TWidgetUserInterface::OpenFileDialog(const TFileDialogRequest& request)
{
    const QString fn = QFileDialog::getOpenFileName(
        QApplication::activeWindow(), ToQString(request.title), ToQString(request.initialDir), DialogFilter(request));
    // getOpenFileName returns an empty string when cancelled, which becomes nullopt.
    if (fn.isEmpty())
        return std::nullopt;
    return FromQString(fn);
}

std::optional<std::string> TWidgetUserInterface::SaveFileDialog(const TFileDialogRequest& request)
{
    QFileDialog dialog(
        QApplication::activeWindow(), ToQString(request.title), ToQString(request.initialDir), DialogFilter(request));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt adds the suffix only to a name typed without an extension.
    if (!request.defaultExtension.empty())
        dialog.setDefaultSuffix(ToQString(request.defaultExtension));
    // An accepted dialog with no selected file is treated like a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return FromQString(dialog.selectedFiles().constFirst());
}

// The override cursor of the application is itself a stack: calls nest.
void TWidgetUserInterface::SetBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

// Each call removes one SetBusyCursor, so the two calls must be paired.
void TWidgetUserInterface::RestoreCursor() { QApplication::restoreOverrideCursor(); }

void TWidgetUserInterface::ShowProgress(bool visible)
{
    // The QPointer is null until a panel is set, and again after the panel is destroyed; the
    // progress calls then do nothing.
    if (FPanel)
        FPanel->setRunning(visible);
}

void TWidgetUserInterface::SetProgress(int percent)
{
    if (FPanel)
        FPanel->setPercent(percent);
}

void TWidgetUserInterface::SetProgressText(const std::string& text)
{
    if (FPanel)
        FPanel->setText(ToQString(text));
}

} // namespace vek
