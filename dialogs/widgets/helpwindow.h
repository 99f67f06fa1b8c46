#pragma once

#include <QMainWindow>
#include <QUrl>

#include <vector>

class QTextBrowser;

namespace vek {

// One numbered help context: the page of the help and the place on it.
struct THelpTopic {
    int context;
    const char* page; // file of the help, e.g. "report.html"
    const char* anchor; // empty: the top of the page
};

// Every help context the program knows, contents first.
const std::vector<THelpTopic>& HelpTopics();
inline constexpr int kHelpContents = 1;
inline constexpr int kMainWindowHelpContext = 9;
// Where a context leads; an unknown context leads to the contents.
QUrl HelpUrl(int context);

// The help window: the program's help pages, compiled into the program.
class THelpF : public QMainWindow {
    Q_OBJECT

public:
    explicit THelpF(QWidget* parent = nullptr);

    void showContext(int context);
    QTextBrowser* browser() const { return FBrowser; }

private:
    QTextBrowser* FBrowser = nullptr;
};

// Shows the help window (one for the program, made on first use) at a context.
void ShowHelp(int context);
// The help window, when ShowHelp has made it.
THelpF* HelpWindow();

} // namespace vek
