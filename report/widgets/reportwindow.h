#pragma once

#include "dialogs/widgets/windowui.h"

#include <QMainWindow>
#include <QSyntaxHighlighter>
#include <QTextEdit>

#include <functional>
#include <optional>
#include <string>

class QAction;
class QToolBar;
class QUrl;

namespace vek {

class TIniFile;

// The report's editor: a rich text editor in which a click on a hyperlink
// opens it (a drag that selects text does not).
class TReportEditor : public QTextEdit {
    Q_OBJECT

public:
    explicit TReportEditor(QWidget* parent = nullptr);

signals:
    void linkClicked(const QString& href);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    QString FPressedAnchor;
};

// Shows the hyperlinks of a rich text editor in the link colour of its
// palette, whatever colour the document gives them (the blue of a link reads
// badly on a dark theme). Only the display changes: the document, and every
// file saved from it, keeps its own colours.
class TLinkColour : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit TLinkColour(QTextEdit& editor);

protected:
    void highlightBlock(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTextEdit& FEditor;
};

// The report window: the program's log. Lines come in through `add` (the
// workspace's ReportProc); the user may edit, save, export, print and clear
// the report. Closing the window hides it and records where it was.
class TvekLstF : public QMainWindow {
    Q_OBJECT

public:
    // Opens a file or address with the system's handler.
    using TOpenUrl = std::function<bool(const QUrl&)>;

    // ui answers the file dialogs and shows the errors; settings (may be
    // null) holds the window placement.
    explicit TvekLstF(TWindowUi& ui, TIniFile* settings = nullptr, QWidget* parent = nullptr);
    ~TvekLstF() override;

    std::string ProgramName;
    std::string ProgVersion;
    std::string CopyYear;

    void Setup(const std::string& n, const std::string& v, const std::string& cy, int hc);
    // Clears the report and writes its three header lines.
    void Initialize();
    // Writes one report line; "@H" + text is a heading.
    void add(const std::string& s);

    int helpContext() const { return FHelpContext; }
    TReportEditor* Editor() const { return FEditor; }
    QTextDocument* document() const;

    // The file operations of the menu, without dialogs or message boxes:
    // each returns an empty text or the error message.
    QString saveText(const QString& path);
    QString saveRtf(const QString& path);
    QString exportPdf(const QString& path);
    QString openText(const QString& path);
    QString openRtf(const QString& path);

    void setSettings(TIniFile* settings) { FSettings = settings; }
    // Replaces the system's handler for links and the exported PDF.
    void setOpenUrl(TOpenUrl open) { FOpenUrl = std::move(open); }
    // "About...": in place of the about box that the windows share; with no
    // handler the entry is disabled.
    void setAboutHandler(std::function<void()> about);

public slots:
    // Menu entries.
    void OpenTxtClick();
    void OpenRtfClick();
    void SaveTxtClick();
    void SaveRtfClick();
    void ClearClick();
    void PrintClick();
    void ExportPdfClick();
    void Exit1Click();
    void Contents1Click();

    TLinkColour* linkColour() const { return FLinks; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolBars();
    void updateFormatActions();
    void mergeFormat(const QTextCharFormat& fmt);
    void insertPicture();
    void insertHyperlink();
    void toggleList(int style);
    void changeIndent(int delta);
    void pickColor(bool background);
    std::optional<QString> askOpen(const char* caption, const char* pattern);
    std::optional<QString> askSave(const char* caption, const char* pattern);
    void report(const QString& error);
    QString replaceDocument(const std::function<QString(QTextDocument&)>& read);
    void restorePlacement();
    void savePlacement();

    TWindowUi& FUi;
    TIniFile* FSettings = nullptr;
    TOpenUrl FOpenUrl;
    std::function<void()> FAbout;
    int FHelpContext = 503;
    QString FLastFolder;

    TReportEditor* FEditor = nullptr;
    TLinkColour* FLinks = nullptr;
    QToolBar* FEditBar = nullptr;
    QToolBar* FFormatBar = nullptr;
    QAction* FAboutAction = nullptr;
    QAction* FBold = nullptr;
    QAction* FItalic = nullptr;
    QAction* FUnderline = nullptr;
    QAction* FStrike = nullptr;
    QAction* FSubscript = nullptr;
    QAction* FSuperscript = nullptr;
    QAction* FAlignLeft = nullptr;
    QAction* FAlignCenter = nullptr;
    QAction* FAlignRight = nullptr;
};

} // namespace vek
