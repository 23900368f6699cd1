#include <QComboBox>
#include <QtTest>
#include <functional>
#include <memory>

#include "platform/Colors.h"
#include "school/Alumnos.h"
#include "school/Carga.h"
#include "school/Centro.h"
#include "school/Tutores.h"
#include "support/Pixels.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

// The colours of the school forms as the user sees them: read from the
// pixels of the shown forms, a little inside each control.
class TestSchoolLook : public QObject {
    Q_OBJECT
private slots:
    void controlsInTheirColours_data();
    void controlsInTheirColours();
};

namespace {

enum class Focus { None, Tab };

std::unique_ptr<QWidget> makeForm(const QString& name) {
    if (name == QLatin1String("Frmcentro")) return std::make_unique<TFrmcentro>();
    if (name == QLatin1String("Frmalumnos")) return std::make_unique<TFrmalumnos>();
    if (name == QLatin1String("FrmTutores")) return std::make_unique<TFrmTutores>();
    if (name == QLatin1String("FrmCarga")) return std::make_unique<TFrmCarga>();
    return nullptr;
}

}  // namespace

void TestSchoolLook::controlsInTheirColours_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("control");  // empty: the form itself
    QTest::addColumn<int>("focus");
    QTest::addColumn<QColor>("colour");
    const QColor white(Qt::white);
    const auto row = [](const char* form, const char* control, QColor colour,
                        Focus focus = Focus::None) {
        QTest::addRow("%s %s%s", form, control, focus == Focus::Tab ? " focused" : "")
            << QString::fromLatin1(form) << QString::fromLatin1(control) << int(focus) << colour;
    };
    // The school form: the edits and the province list alike, white while
    // they have the focus.
    row("Frmcentro", "", winColor(15131871));
    for (const char* edit : {"codigo", "deno", "loca", "Direc", "Telefono", "correo"})
        row("Frmcentro", edit, winColor(14805757));
    row("Frmcentro", "cbprov", winColor(14805757));
    row("Frmcentro", "codigo", white, Focus::Tab);
    row("Frmcentro", "cbprov", white, Focus::Tab);
    row("Frmcentro", "BtnSalir", winColor(9889523));
    row("Frmcentro", "Btnacceder", winColor(11986684));
    // The pupils form: the group boxes flat in their colour or the colour
    // beneath them, the chosen scope yellow.
    row("Frmalumnos", "", winColor(15719891));
    row("Frmalumnos", "RGsel", winColor(14475514));
    row("Frmalumnos", "RGsel0", QColor(Qt::yellow));
    row("Frmalumnos", "RGsel1", winColor(14475514));
    row("Frmalumnos", "BtnBorrargrupo", winColor(14086611));
    row("Frmalumnos", "Datosalu", winColor(10482173));
    row("Frmalumnos", "RGMedidas", winColor(10482173));
    row("Frmalumnos", "RzDBRadioGroup1", winColor(10482173));
    row("Frmalumnos", "Btnacceder", winColor(11986684));
    row("Frmalumnos", "BtnBorrar", winColor(13893354));
    row("Frmalumnos", "RzButton2", winColor(11986684));
    row("Frmalumnos", "GBidentificacion", winColor(15719891));
    row("FrmTutores", "", winColor(16508618));
    // The import form: its banner on the window colour.
    row("FrmCarga", "", winColor(15786709));
    row("FrmCarga", "RzLabel1", white);
    row("FrmCarga", "RzButton1", winColor(13365242));
    row("FrmCarga", "BtnSalir", winColor(9889523));
}

void TestSchoolLook::controlsInTheirColours() {
    QFETCH(QString, form);
    QFETCH(QString, control);
    QFETCH(int, focus);
    QFETCH(QColor, colour);
    TestEnv env;
    env.addPupil("600001", "6", "A", 1, "C1", "Luis", "Pérez", "Gil", "H", "X");
    auto f = makeForm(form);
    QVERIFY(f);
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f.get(), Waits::kHangMs));
    QWidget* w = control.isEmpty() ? f.get() : f->findChild<QWidget*>(control);
    QVERIFY(w);
    if (Focus(focus) == Focus::Tab) {
        w->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(w->hasFocus(), Waits::kHangMs);
    }
    QCOMPARE(WindowShot(w).inside(w), colour);
}

QTEST_MAIN(TestSchoolLook)
#include "test_school_look.moc"
