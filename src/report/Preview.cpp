#include "report/Preview.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "report/PagePainter.h"

namespace ReportPreview {

namespace {
bool g_recording = false;
std::function<void(const Report::Document&)> g_whileShown;
QList<Report::Document> g_recorded;
}  // namespace

void show(const Report::Document& doc, QWidget* parent) {
    if (g_recording) {
        g_recorded.append(doc);
        if (g_whileShown) g_whileShown(doc);
        return;
    }
    Report::PreviewWindow window(doc, parent ? parent : QApplication::activeWindow());
    window.exec();
}

void setRecording(bool on, std::function<void(const Report::Document&)> whileShown) {
    g_recording = on;
    g_whileShown = on ? std::move(whileShown) : nullptr;
    g_recorded.clear();
}

bool recording() { return g_recording; }

QList<Report::Document> takeRecorded() {
    QList<Report::Document> out;
    out.swap(g_recorded);
    return out;
}

}  // namespace ReportPreview

namespace Report {

PreviewWindow::PreviewWindow(const Document& doc, QWidget* parent)
    : QDialog(parent), doc_(doc), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(doc.title.isEmpty() ? QStringLiteral("Vista previa") : doc.title);
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    printer_->setFullPage(true);
    if (!doc_.pages.empty()) printer_->setPageLayout(doc_.pages.front().layout());

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("previewToolBar"));
    view_ = new QPrintPreviewWidget(printer_.get(), this);
    view_->setObjectName(QStringLiteral("previewView"));
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("pageLabel"));

    auto add = [&](const QString& name, const QString& text, const std::function<void()>& f) {
        QAction* a = bar->addAction(text);
        a->setObjectName(name);
        connectGuarded(a, &QAction::triggered, this, [this, f](bool) {
            f();
            updatePageLabel();
        });
        return a;
    };
    add("actPrint", QStringLiteral("Imprimir"), [this] { printDefault(); });
    // The tool button would show "Imprimir" twice: it drops the dots.
    add("actPrintDialog", QStringLiteral("Imprimir..."), [this] {
        printWithDialog();
    })->setIconText(QStringLiteral("Imprimir..."));
    add("actPageSetup", QStringLiteral("Configurar página"), [this] { pageSetup(); });
    add("actExportPdf", QStringLiteral("Exportar a PDF"), [this] { exportWithDialog(); });
    bar->addSeparator();
    add("actZoomIn", QStringLiteral("Acercar"), [this] { view_->zoomIn(); });
    add("actZoomOut", QStringLiteral("Alejar"), [this] { view_->zoomOut(); });
    add("actZoom100", QStringLiteral("100 %"), [this] { view_->setZoomFactor(1.0); });
    add("actFitWidth", QStringLiteral("Ancho de página"), [this] { view_->fitToWidth(); });
    add("actFitPage", QStringLiteral("Página completa"), [this] { view_->fitInView(); });
    bar->addSeparator();
    add("actFirst", QStringLiteral("Primera"), [this] { view_->setCurrentPage(1); });
    add("actPrevious", QStringLiteral("Anterior"),
        [this] { view_->setCurrentPage(std::max(1, view_->currentPage() - 1)); });
    add("actNext", QStringLiteral("Siguiente"),
        [this] { view_->setCurrentPage(std::min(pageCount(), view_->currentPage() + 1)); });
    add("actLast", QStringLiteral("Última"), [this] { view_->setCurrentPage(pageCount()); });
    bar->addWidget(pageLabel_);
    bar->addSeparator();
    add("actClose", QStringLiteral("Cerrar"), [this] { accept(); });

    connect(view_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        runGuarded([&] {
            QPainter painter(printer);
            paintDocument(doc_, *printer, painter);
        });
    });
    connect(view_, &QPrintPreviewWidget::previewChanged, this, [this] { updatePageLabel(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(view_, 1);

    // Opens over the whole screen, so that every tool shows.
    resize(1000, 800);
    setWindowState(windowState() | Qt::WindowMaximized);
    view_->setZoomMode(QPrintPreviewWidget::CustomZoom);
    view_->setZoomFactor(1.0);  // 100 %
    updatePageLabel();
}

PreviewWindow::~PreviewWindow() = default;

int PreviewWindow::currentPage() const { return view_->currentPage(); }
int PreviewWindow::pageCount() const { return int(doc_.pages.size()); }

void PreviewWindow::updatePageLabel() {
    pageLabel_->setText(QStringLiteral("  Página %1 de %2  ").arg(currentPage()).arg(pageCount()));
}

void PreviewWindow::printDefault() {
    if (QPrinterInfo::defaultPrinter().isNull()) {
        Dialogs::errorBox(QStringLiteral("No hay ninguna impresora predeterminada."));
        return;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    printDocument(doc_, printer, chosenLayout_);
}

void PreviewWindow::printWithDialog() {
    QPrinter printer(QPrinter::HighResolution);
    if (chosenLayout_)
        printer.setPageLayout(*chosenLayout_);
    else if (!doc_.pages.empty())
        printer.setPageLayout(doc_.pages.front().layout());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, std::max(1, pageCount()));
    if (dialog.exec() != QDialog::Accepted) return;
    printDocument(doc_, printer, chosenLayout_);
}

void PreviewWindow::pageSetup() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(chosenLayout_        ? *chosenLayout_
                          : doc_.pages.empty() ? QPageLayout()
                                               : doc_.pages.front().layout());
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    chosenLayout_ = printer.pageLayout();
}

void PreviewWindow::exportTo(const QString& path) { exportPdf(doc_, path); }

void PreviewWindow::exportWithDialog() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name =
        (doc_.title.isEmpty() ? QStringLiteral("informe") : doc_.title) + QStringLiteral(".pdf");
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar a PDF"),
                                                      QDir(dir).filePath(name),
                                                      QStringLiteral("Documentos PDF (*.pdf)"));
    if (path.isEmpty()) return;
    exportTo(path);
}

}  // namespace Report
