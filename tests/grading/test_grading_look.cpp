#include <QApplication>
#include <QComboBox>
#include <QtTest>
#include <memory>

#include "grading/Cali00.h"
#include "grading/Cali00Setup.h"
#include "grading/Calificar3.h"
#include "grading/Calificar6.h"
#include "support/Pixels.h"
#include "support/TestEnv.h"
#include "support/UserInput.h"
#include "support/Waits.h"

// The colours of the pupil list and the answer forms as the user sees them:
// read from the pixels of the shown forms.
class TestGradingLook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void controlsInTheirColours_data();
    void controlsInTheirColours();
    void listFocusLooksAlike_data();
    void listFocusLooksAlike();

private:
    // One database for all the cases, with a pupil on the lists: the cases
    // only look at the forms, which each opens afresh.
    std::unique_ptr<TestEnv> m_env;
};

namespace {

enum class Where { Inside, Frame, InsideFocused };

std::unique_ptr<QWidget> makeForm(const QString& name) {
    if (name == QLatin1String("Frmcalificar6")) return std::make_unique<TFrmcalificar6>();
    if (name == QLatin1String("Frmcalificar3")) return std::make_unique<TFrmcalificar3>();
    if (name == QLatin1String("FrmCali00")) {
        auto f = std::make_unique<TFrmCali00>();
        setUpCalificar6(f.get());
        return f;
    }
    return nullptr;
}

// The form shown and active.
std::unique_ptr<QWidget> shownForm(const QString& name) {
    auto f = makeForm(name);
    if (!f) return nullptr;
    f->show();
    if (!QTest::qWaitForWindowActive(f.get(), Waits::kHangMs)) return nullptr;
    return f;
}

}  // namespace

void TestGradingLook::initTestCase() {
    m_env = std::make_unique<TestEnv>();
    m_env->addPupil("600001", "6", "A", 1);
}

void TestGradingLook::cleanupTestCase() { m_env.reset(); }

void TestGradingLook::controlsInTheirColours_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("control");  // empty: the form itself
    QTest::addColumn<int>("where");
    QTest::addColumn<QColor>("colour");
    const auto row = [](const char* form, const char* control, QColor colour,
                        Where where = Where::Inside) {
        const char* at = where == Where::Frame           ? " frame"
                         : where == Where::InsideFocused ? " focused"
                                                         : "";
        QTest::addRow("%s %s%s", form, control, at)
            << QString::fromLatin1(form) << QString::fromLatin1(control) << int(where) << colour;
    };
    const QColor white(Qt::white);
    // 6th year: edit cells, lists, the group boxes and their banners.
    row("Frmcalificar6", "", QColor(239, 221, 242));
    for (const char* box : {"RGCT6", "RzGroupBox1", "RzGroupBox2", "RzGroupBox3"})
        row("Frmcalificar6", box, QColor(199, 231, 254));
    row("Frmcalificar6", "RGCT6Banner", QColor(248, 249, 210));
    row("Frmcalificar6", "RzGroupBox3Banner", QColor(248, 249, 210));
    for (const char* edit : {"ct1", "cm35", "cl1", "lex2", "lex17"})
        row("Frmcalificar6", edit, QColor(252, 228, 218));
    for (const char* list : {"ctx38", "cmx7", "clx8", "lex1", "lex14"})
        row("Frmcalificar6", list, QColor(253, 238, 215));
    // 3rd year: the lists on the window colour in a navy frame; an edit cell
    // takes the window colour while it has the focus.
    row("Frmcalificar3", "", QColor(231, 218, 239));
    for (const char* label : {"RzLabel1", "Lalu3", "RzLabel5", "Lorden3"})
        row("Frmcalificar3", label, white);
    row("Frmcalificar3", "BtnSalir", QColor(243, 230, 150));
    row("Frmcalificar3", "BtnGrabar6", QColor(252, 231, 209));
    for (const char* box : {"RzGroupBox1", "RzGroupBox2", "RzGroupBox3"})
        row("Frmcalificar3", box, QColor(217, 236, 218));
    row("Frmcalificar3", "RzGroupBox1Banner", QColor(248, 249, 210));
    for (const char* label : {"RzLabel2", "RzLabel3", "RzLabel4"})
        row("Frmcalificar3", label, QColor(243, 242, 222));
    row("Frmcalificar3", "ma2", QColor(252, 228, 218));
    row("Frmcalificar3", "le8", QColor(252, 228, 218));
    row("Frmcalificar3", "ma2", white, Where::InsideFocused);
    for (const char* list : {"xx1", "xx5", "yy1", "yy5"}) {
        row("Frmcalificar3", list, white);
        row("Frmcalificar3", list, QColor(0, 0, 128), Where::Frame);
    }
    // The pupil list has no colours of its own: its group boxes show the
    // form beneath them.
    const QColor form = QApplication::palette().color(QPalette::Window);
    for (const char* box : {"RzGroupBox1", "RzGroupBox2", "RGobserva"}) row("FrmCali00", box, form);
}

void TestGradingLook::controlsInTheirColours() {
    QFETCH(QString, form);
    QFETCH(QString, control);
    QFETCH(int, where);
    QFETCH(QColor, colour);
    auto f = shownForm(form);
    QVERIFY(f);
    QWidget* w = control.isEmpty() ? f.get() : f->findChild<QWidget*>(control);
    QVERIFY(w);
    if (Where(where) == Where::InsideFocused) {
        w->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(w->hasFocus(), Waits::kHangMs);
    }
    const WindowShot shot(w);
    const QColor seen =
        Where(where) == Where::Frame ? shot.at(w, QPoint(0, w->height() / 2)) : shot.inside(w);
    QCOMPARE(seen, colour);
    if (auto* list = qobject_cast<TFrmCali00*>(f.get())) list->BtnSalirClick();
}

// A list shows that it has the focus alike, whether a click or the Tab key
// gave it.
void TestGradingLook::listFocusLooksAlike_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("list");
    QTest::newRow("6th year, a graded item") << "Frmcalificar6"
                                             << "ctx38";
    QTest::newRow("6th year, an expression item") << "Frmcalificar6"
                                                  << "lex3";
    QTest::newRow("3rd year, a dictation mark") << "Frmcalificar3"
                                                << "xx2";
    QTest::newRow("3rd year, a written mark") << "Frmcalificar3"
                                              << "yy1";
    QTest::newRow("pupil list, its groups") << "FrmCali00"
                                            << "Cbgruposx";
}

void TestGradingLook::listFocusLooksAlike() {
    QFETCH(QString, form);
    QFETCH(QString, list);
    auto f = shownForm(form);
    QVERIFY(f);
    auto* w = f->findChild<QComboBox*>(list);
    QVERIFY(w);
    const QImage unfocused = WindowShot(w).of(w);
    UserInput::focusByMouse(w);
    const QImage byMouse = WindowShot(w).of(w);
    QVERIFY(byMouse != unfocused);  // the focus shows
    UserInput::focusByTab(w);
    UserInput::mouseAway(w);
    QCOMPARE(WindowShot(w).of(w), byMouse);
    if (auto* list = qobject_cast<TFrmCali00*>(f.get())) list->BtnSalirClick();
}

QTEST_MAIN(TestGradingLook)
#include "test_grading_look.moc"
