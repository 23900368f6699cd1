#pragma once

// Driving the pupils form as a user does: shared by its tests and those of
// the labels and the group list.

#include <QAbstractItemView>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "platform/CloseUpComboBox.h"
#include "school/Alumnos.h"
#include "support/Waits.h"

inline std::unique_ptr<TFrmalumnos> openForm() {
    auto form = std::make_unique<TFrmalumnos>();
    form->show();
    if (!QTest::qWaitForWindowActive(form.get(), Waits::kHangMs))
        QTest::qFail("the form did not become active", __FILE__, __LINE__);
    return form;
}

inline QStringList column(TFrmalumnos& f, int col) {
    QStringList out;
    auto* m = f.Galu->model();
    for (int r = 0; r < m->rowCount(); ++r) out << m->data(m->index(r, col)).toString();
    return out;
}
inline QStringList numeros(TFrmalumnos& f) { return column(f, 0); }

inline QStringList groupItems(TFrmalumnos& f) {
    QStringList out;
    for (int i = 0; i < f.Cbgrupos->count(); ++i) out << f.Cbgrupos->itemText(i);
    return out;
}

inline void chooseScope(TFrmalumnos& f, int item) {
    QTest::mouseClick(f.RGselItems.at(item), Qt::LeftButton, {}, QPoint(8, 15));
    QCOMPARE(f.selectedScope(), item);
}

// Opens the group list, moves onto the group and takes it with Enter.
inline void chooseGroup(TFrmalumnos& f, const QString& group) {
    CloseUpComboBox* cb = f.Cbgrupos;
    QSignalSpy closed(cb, &CloseUpComboBox::closedUp);
    cb->showPopup();
    QTRY_VERIFY_WITH_TIMEOUT(cb->view()->isVisible(), Waits::kHangMs);
    const int at = cb->findText(group);
    QVERIFY2(at >= 0, qPrintable(group));
    cb->view()->setCurrentIndex(cb->model()->index(at, 0));
    QTest::keyClick(cb->view(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, Waits::kHangMs);
    f.activateWindow();
}
