/*
 * Implements the report listing window: a main window around a rich text editor that the program
 * appends lines to, that the user can format, and that can be saved, reopened, printed or exported
 * as PDF. TReportEditor turns a left click that starts and ends on the same link, without
 * selecting text, into linkClicked, and TLinkColour paints anchors in the palette's link colour,
 * repainting when the palette changes. The window builds its menus and tool bars once; format
 * buttons act on the editor's cursor and are kept in step with it by updateFormatActions. Opening
 * a file fills a new document offscreen and swaps it in only on success.
 */
#include "report/widgets/reportwindow.h"

#include "dialogs/widgets/about.h"
#include "dialogs/widgets/helpwindow.h"
#include "dialogs/widgets/placement.h"
#include "dialogs/widgets/widgetui.h"
#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "report/reportdocument.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <memory>

namespace vek {

namespace {

// Settings key under which the window placement is loaded and saved.
const std::string kPlacementKey = "vekLstF";
// Pictures wider than this are shown scaled down.
constexpr int kMaxPictureWidth = 600;

// A tool bar action with its theme icon; without an icon theme the button
// shows the short text instead.
QAction* MakeAction(QObject* parent, const QString& text, const char* icon, const QString& shortText)
{
    // The full text is also the tool tip, so a button showing only its short text still names its
    // command.
    auto* a = new QAction(text, parent);
    a->setToolTip(text);
    a->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
    if (a->icon().isNull())
        a->setIconText(shortText);
    return a;
}

} // namespace

// ------------------------------------------------------------------ editor --

TReportEditor::TReportEditor(QWidget* parent) : QTextEdit(parent)
{
    // Tracking on both the editor and its viewport delivers move events without a pressed button,
    // so mouseMoveEvent can switch the pointer over links.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

void TReportEditor::mousePressEvent(QMouseEvent* e)
{
    // Only a left press remembers the link under it; any other press clears it, so a release can
    // only fire for a left press that began on a link.
    FPressedAnchor = e->button() == Qt::LeftButton ? anchorAt(e->position().toPoint()) : QString();
    QTextEdit::mousePressEvent(e);
}

void TReportEditor::mouseReleaseEvent(QMouseEvent* e)
{
    // The base class runs first, so the selection this press and release made is final before it
    // is checked.
    QTextEdit::mouseReleaseEvent(e);
    // The remembered link is taken and cleared before checking, so a later release without a new
    // press cannot fire it again.
    const QString href = FPressedAnchor;
    FPressedAnchor.clear();
    // A drag that selected text is no click, nor is a release over another link or over plain
    // text.
    if (e->button() == Qt::LeftButton && !href.isEmpty() && !textCursor().hasSelection()
        && anchorAt(e->position().toPoint()) == href)
        emit linkClicked(href);
}

void TReportEditor::mouseMoveEvent(QMouseEvent* e)
{
    QTextEdit::mouseMoveEvent(e);
    // The cursor is set on the viewport, the widget actually under the mouse.
    viewport()->setCursor(anchorAt(e->position().toPoint()).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
}

// ------------------------------------------------------------- link colour --

// Owned by the editor: it outlives the documents the editor is given.
TLinkColour::TLinkColour(QTextEdit& editor) : QSyntaxHighlighter(static_cast<QObject*>(&editor)), FEditor(editor)
{
    // The filter lets eventFilter see the editor's palette changes, which the highlighter would
    // not otherwise get.
    editor.installEventFilter(this);
}

bool TLinkColour::eventFilter(QObject* watched, QEvent* event)
{
    // a new theme: the editor has its new palette by now
    if (watched == &FEditor && event->type() == QEvent::PaletteChange)
        rehighlight();
    // The event is always passed on; the filter never swallows it.
    return QSyntaxHighlighter::eventFilter(watched, event);
}

// setFormat changes only the layout, not the stored text, so saved files keep each link's own
// colour while the screen shows the palette's.
void TLinkColour::highlightBlock(const QString& /*text*/)
{
    const QTextBlock block = currentBlock();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        // Only fragments whose stored format is an anchor are coloured; setFormat takes positions
        // relative to the block, hence the subtraction.
        if (!f.isValid() || !f.charFormat().isAnchor())
            continue;
        QTextCharFormat link;
        // Read from the palette on each pass, so the rehighlight after a theme change picks up the
        // new colour.
        link.setForeground(FEditor.palette().color(QPalette::Link));
        setFormat(f.position() - block.position(), f.length(), link);
    }
}

// ------------------------------------------------------------------ window --

TvekLstF::TvekLstF(TWindowUi& ui, TIniFile* settings, QWidget* parent)
    : QMainWindow(parent, Qt::Window), FUi(ui), FSettings(settings)
{
    setObjectName(QStringLiteral("vekLstF"));
    setWindowTitle(QStringLiteral("Report listing"));
    resize(760, 560);

    FEditor = new TReportEditor(this);
    FEditor->setObjectName(QStringLiteral("Editor"));
    // No wrapping keeps the columns of report lines, which the fixed-pitch default font set below
    // lines up.
    FEditor->setLineWrapMode(QTextEdit::NoWrap);
    FEditor->setAcceptRichText(true);
    FEditor->document()->setDefaultFont(QFont(QStringLiteral("Courier new"), 10));
    setCentralWidget(FEditor);
    // The lambda reads FOpenUrl at click time, so it may be assigned after this connection.
    connect(FEditor, &TReportEditor::linkClicked, this, [this](const QString& href) { FOpenUrl(QUrl(href)); });
    // Given the editor as parent, the highlighter attaches to the editor's current document;
    // replaceDocument moves it to each new one.
    FLinks = new TLinkColour(*FEditor);

    // Opens links and exported PDFs; the result tells whether any program took the URL, which
    // ExportPdfClick uses.
    FOpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    // Actions connect to FEditor, so they are built after it.
    buildActions();
    restorePlacement();
}

TvekLstF::~TvekLstF() = default;

QTextDocument* TvekLstF::document() const { return FEditor->document(); }

// Stores the texts Initialize passes to ReportInitialize and the help context F1 opens; call it
// before Initialize.
void TvekLstF::Setup(const std::string& n, const std::string& v, const std::string& cy, int hc)
{
    ProgramName = n;
    ProgVersion = v;
    CopyYear = cy;
    FHelpContext = hc;
}

// Fills the document through ReportInitialize with the current time; Clear uses the same path.
void TvekLstF::Initialize()
{
    ReportInitialize(
        *document(), ToQString(ProgramName), ToQString(ProgVersion), ToQString(CopyYear), QDateTime::currentDateTime());
    // The plain format is set after filling, so text typed next does not take the last format
    // ReportInitialize used.
    FEditor->setCurrentCharFormat(ReportPlainFormat());
    FEditor->moveCursor(QTextCursor::End);
}

void TvekLstF::add(const std::string& s)
{
    QScrollBar* bar = FEditor->verticalScrollBar();
    // The view follows new lines only when the window is shown and was at the bottom before; a
    // user who scrolled up stays where they are.
    const bool atEnd = isVisible() && bar->value() == bar->maximum();
    // The user's undo steps do not reach across lines the program wrote,
    // and a long report keeps no undo history of its own.
    QTextDocument* doc = document();
    // The previous setting is restored afterwards, so the user's own edits keep whatever undo the
    // document had.
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    ReportAdd(*doc, ToQString(s));
    doc->setUndoRedoEnabled(undo);
    if (atEnd)
        bar->setValue(bar->maximum());
}

// Each returns an error text, empty on success, which report shows.
QString TvekLstF::saveText(const QString& path) { return SaveReportText(*document(), path); }
QString TvekLstF::saveRtf(const QString& path) { return SaveReportRtf(*document(), path); }
QString TvekLstF::exportPdf(const QString& path) { return ExportReportPdf(*document(), path); }

QString TvekLstF::openText(const QString& path)
{
    // Capturing the path by reference is fine: replaceDocument calls the reader before it returns.
    return replaceDocument([&path](QTextDocument& doc) { return OpenReportText(doc, path); });
}

QString TvekLstF::openRtf(const QString& path)
{
    return replaceDocument([&path](QTextDocument& doc) { return OpenReportRtf(doc, path); });
}

// A long file is read into a document no view is watching, which is many
// times faster; the editor shows it when it is complete, and a file that
// fails leaves the report as it was.
QString TvekLstF::replaceDocument(const std::function<QString(QTextDocument&)>& read)
{
    // The new document takes the editor's default font, so text read without a font looks as
    // before.
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(document()->defaultFont());
    // On failure the unique_ptr frees the half-read document and the editor keeps its old one.
    if (QString error = read(*doc); !error.isEmpty())
        return error;
    // The editor frees the document it made itself; one we made is ours to free.
    const QPointer<QTextDocument> old = document();
    // Parenting to the editor marks the document as one this window made, which is how the next
    // swap knows to delete it.
    doc->setParent(FEditor);
    FEditor->setDocument(doc.release());
    // The highlighter would otherwise keep colouring the old document.
    FLinks->setDocument(FEditor->document());
    if (old && old->parent() == FEditor)
        delete old;
    // Typing after a load starts with the plain report format.
    FEditor->setCurrentCharFormat(ReportPlainFormat());
    return {};
}

// An empty function disables the About entry; a non-empty one replaces the shared about box set in
// buildMenus.
void TvekLstF::setAboutHandler(std::function<void()> about)
{
    FAbout = std::move(about);
    FAboutAction->setEnabled(static_cast<bool>(FAbout));
}

// ------------------------------------------------------------ menu entries --

std::optional<QString> TvekLstF::askOpen(const char* caption, const char* pattern)
{
    // Gives nothing on cancel; a chosen file's folder becomes the start folder of the next open,
    // save or picture dialog.
    TFileDialogRequest request;
    request.title = "Open";
    request.filters = {{caption, pattern}};
    request.initialDir = FromQString(FLastFolder);
    const auto fn = FUi.OpenFileDialog(request);
    if (!fn)
        return std::nullopt;
    const QString path = ToQString(*fn);
    FLastFolder = QFileInfo(path).absolutePath();
    return path;
}

std::optional<QString> TvekLstF::askSave(const char* caption, const char* pattern)
{
    TFileDialogRequest request;
    request.title = "Save listing file";
    request.filters = {{caption, pattern}};
    request.initialDir = FromQString(FLastFolder);
    request.mustExist = false;
    // The extension is the pattern without its leading "*.", so "*.rtf" gives "rtf"; every pattern
    // passed here has that shape.
    request.defaultExtension = std::string(pattern).substr(2);
    const auto fn = FUi.SaveFileDialog(request);
    if (!fn)
        return std::nullopt;
    const QString path = ToQString(*fn);
    FLastFolder = QFileInfo(path).absolutePath();
    return path;
}

// Only a non-empty text shows a box, so callers pass any load or save result straight through.
void TvekLstF::report(const QString& error)
{
    if (!error.isEmpty())
        FUi.ErrorMessage(FromQString(error));
}

void TvekLstF::OpenTxtClick()
{
    if (const auto fn = askOpen("TXT files", "*.txt"))
        report(openText(*fn));
}

void TvekLstF::OpenRtfClick()
{
    if (const auto fn = askOpen("RT files", "*.rtf"))
        report(openRtf(*fn));
}

void TvekLstF::SaveTxtClick()
{
    if (const auto fn = askSave("TXT files", "*.txt"))
        report(saveText(*fn));
}

void TvekLstF::SaveRtfClick()
{
    if (const auto fn = askSave("RT files", "*.rtf"))
        report(saveRtf(*fn));
}

// Clear restarts the report through Initialize.
void TvekLstF::ClearClick() { Initialize(); }

void TvekLstF::PrintClick()
{
    // HighResolution prints at the device's resolution rather than the screen's.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Printing a long report runs inside this call, so the busy cursor covers it.
    FUi.SetBusyCursor();
    FEditor->print(&printer);
    FUi.RestoreCursor();
}

void TvekLstF::ExportPdfClick()
{
    const auto fn = askSave("PDF files", "*.pdf");
    if (!fn)
        return;
    FUi.SetBusyCursor();
    const QString error = exportPdf(*fn);
    // A missing PDF viewer is no error: the file is written, and the user
    // learns where.
    const bool opened = error.isEmpty() && FOpenUrl(QUrl::fromLocalFile(*fn));
    // The cursor is restored before any message box appears.
    FUi.RestoreCursor();
    report(error);
    // Opening is tried only after a successful export, so a failed one shows just its error.
    if (error.isEmpty() && !opened)
        FUi.InformationMessage("No program opened the PDF file.\nIt was written to\n" + FromQString(*fn));
}

// close() runs closeEvent, which saves the placement.
void TvekLstF::Exit1Click() { close(); }

// Contents always opens the contents page, while F1 opens the context given to Setup.
void TvekLstF::Contents1Click() { ShowHelp(kHelpContents); }

// ----------------------------------------------------------------- actions --

void TvekLstF::buildActions()
{
    buildMenus();
    buildToolBars();
    // This F1 action sits in no menu; added to the window, its shortcut works anywhere in it.
    auto* help = new QAction(this);
    help->setShortcut(QKeySequence::HelpContents);
    connect(help, &QAction::triggered, this, [this] { ShowHelp(FHelpContext); });
    addAction(help);
    // Both signals are needed: moving to another paragraph can change alignment without changing
    // the character format.
    connect(FEditor, &QTextEdit::currentCharFormatChanged, this, &TvekLstF::updateFormatActions);
    connect(FEditor, &QTextEdit::cursorPositionChanged, this, &TvekLstF::updateFormatActions);
    // One call up front so the buttons match the document before any signal arrives.
    updateFormatActions();
}

void TvekLstF::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    connect(file->addAction(QStringLiteral("Open TXT file ...")), &QAction::triggered, this, &TvekLstF::OpenTxtClick);
    connect(file->addAction(QStringLiteral("Open RT file ...")), &QAction::triggered, this, &TvekLstF::OpenRtfClick);
    connect(file->addAction(QStringLiteral("Save TXT file ...")), &QAction::triggered, this, &TvekLstF::SaveTxtClick);
    connect(file->addAction(QStringLiteral("Save RT file ...")), &QAction::triggered, this, &TvekLstF::SaveRtfClick);
    connect(file->addAction(QStringLiteral("Clear")), &QAction::triggered, this, &TvekLstF::ClearClick);
    QAction* print = file->addAction(QStringLiteral("Print..."));
    print->setShortcut(QKeySequence::Print);
    connect(print, &QAction::triggered, this, &TvekLstF::PrintClick);
    connect(file->addAction(QStringLiteral("Export to PDF ...")), &QAction::triggered, this, &TvekLstF::ExportPdfClick);
    file->addSeparator();
    connect(file->addAction(QStringLiteral("E&xit")), &QAction::triggered, this, &TvekLstF::Exit1Click);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    QAction* all = edit->addAction(QStringLiteral("Select all"));
    all->setShortcut(QKeySequence::SelectAll);
    connect(all, &QAction::triggered, FEditor, &QTextEdit::selectAll);
    QAction* cut = edit->addAction(QStringLiteral("Cut"));
    cut->setShortcut(QKeySequence::Cut);
    connect(cut, &QAction::triggered, FEditor, &QTextEdit::cut);
    QAction* copy = edit->addAction(QStringLiteral("Copy"));
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, FEditor, &QTextEdit::copy);
    QAction* paste = edit->addAction(QStringLiteral("Paste"));
    paste->setShortcut(QKeySequence::Paste);
    connect(paste, &QAction::triggered, FEditor, &QTextEdit::paste);

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    connect(help->addAction(QStringLiteral("Contents")), &QAction::triggered, this, &TvekLstF::Contents1Click);
    help->addSeparator();
    FAboutAction = help->addAction(QStringLiteral("&About..."));
    // Default handler; setAboutHandler can replace or clear it.
    FAbout = [this] { ShowSharedAboutBox(FSettings, this); };
    // FAbout is checked on each trigger, since setAboutHandler may have emptied it.
    connect(FAboutAction, &QAction::triggered, this, [this] {
        if (FAbout)
            FAbout();
    });
}

void TvekLstF::buildToolBars()
{
    FEditBar = addToolBar(QStringLiteral("Edit"));
    FEditBar->setObjectName(QStringLiteral("EditToolBar"));
    QAction* open = MakeAction(this, QStringLiteral("Open RT file"), "document-open", QStringLiteral("Open"));
    connect(open, &QAction::triggered, this, &TvekLstF::OpenRtfClick);
    QAction* save = MakeAction(this, QStringLiteral("Save RT file"), "document-save", QStringLiteral("Save"));
    connect(save, &QAction::triggered, this, &TvekLstF::SaveRtfClick);
    QAction* copy = MakeAction(this, QStringLiteral("Copy"), "edit-copy", QStringLiteral("Copy"));
    connect(copy, &QAction::triggered, FEditor, &QTextEdit::copy);
    QAction* paste = MakeAction(this, QStringLiteral("Paste"), "edit-paste", QStringLiteral("Paste"));
    connect(paste, &QAction::triggered, FEditor, &QTextEdit::paste);
    QAction* cut = MakeAction(this, QStringLiteral("Cut"), "edit-cut", QStringLiteral("Cut"));
    connect(cut, &QAction::triggered, FEditor, &QTextEdit::cut);
    QAction* undo = MakeAction(this, QStringLiteral("Undo"), "edit-undo", QStringLiteral("Undo"));
    connect(undo, &QAction::triggered, FEditor, &QTextEdit::undo);
    // Undo and redo start disabled and then follow the editor's undoAvailable and redoAvailable
    // signals.
    undo->setEnabled(false);
    connect(FEditor, &QTextEdit::undoAvailable, undo, &QAction::setEnabled);
    QAction* redo = MakeAction(this, QStringLiteral("Redo"), "edit-redo", QStringLiteral("Redo"));
    connect(redo, &QAction::triggered, FEditor, &QTextEdit::redo);
    redo->setEnabled(false);
    connect(FEditor, &QTextEdit::redoAvailable, redo, &QAction::setEnabled);
    FEditBar->addActions({open, save, copy, paste, cut, undo, redo});

    // The format bar starts on its own row below the edit bar.
    addToolBarBreak();
    FFormatBar = addToolBar(QStringLiteral("Format"));
    FFormatBar->setObjectName(QStringLiteral("FormatToolBar"));
    // A checkable format button; its checked state is set by updateFormatActions, not only by
    // clicks.
    auto toggle = [this](const QString& text, const char* icon, const QString& shortText) {
        QAction* a = MakeAction(this, text, icon, shortText);
        a->setCheckable(true);
        FFormatBar->addAction(a);
        return a;
    };
    FBold = toggle(QStringLiteral("Bold"), "format-text-bold", QStringLiteral("B"));
    // Unchecking writes Normal weight rather than clearing the property, so the text stays
    // non-bold even under a bold default.
    connect(FBold, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(f);
    });
    FItalic = toggle(QStringLiteral("Italic"), "format-text-italic", QStringLiteral("I"));
    connect(FItalic, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        mergeFormat(f);
    });
    FUnderline = toggle(QStringLiteral("Underline"), "format-text-underline", QStringLiteral("U"));
    connect(FUnderline, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        mergeFormat(f);
    });
    FStrike = toggle(QStringLiteral("Strike-through"), "format-text-strikethrough", QStringLiteral("S"));
    connect(FStrike, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontStrikeOut(on);
        mergeFormat(f);
    });
    // Sub- and superscript share one property: turning either off resets it to AlignNormal, and
    // turning one on replaces the other.
    auto vertical = [this](QTextCharFormat::VerticalAlignment a, bool on) {
        QTextCharFormat f;
        f.setVerticalAlignment(on ? a : QTextCharFormat::AlignNormal);
        mergeFormat(f);
    };
    FSubscript = toggle(QStringLiteral("Subscript"), "format-text-subscript", QString::fromUtf16(u"x\u2082"));
    connect(
        FSubscript, &QAction::triggered, this, [vertical](bool on) { vertical(QTextCharFormat::AlignSubScript, on); });
    FSuperscript = toggle(QStringLiteral("Superscript"), "format-text-superscript", QString::fromUtf16(u"x\u00B2"));
    connect(FSuperscript, &QAction::triggered, this,
        [vertical](bool on) { vertical(QTextCharFormat::AlignSuperScript, on); });

    QAction* picture = MakeAction(this, QStringLiteral("Insert picture"), "insert-image", QStringLiteral("Picture"));
    connect(picture, &QAction::triggered, this, &TvekLstF::insertPicture);
    FFormatBar->addAction(picture);

    QAction* special
        = MakeAction(this, QStringLiteral("Insert special character"), "insert-text", QString::fromUtf16(u"\u03A9"));
    auto* chars = new QMenu(this);
    for (const char16_t c : {u'\u00B0', u'\u00B1', u'\u00D7', u'\u00F7', u'\u00B5', u'\u00B2', u'\u00B3', u'\u00BD',
             u'\u00A7', u'\u00A9', u'\u00AE', u'\u2013', u'\u2014', u'\u2022', u'\u2026', u'\u2190', u'\u2192',
             u'\u2248', u'\u2260', u'\u2264', u'\u2265', u'\u221E', u'\u03B1', u'\u03B2', u'\u03B3', u'\u03B4',
             u'\u03BB', u'\u03C0', u'\u03C3', u'\u03A3'}) {
        const QString s(QChar {c});
        // insertPlainText uses the current character format, so the inserted symbol matches the
        // text around it.
        connect(chars->addAction(s), &QAction::triggered, this, [this, s] { FEditor->insertPlainText(s); });
    }
    special->setMenu(chars);
    FFormatBar->addAction(special);
    // InstantPopup opens the menu on a plain click, since the button has no command of its own.
    if (auto* button = qobject_cast<QToolButton*>(FFormatBar->widgetForAction(special)))
        button->setPopupMode(QToolButton::InstantPopup);

    QAction* bullet
        = MakeAction(this, QStringLiteral("Bullet"), "format-list-unordered", QString::fromUtf16(u"\u2022"));
    connect(bullet, &QAction::triggered, this, [this] { toggleList(QTextListFormat::ListDisc); });
    QAction* numbered = MakeAction(this, QStringLiteral("Numbered list"), "format-list-ordered", QStringLiteral("1."));
    connect(numbered, &QAction::triggered, this, [this] { toggleList(QTextListFormat::ListDecimal); });
    QAction* color = MakeAction(this, QStringLiteral("Text colour"), "format-text-color", QStringLiteral("A"));
    connect(color, &QAction::triggered, this, [this] { pickColor(false); });
    QAction* background
        = MakeAction(this, QStringLiteral("Background colour"), "format-fill-color", QStringLiteral("Bg"));
    connect(background, &QAction::triggered, this, [this] { pickColor(true); });
    FFormatBar->addActions({bullet, numbered, color, background});

    // The group makes the alignment buttons exclusive, so checking one unchecks the others.
    auto* alignGroup = new QActionGroup(this);
    auto align = [this, alignGroup](const QString& text, const char* icon, const QString& shortText, Qt::Alignment a) {
        QAction* act = MakeAction(this, text, icon, shortText);
        act->setCheckable(true);
        alignGroup->addAction(act);
        FFormatBar->addAction(act);
        connect(act, &QAction::triggered, this, [this, a] { FEditor->setAlignment(a); });
        return act;
    };
    // AlignAbsolute keeps left meaning left in right-to-left text.
    FAlignLeft = align(
        QStringLiteral("Align left"), "format-justify-left", QStringLiteral("Left"), Qt::AlignLeft | Qt::AlignAbsolute);
    FAlignCenter = align(QStringLiteral("Centre"), "format-justify-center", QStringLiteral("Centre"), Qt::AlignHCenter);
    FAlignRight = align(QStringLiteral("Align right"), "format-justify-right", QStringLiteral("Right"),
        Qt::AlignRight | Qt::AlignAbsolute);

    QAction* link = MakeAction(this, QStringLiteral("Insert hyperlink"), "insert-link", QStringLiteral("Link"));
    connect(link, &QAction::triggered, this, &TvekLstF::insertHyperlink);
    QAction* indent = MakeAction(this, QStringLiteral("Indent"), "format-indent-more", QString::fromUtf16(u"\u2192|"));
    connect(indent, &QAction::triggered, this, [this] { changeIndent(1); });
    QAction* unindent
        = MakeAction(this, QStringLiteral("Unindent"), "format-indent-less", QString::fromUtf16(u"|\u2190"));
    connect(unindent, &QAction::triggered, this, [this] { changeIndent(-1); });
    FFormatBar->addActions({link, indent, unindent});

    // The short texts of the style buttons show their style.
    for (QAction* a : {FBold, FItalic, FUnderline, FStrike}) {
        QFont f = a->font();
        f.setBold(a == FBold);
        f.setItalic(a == FItalic);
        f.setUnderline(a == FUnderline);
        f.setStrikeOut(a == FStrike);
        a->setFont(f);
    }
}

void TvekLstF::updateFormatActions()
{
    // The format at the cursor is what mergeFormat also updates, so the buttons show what typing
    // would produce.
    const QTextCharFormat f = FEditor->currentCharFormat();
    FBold->setChecked(f.fontWeight() > QFont::Medium);
    FItalic->setChecked(f.fontItalic());
    FUnderline->setChecked(f.fontUnderline());
    FStrike->setChecked(f.fontStrikeOut());
    FSubscript->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSubScript);
    FSuperscript->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    // One alignment button is always checked; justified and any other alignment show as left.
    const Qt::Alignment a = FEditor->alignment();
    if (a & Qt::AlignHCenter)
        FAlignCenter->setChecked(true);
    else if (a & Qt::AlignRight)
        FAlignRight->setChecked(true);
    else
        FAlignLeft->setChecked(true);
}

void TvekLstF::mergeFormat(const QTextCharFormat& fmt)
{
    // Without a selection the word under the cursor is formatted; with the cursor in white space
    // that selects nothing, and only the current format changes.
    QTextCursor cursor = FEditor->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(fmt);
    // Merged into the current format too, so text typed next follows the button.
    FEditor->mergeCurrentCharFormat(fmt);
}

void TvekLstF::toggleList(int style)
{
    QTextCursor cursor = FEditor->textCursor();
    // One edit block, so one undo step reverses the whole list change.
    cursor.beginEditBlock();
    // Clicking the style already in use ends the list for this block; any other click makes a list
    // of that style through createList.
    if (QTextList* list = cursor.currentList(); list && list->format().style() == style) {
        // A second click on the same list button ends the list.
        QTextBlockFormat bf = cursor.blockFormat();
        list->remove(cursor.block());
        // Detaching from the list object and zeroing the indent makes the block a plain paragraph
        // at the left margin again.
        bf.setObjectIndex(-1);
        bf.setIndent(0);
        cursor.setBlockFormat(bf);
    } else {
        QTextListFormat lf;
        lf.setStyle(static_cast<QTextListFormat::Style>(style));
        // Indent 1 puts list items one level in; writeBlock adds it to the block's own indent.
        lf.setIndent(1);
        cursor.createList(lf);
    }
    cursor.endEditBlock();
}

void TvekLstF::changeIndent(int delta)
{
    QTextCursor cursor = FEditor->textCursor();
    QTextBlockFormat bf = cursor.blockFormat();
    // The indent never goes below zero, so unindenting at the margin does nothing.
    bf.setIndent(std::max(0, bf.indent() + delta));
    cursor.setBlockFormat(bf);
}

void TvekLstF::pickColor(bool background)
{
    const QTextCharFormat current = FEditor->currentCharFormat();
    // An unset brush gives an invalid colour, in which case the dialog starts at black.
    const QColor start = background ? current.background().color() : current.foreground().color();
    const QColor c = QColorDialog::getColor(start.isValid() ? start : QColor(Qt::black), this,
        background ? QStringLiteral("Background colour") : QStringLiteral("Text colour"));
    // Cancel returns an invalid colour and leaves the text as it is.
    if (!c.isValid())
        return;
    QTextCharFormat f;
    if (background)
        f.setBackground(c);
    else
        f.setForeground(c);
    mergeFormat(f);
}

void TvekLstF::insertPicture()
{
    TFileDialogRequest request;
    request.title = "Insert picture";
    request.filters = {{"Pictures", "*.png;*.jpg;*.jpeg;*.bmp;*.gif"}};
    request.initialDir = FromQString(FLastFolder);
    const auto fn = FUi.OpenFileDialog(request);
    if (!fn)
        return;
    const QString path = ToQString(*fn);
    const QImage image(path);
    if (image.isNull()) {
        FUi.ErrorMessage(FromQString(QStringLiteral("Cannot read the picture %1").arg(path)));
        return;
    }
    // The picture is kept in the document, so it is saved with it.
    const QUrl name(QStringLiteral("picture:%1").arg(QFileInfo(path).fileName()));
    document()->addResource(QTextDocument::ImageResource, name, image);
    QTextImageFormat fmt;
    fmt.setName(name.toString());
    // Only wide pictures are scaled, keeping the aspect ratio: 1200×800 is shown at 600×400.
    if (image.width() > kMaxPictureWidth) {
        fmt.setWidth(kMaxPictureWidth);
        fmt.setHeight(image.height() * double(kMaxPictureWidth) / image.width());
    }
    FEditor->textCursor().insertImage(fmt);
}

void TvekLstF::insertHyperlink()
{
    QTextCursor cursor = FEditor->textCursor();
    bool ok = false;
    const QString href = QInputDialog::getText(this, QStringLiteral("Insert hyperlink"), QStringLiteral("Address:"),
        QLineEdit::Normal, QStringLiteral("https://"), &ok)
                             .trimmed();
    if (!ok || href.isEmpty())
        return;
    // Starting from the current format keeps font and size; blue and underline are stored in the
    // document, while TLinkColour paints the palette colour on screen.
    QTextCharFormat f = FEditor->currentCharFormat();
    f.setAnchor(true);
    f.setAnchorHref(href);
    f.setFontUnderline(true);
    f.setForeground(QColor(Qt::blue));
    // With a selection the selected text becomes the link; otherwise the address itself is
    // inserted as the link text.
    if (cursor.hasSelection())
        cursor.mergeCharFormat(f);
    else
        cursor.insertText(href, f);
}

// --------------------------------------------------------------- placement --

void TvekLstF::showEvent(QShowEvent* event)
{
    FitToScreen(*this); // a placement kept at another scale or on a larger screen
    QMainWindow::showEvent(event);
}

// Loaded once at construction; FitToScreen then adjusts it on each show.
void TvekLstF::restorePlacement() { LoadWindowPlacement(*this, FSettings, kPlacementKey); }

void TvekLstF::savePlacement() { SaveWindowPlacement(*this, FSettings, kPlacementKey); }

void TvekLstF::closeEvent(QCloseEvent* event)
{
    // Saved on every close, since the same window is hidden and shown again.
    savePlacement();
    // The window lives as long as the program: a window without
    // WA_DeleteOnClose is only hidden by a close.
    event->accept();
}

} // namespace vek
