#pragma once

// What the window tests share: a main window as they start it, and the
// menus of a window as text.

#include "app/widgets/mainwindow.h"
#include "common/scriptedwindowui.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>

namespace vektest {

// Waits, letting the events through, until the step the window started on
// the worker thread has ended and its results are the workspace's.
inline bool WaitForStep(vek::TVekoraCore& core)
{
    return QTest::qWaitFor([&core] { return !core.busy(); }, 120000);
}

template <class Ui = TScriptedUserInterface> struct TStartedWindow {
    QTemporaryDir dir;
    Ui ui;
    std::unique_ptr<vek::TVekoraF> w;

    TStartedWindow()
    {
        w = std::make_unique<vek::TVekoraF>(ui);
        vek::TStartup s;
        s.settingsFile = settingsPath();
        w->FormCreate(s);
    }
    std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    QString qpath(const char* name) const { return dir.filePath(QLatin1String(name)); }
    std::string settingsPath() const { return path("Vekora.ini"); }
    vek::TVekoraCore& core() const { return w->core(); }
    const vek::TWorkspace& ws() const { return w->core().workspace(); }
    // Clicks a button of the main window, which must be there and enabled,
    // and waits for the step it starts.
    void click(const char* button) const
    {
        QPushButton* b = w->button(QLatin1String(button));
        QVERIFY2(b && b->isEnabled(), button);
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(WaitForStep(core()));
    }
    // "Data ..." with the file chosen in its dialog.
    void openData(const std::string& file)
    {
        ui.files = {file};
        w->OpenButtonClick();
        QVERIFY(WaitForStep(core()));
    }
    // Triggers a menu item (of the main window or a plot window) and waits
    // for the step it starts.
    void trigger(QAction* a) const
    {
        QVERIFY(a);
        a->trigger();
        QVERIFY(WaitForStep(core()));
    }
    // Waits for the step an action of the core started.
    void settle() const { QVERIFY(WaitForStep(core())); }
    template <class W> W* window(vek::TWindowFlag flag) const { return qobject_cast<W*>(w->windows().window(flag)); }
};

// The menus of a window as "Title: item|item|-|item".
inline QStringList menuTexts(QMainWindow* w)
{
    QStringList menus;
    for (QAction* m : w->menuBar()->actions()) {
        QStringList items;
        for (QAction* a : m->menu()->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        menus << m->text() + QStringLiteral(": ") + items.join(QLatin1Char('|'));
    }
    return menus;
}

} // namespace vektest
