#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <cstdio>

// For measurements of start-up: says "shown" on the output once the watched
// window has been painted for the first time (its paint and its children's
// are put on the screen before the next turn of the event loop), then ends
// the program.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QObject* window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, [] {
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};
