#include "shell/Principal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>

#include "data/Datos.h"
#include "grading/Cali00.h"
#include "grading/Cali00Setup.h"
#include "platform/Colors.h"
#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/Guard.h"
#include "platform/Settings.h"
#include "platform/Widgets.h"
#include "school/Alumnos.h"
#include "school/Carga.h"
#include "school/Centro.h"
#include "schoolreport/InformeCentro.h"
#include "shell/ArchivePacker.h"
#include "shell/SendNames.h"
#include "shell/SftpUploader.h"

TFrmPrincipal* FrmPrincipal = nullptr;

const char* const TFrmPrincipal::kCaption =
    "CONSEJERÍA DE EDUCACIÓN—JUNTA DE VALDEMORA — Evaluación individualizada 6º Primaria "
    "(mayo 2016)";

namespace {

// The toolbar's pictures (ImageList1), drawn here: 0 pupils, 1 send,
// 2 view data, 3 school, 4 grade, 6 exit, 7 reports.
QIcon picture(int index) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 90), 1.5));
    switch (index) {
        case 0:  // two pupils
            p.setBrush(QColor(230, 150, 60));
            p.drawEllipse(QRectF(4, 4, 10, 10));
            p.drawRoundedRect(QRectF(2, 15, 14, 14), 4, 4);
            p.setBrush(QColor(70, 130, 200));
            p.drawEllipse(QRectF(17, 6, 10, 10));
            p.drawRoundedRect(QRectF(15, 17, 14, 13), 4, 4);
            break;
        case 1: {  // an envelope going up
            p.setBrush(QColor(250, 240, 200));
            p.drawRect(QRectF(3, 12, 26, 17));
            p.drawLine(QPointF(3, 12), QPointF(16, 22));
            p.drawLine(QPointF(29, 12), QPointF(16, 22));
            QPainterPath arrow;
            arrow.moveTo(16, 1);
            arrow.lineTo(24, 9);
            arrow.lineTo(8, 9);
            arrow.closeSubpath();
            p.setBrush(QColor(40, 150, 60));
            p.drawPath(arrow);
            break;
        }
        case 2:  // a sheet with lines and a lens
            p.setBrush(Qt::white);
            p.drawRect(QRectF(5, 2, 18, 26));
            for (int y = 7; y < 26; y += 4) p.drawLine(QPointF(8, y), QPointF(20, y));
            p.setBrush(QColor(170, 210, 240, 200));
            p.drawEllipse(QRectF(15, 15, 12, 12));
            p.drawLine(QPointF(25, 25), QPointF(30, 30));
            break;
        case 3: {  // the school building
            p.setBrush(QColor(200, 90, 70));
            QPainterPath roof;
            roof.moveTo(2, 13);
            roof.lineTo(16, 3);
            roof.lineTo(30, 13);
            roof.closeSubpath();
            p.drawPath(roof);
            p.setBrush(QColor(240, 225, 190));
            p.drawRect(QRectF(5, 13, 22, 16));
            p.setBrush(QColor(110, 70, 40));
            p.drawRect(QRectF(13, 20, 6, 9));
            break;
        }
        case 4:  // a tick on a sheet
            p.setBrush(Qt::white);
            p.drawRect(QRectF(5, 2, 22, 28));
            p.setPen(QPen(QColor(200, 30, 30), 3));
            p.drawLine(QPointF(9, 16), QPointF(14, 22));
            p.drawLine(QPointF(14, 22), QPointF(24, 8));
            break;
        case 6:  // an open door
            p.setBrush(QColor(120, 80, 40));
            p.drawRect(QRectF(6, 3, 16, 26));
            p.setBrush(QColor(170, 120, 70));
            p.drawPolygon(
                QPolygonF({QPointF(6, 3), QPointF(16, 7), QPointF(16, 31), QPointF(6, 29)}));
            p.setPen(QPen(QColor(200, 30, 30), 2.5));
            p.drawLine(QPointF(20, 16), QPointF(30, 16));
            p.drawLine(QPointF(26, 12), QPointF(30, 16));
            p.drawLine(QPointF(26, 20), QPointF(30, 16));
            break;
        case 7:  // a report with bars
        default:
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4, 2, 24, 28));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(60, 160, 70));
            p.drawRect(QRectF(8, 8, 16, 4));
            p.drawRect(QRectF(8, 15, 11, 4));
            p.drawRect(QRectF(8, 22, 14, 4));
            break;
    }
    p.end();
    return QIcon(pm);
}

QLabel* statusPanel(QStatusBar* bar, int width, Qt::Alignment align, const QString& text) {
    auto* l = new QLabel(text, bar);
    l->setFixedWidth(width);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addWidget(l);
    return l;
}

}  // namespace

TFrmPrincipal::TFrmPrincipal(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FrmPrincipal"));
    setWindowTitle(QString::fromUtf8(kCaption));
    setWindowIcon(picture(3));
    resize(1023, 740);
    setFont(arialFont(12));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, winColor(15916527));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setFont(arialFont(11));
    ToolBar1->setStyleSheet(
        QStringLiteral("QToolBar { border-left: 1px solid gray; border-top: 1px solid gray; }"
                       "QToolButton { padding: 0px; margin: 0px; }"));
    // 72 high, the buttons 53 high inside it.
    ToolBar1->setFixedHeight(72);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    TBalu = addToolButton("TBalu", QStringLiteral("Alumnos"), 0, &TFrmPrincipal::TBaluClick);
    TBalu->setToolTip(QStringLiteral("Ver datos de los alumnos para su modificación"));
    ToolButton1 =
        addToolButton("ToolButton1", QStringLiteral("CENTRO"), 3, &TFrmPrincipal::ToolButton1Click);
    TBverdatos = addToolButton("TBverdatos", QStringLiteral("VER  DATOS"), 2,
                               &TFrmPrincipal::TBverdatosClick);
    TBCAL3 =
        addToolButton("TBCAL3", QStringLiteral("CALIFICAR  3º"), 4, &TFrmPrincipal::TBCAL3Click);
    TBCAL6 =
        addToolButton("TBCAL6", QStringLiteral("CALIFICAR  6º"), 4, &TFrmPrincipal::TBCAL6Click);
    TBY3 = addToolButton("TBY3", QStringLiteral("Informes 3º"), 7, nullptr);
    TBY6 = addToolButton("TBY6", QStringLiteral("Informes 6º"), 7, &TFrmPrincipal::TBY6Click);
    TB9 = addToolButton("TB9", QStringLiteral("Informe CEN"), 7, &TFrmPrincipal::TB9Click);
    TBenviar =
        addToolButton("TBenviar", QStringLiteral("Enviar"), 1, &TFrmPrincipal::TBenviarClick);
    TBsalir = addToolButton("TBsalir", QStringLiteral("SALIR"), 6, &TFrmPrincipal::TBsalirClick);

    Lavison = new QLabel(this);
    Lavison->setObjectName(QStringLiteral("Lavison"));
    Lavison->setGeometry(64, 72, 275, 24);
    Lavison->setAlignment(Qt::AlignCenter);
    Lavison->setFont(arialFont(21));
    Lavison->setStyleSheet(QStringLiteral("color: red;"));
    Lavison->hide();

    AbMeter = new QProgressBar(this);
    AbMeter->setObjectName(QStringLiteral("AbMeter"));
    AbMeter->setGeometry(51, 144, 281, 16);
    AbMeter->setRange(0, 100);
    AbMeter->setTextVisible(false);
    AbMeter->setStyleSheet(
        QStringLiteral("QProgressBar { background: palette(button); border: 1px solid gray; }"
                       "QProgressBar::chunk { background: navy; }"));
    AbMeter->hide();

    PB1 = new QProgressBar(this);
    PB1->setObjectName(QStringLiteral("PB1"));
    PB1->setGeometry(16, 112, 377, 17);
    PB1->hide();

    RzLabel1 = new QLabel(this);
    RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
    RzLabel1->setGeometry(24, 624, 945, 33);
    RzLabel1->setAlignment(Qt::AlignCenter);
    RzLabel1->setFont(arialFont(21));
    RzLabel1->setAutoFillBackground(true);
    QPalette bannerPal = RzLabel1->palette();
    bannerPal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Base));
    RzLabel1->setPalette(bannerPal);
    RzLabel1->setText(QStringLiteral(
        "VERSIÓN PROVISIONAL. EL LUNES 16 DE MAYO DE 2016 ESTÁRA LA VERSIÓN DEFINITIVA"));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(21);
    StatusBar1->setSizeGripEnabled(false);
    setStatusBar(StatusBar1);
    statusPanel(StatusBar1, 100, Qt::AlignHCenter, QString());
    statusPanel(StatusBar1, 150, Qt::AlignLeft, QString());
    statusPanel(StatusBar1, 650, Qt::AlignHCenter,
                QStringLiteral("CORREO ELECTRÓNICO PARA CONSULTAS SOBRE EL PROGRAMA: "
                               "evaluacion.primaria@edu.valdemora.es"));
    statusPanel(StatusBar1, 40, Qt::AlignHCenter, QStringLiteral("EV"));
    statusPanel(StatusBar1, 40, Qt::AlignHCenter, QString());

    // Centred on the desktop.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate();
}

QToolButton* TFrmPrincipal::addToolButton(const char* name, const QString& caption,
                                          int pictureIndex, void (TFrmPrincipal::*handler)()) {
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setIcon(picture(pictureIndex));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFixedSize(81, 53);
    b->setFont(ToolBar1->font());
    b->setAutoRaise(true);
    ToolBar1->addWidget(b);
    if (handler)
        connectGuarded(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    return b;
}

void TFrmPrincipal::FormCreate() {
    // The installer's copy beside the program goes; a missing or locked file
    // changes nothing.
    QFile::remove(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                  Files::programFileName(QStringLiteral("interno")));
}

void TFrmPrincipal::FormShow() {
    // An empty or relative setting is an error here, which the error box
    // shows; the program goes on without deleting anything.
    const QString staging = Settings::stagingDir();
    if (!QFileInfo::exists(staging)) return;
    // Only a folder that can safely go is ever deleted.
    const QString why = Files::whyNotDeletable(
        staging, Settings::installDir(),
        {{Settings::filePath(), QStringLiteral("el archivo de configuración")},
         {QCoreApplication::applicationFilePath(), QStringLiteral("el programa Tolvaner")}});
    if (!why.isEmpty()) {
        Dialogs::errorBox(QStringLiteral("No se ha borrado la carpeta temporal de instalación %1: "
                                         "%2. Corrija el valor «%3» del archivo de configuración "
                                         "%4.")
                              .arg(QDir::toNativeSeparators(staging), why,
                                   QString::fromLatin1(Settings::kStagingDir),
                                   QDir::toNativeSeparators(Settings::filePath())));
        return;
    }
    if (!QFileInfo(staging).isDir()) return;
    Files::XDelete(staging + QStringLiteral("/*.*"));
    Files::XDelete(staging);
}

void TFrmPrincipal::FormActivate() {
    if (!DMdatos || !QFile::exists(DMdatos->BDID->path())) return;
    DMdatos->BDID->connect();
    DMdatos->Q6->close();
    DMdatos->Q3->close();
}

void TFrmPrincipal::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        runGuarded([this] { FormShow(); });
        reconnectOnActivation();
    }
}

void TFrmPrincipal::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Not in the middle of a send: the database stays closed while it is packed.
    // Not once closed either: a window system may still activate the window
    // it just hid, and an error from the reconnect would outlive the window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible() &&
        m_shownOnce && !m_busy && !QApplication::activeModalWidget())
        reconnectOnActivation();
}

// A window system activates the window again as each error box over it
// closes: a reconnect that keeps failing the same way is told once, not in
// an endless run of boxes, until the user starts something again.
void TFrmPrincipal::reconnectOnActivation() {
    try {
        FormActivate();
        m_activationFailure.clear();
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        if (text == m_activationFailure) return;
        m_activationFailure = text;
        Dialogs::errorBox(text);
    }
}

void TFrmPrincipal::closeEvent(QCloseEvent* event) {
    if (m_busy) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

void TFrmPrincipal::setBusy(bool busy) {
    m_busy = busy;
    ToolBar1->setEnabled(!busy);
}

template <typename Form, typename Setup>
void TFrmPrincipal::openForm(Setup setup) {
    m_activationFailure.clear();
    auto form = std::make_unique<Form>(this);
    setup(form.get());
    runModal(std::move(form));
    FormActivate();
}

void TFrmPrincipal::TBaluClick() {
    openForm<TFrmCarga>([](TFrmCarga*) {});
}

void TFrmPrincipal::ToolButton1Click() {
    openForm<TFrmcentro>([](TFrmcentro*) {});
}

void TFrmPrincipal::TBverdatosClick() {
    openForm<TFrmalumnos>([](TFrmalumnos*) {});
    auto* db = DMdatos->BDID;
    QString failure;
    {
        // The compaction closes and reopens the file: the installer stays off
        // meanwhile, as it does while the program has the file open.
        FileLock inUse(Settings::inUseLockPath(db->path()));
        inUse.lock(false, FileLock::Mode::Shared);
        db->disconnect();
        // A compaction that fails leaves the file as it was: the program goes
        // on with it at once, and the school is told.
        try {
            db->compact();
        } catch (const Error& e) {
            failure = e.message();
        }
        db->connect();
    }
    if (!failure.isEmpty()) Dialogs::errorBox(failure);
}

void TFrmPrincipal::TBCAL3Click() { openForm<TFrmCali00>(setUpCalificar3); }

void TFrmPrincipal::TBCAL6Click() { openForm<TFrmCali00>(setUpCalificar6); }

void TFrmPrincipal::TBY6Click() { openForm<TFrmCali00>(setUpInformes6); }

void TFrmPrincipal::TB9Click() {
    openForm<TFrmInformeCentro>([](TFrmInformeCentro*) {});
}

TFrmPrincipal::~TFrmPrincipal() = default;

QString TFrmPrincipal::archiveFolder() { return Settings::installDir(); }

qint64 TFrmPrincipal::FileSizeNEW(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile() ? info.size() : -1;
}

void TFrmPrincipal::TBenviarClick() {
    if (m_busy) return;
    // The last coded row of "centro" names the school.
    QString codigo;
    {
        ScratchQuery q(DMdatos->Qayu);
        q->addSql(
            QStringLiteral("select codigo from centro where codigo is not null and codigo<>''"));
        q->open();
        for (q->first(); !q->eof(); q->next()) codigo = q->text(QStringLiteral("codigo"));
    }
    // The code names the local archive and the remote file: only letters and
    // digits may reach a path.
    if (codigo.isEmpty() || !Send::codigoValido(codigo)) {
        Dialogs::plainMessage(Send::kCodigoIncorrecto);
        return;
    }
    if (!databaseSound()) return;
    QString connected;
    try {
        connected = conexionftpNEW();
    } catch (const HostKeyChangedError& e) {
        // Not the generic "no connection": the server is not the one this
        // computer knows, and only the authority can say whether it is theirs.
        Dialogs::show(this, QMessageBox::Critical, Send::kCaption,
                      Send::identidadCambiada(e.fingerprint(), Settings::filePath()));
        return;
    }
    if (connected == QLatin1String("0")) {
        Dialogs::plainMessage(Send::kNoConexion);
        return;
    }
    setBusy(true);
    try {
        Enviofinal(codigo);
    } catch (...) {
        setBusy(false);
        throw;
    }
    setBusy(false);
}

bool TFrmPrincipal::databaseSound() {
    // A damaged file would reach the authority as the school's results.
    auto* db = DMdatos->BDID;
    QString finding;
    try {
        const auto rows = db->select(QStringLiteral("PRAGMA quick_check"));
        if (rows.size() != 1 || rows.first().value(0).toString() != QLatin1String("ok")) {
            // The first few findings are enough for support; there may be hundreds.
            QStringList lines;
            for (const auto& row : rows)
                for (const QString& line : row.value(0).toString().split(QLatin1Char('\n')))
                    if (!line.isEmpty() && !line.startsWith(QLatin1String("***"))) lines << line;
            finding = lines.mid(0, 3).join(QStringLiteral("; "));
            if (lines.size() > 3) finding += QStringLiteral("…");
            if (finding.isEmpty()) finding = QStringLiteral("sin detalle");
        }
    } catch (const Error& e) {
        // Pages the engine cannot read (or decrypt) are damage too.
        finding = e.message();
    }
    if (finding.isEmpty()) return true;
    Dialogs::show(this, QMessageBox::Critical, Send::kCaption,
                  Send::baseDanada(db->path(), finding));
    return false;
}

QString TFrmPrincipal::conexionftpNEW() {
    try {
        if (m_sftp && m_sftp->isConnected()) {
            // A later send in the same run opens a new channel on the
            // connection; a kept connection that died is made afresh, and a
            // refusal then (changed key, server down) is a failed connection.
            if (!m_sftp->hasChannel()) m_sftp->ensureConnected();
            return QStringLiteral("1");
        }
        SftpConfig config = SftpConfig::fromSettings();
        QDir().mkpath(Settings::keyStorageDir());
        m_sftp = std::make_unique<SftpUploader>(config);
        m_sftp->ensureConnected();
    } catch (const HostKeyChangedError&) {
        if (m_sftp) m_sftp->disconnect();
        throw;  // the caller explains it
    } catch (const ConnectionError&) {
        Dialogs::show(this, QMessageBox::Critical, QStringLiteral("Error"), Send::kNoConexionError);
        if (m_sftp) m_sftp->disconnect();
        return QStringLiteral("0");
    }
    return QStringLiteral("1");
}

void TFrmPrincipal::Enviofinal(const QString& codigo) {
    auto* db = DMdatos->BDID;
    // Closing the database for packing lets go of its in-use lock: this one
    // keeps the installer from replacing the file until the send has ended.
    FileLock inUse(Settings::inUseLockPath(db->path()));
    inUse.lock(false, FileLock::Mode::Shared);
    db->disconnect();
    const QString archive = Send::archivePath(archiveFolder(), codigo);
    if (QFile::exists(archive)) QFile::remove(archive);

    Lavison->setText(Send::kCopiando);
    Lavison->show();
    QCoreApplication::processEvents();
    AbMeter->setValue(0);
    AbMeter->show();
    QCoreApplication::processEvents();
    try {
        ArchivePacker::pack(Settings::installDir(), Send::kArchiveMask, archive,
                            Settings::secret(Settings::kArchivePassword), [this](int percent) {
                                AbMeter->setValue(percent);
                                AbMeter->repaint();
                            });
    } catch (...) {
        // The error still reaches the error box; the database and the
        // window's controls come back first.
        AbMeter->hide();
        Lavison->hide();
        runGuarded([db] { db->connect(); });
        throw;
    }
    AbMeter->hide();
    db->connect();

    QCoreApplication::processEvents();
    const qint64 size = FileSizeNEW(archive);
    PB1->setValue(0);
    PB1->setMaximum(int(std::min<qint64>(size, std::numeric_limits<int>::max())));
    Lavison->setText(Send::kTransfiriendo);
    PB1->show();
    QCoreApplication::processEvents();
    // A send that did not arrive keeps the archive for the next one.
    const auto notSent = [this](const QString& message) {
        Dialogs::plainMessage(message);
        Lavison->hide();
        PB1->hide();
        m_sftp->closeChannel();
    };
    try {
        m_sftp->sendArchive(archive, Send::remoteName(codigo), [this](qint64 written, qint64) {
            PB1->setValue(int(std::min<qint64>(written, PB1->maximum())));
        });
    } catch (const NoSpaceError&) {
        notSent(Send::kSinEspacio);
        return;
    } catch (const Error&) {
        notSent(Send::kNoCarpeta);
        return;
    }
    PB1->hide();
    Lavison->hide();
    QCoreApplication::processEvents();
    m_sftp->closeChannel();
    Dialogs::show(this, QMessageBox::Information, Send::kCaption, Send::kFinalizado);
    if (QFile::exists(archive)) QFile::remove(archive);
}

void TFrmPrincipal::TBsalirClick() { close(); }
