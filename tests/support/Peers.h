#pragma once

#include <QByteArray>
#include <QString>
#include <QtTest>

// The real peers some tests talk to (sshd, cupsd, an ODBC data source): a
// fixture that cannot start its peer skips, unless the environment (CI) asks
// for every peer, where that is a failure.
namespace Peers {

inline bool required() {
    const QString ci = qEnvironmentVariable("CI").trimmed().toLower();
    return !ci.isEmpty() && ci != QLatin1String("false") && ci != QLatin1String("0");
}

}  // namespace Peers

// Ends the test when a set-up of the peer failed: a skip with the reason, or a
// failure when the environment requires every peer.
#define TOLVANER_PEER_NEEDED(done, why)                      \
    do {                                                     \
        if (!(done)) {                                       \
            const QByteArray why__ = QString(why).toUtf8();  \
            if (Peers::required()) QFAIL(why__.constData()); \
            QSKIP(why__.constData());                        \
        }                                                    \
    } while (0)
