// A small program that uses the instance guard the way Tolvaner does and
// tells on stdout what happens to it, one line per event. Commands come on
// stdin: "minimize", "background", "modal" (a modal form over the window, the
// program then in the background), "quit".
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "platform/Error.h"
#include "platform/InstanceGuard.h"

namespace {

void say(const QString& line) {
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// Reports a restore of the main window and every activation of a watched
// window once the probe has stepped aside.
class Watcher : public QObject {
public:
    explicit Watcher(QWidget* window) : window_(window) { watch(window, QStringLiteral("raised")); }
    void watch(QWidget* w, const QString& activated) {
        activated_.insert(w, activated);
        w->installEventFilter(this);
    }
    bool armed = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (armed && activated_.contains(watched)) {
            if (watched == window_ && event->type() == QEvent::WindowStateChange) {
                const auto* e = static_cast<QWindowStateChangeEvent*>(event);
                if ((e->oldState() & Qt::WindowMinimized) &&
                    !(window_->windowState() & Qt::WindowMinimized))
                    say(QStringLiteral("restored"));
            } else if (event->type() == QEvent::WindowActivate) {
                say(activated_.value(watched));
            }
        }
        return false;
    }

private:
    QWidget* window_;
    QHash<QObject*, QString> activated_;
};

// Waits until the other window is the active one, then reports; the test
// waiting for the report tells when it never comes.
void stepAside(QWidget* other, Watcher* watcher, const QString& done) {
    other->raise();
    other->activateWindow();
    auto* timer = new QTimer(other);
    QObject::connect(timer, &QTimer::timeout, other, [=] {
        if (QApplication::activeWindow() == other) {
            timer->deleteLater();
            watcher->armed = true;
            say(done);
        }
    });
    timer->start(20);
}

}  // namespace

int main(int argc, char** argv) {
    int maxCopies = 1;
    bool guardFirst = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--max" && i + 1 < argc) maxCopies = std::stoi(argv[++i]);
        if (arg == "--guard-first") guardFirst = true;
    }

    bool refused = false;
    try {
        if (guardFirst) refused = CheckPreviousInstance(quintptr(0), maxCopies);
    } catch (const Error& e) {
        say(QStringLiteral("error ") + e.message().replace(u'\n', u' '));
        return 2;
    }
    QApplication app(argc, argv);
    try {
        if (!guardFirst) refused = CheckPreviousInstance(quintptr(0), maxCopies);
    } catch (const Error& e) {
        say(QStringLiteral("error ") + e.message().replace(u'\n', u' '));
        return 2;
    }
    if (refused) {
        say(QStringLiteral("refused"));
        ReleaseInstanceSlot();
        return 0;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("probe"));
    window.resize(300, 200);
    window.show();
    QWidget other;
    other.resize(100, 100);
    other.show();
    attachInstanceWindow(&window);
    Watcher watcher(&window);

    const auto record = readInstanceRecord(QApplication::applicationFilePath());
    const bool handleOk = record && record->windowHandle == quint32(window.winId());
    say(QStringLiteral("admitted %1 %2")
            .arg(record ? record->instanceCount : -1)
            .arg(handleOk ? QStringLiteral("handle-ok") : QStringLiteral("handle-bad")));

    std::thread([&app, &window, &other, &watcher] {
        std::string line;
        while (std::getline(std::cin, line)) {
            QMetaObject::invokeMethod(
                &app,
                [&app, &window, &other, &watcher, line] {
                    if (line == "quit") {
                        app.quit();
                    } else if (line == "minimize") {
                        window.showMinimized();
                        stepAside(&other, &watcher, QStringLiteral("minimized"));
                    } else if (line == "background") {
                        stepAside(&other, &watcher, QStringLiteral("background"));
                    } else if (line == "modal") {
                        auto* form = new QDialog(&window);
                        form->setWindowTitle(QStringLiteral("DATOS  DEL  CENTRO"));
                        form->setWindowModality(Qt::ApplicationModal);
                        form->resize(200, 150);
                        form->show();
                        watcher.watch(form, QStringLiteral("form raised"));
                        // A window of the form's own: the form does not block it.
                        auto* aside = new QWidget(form, Qt::Window);
                        aside->resize(80, 80);
                        aside->show();
                        stepAside(aside, &watcher, QStringLiteral("modal"));
                    }
                },
                Qt::QueuedConnection);
        }
    }).detach();

    const int rc = app.exec();
    ReleaseInstanceSlot();
    say(QStringLiteral("released"));
    return rc;
}
