#include "report/Preview.h"

#include <QAbstractListModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/Guard.h"
#include "report/PagePainter.h"
#include "report/PreparedReport.h"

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

namespace {

const QString kPreparedFilter = QStringLiteral("Informes preparados de Tolvaner (*.%1)")
                                    .arg(QString::fromLatin1(kPreparedSuffix));

QString documentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// A report's title as a file name: the characters no file system takes
// become a hyphen.
QString fileNameOf(const QString& title) {
    QString name = title.trimmed().isEmpty() ? QStringLiteral("Informe") : title.trimmed();
    for (QChar& c : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 32) c = QLatin1Char('-');
    return name;
}

QString withSuffix(const QString& path, const QString& suffix) {
    return QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) == 0
               ? path
               : path + QLatin1Char('.') + suffix;
}

}  // namespace

// The page thumbnails, drawn when the list first shows them.
class ThumbnailModel : public QAbstractListModel {
public:
    static constexpr int kWidth = 120;

    ThumbnailModel(const Document& doc, QObject* parent) : QAbstractListModel(parent), doc_(doc) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(doc_.pages.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        if (role == Qt::DisplayRole) return QString::number(index.row() + 1);
        if (role != Qt::DecorationRole) return {};
        auto it = cache_.find(index.row());
        if (it == cache_.end()) {
            const Page& page = doc_.pages[size_t(index.row())];
            const double dpi = kWidth * ReportUnits::kPerInch / page.size().width();
            // The same picture when chosen: the list marks the choice
            // around it, not over the page.
            QImage image = renderPage(page, dpi);
            QPainter edge(&image);  // white paper on a white list
            edge.setPen(Qt::gray);
            edge.drawRect(image.rect().adjusted(0, 0, -1, -1));
            edge.end();
            const QPixmap pixmap = QPixmap::fromImage(image);
            QIcon icon(pixmap);
            icon.addPixmap(pixmap, QIcon::Selected);
            it = cache_.insert(index.row(), icon);
        }
        return *it;
    }
    void reset() {
        beginResetModel();
        cache_.clear();
        endResetModel();
    }
    void pageChanged(int row) {
        cache_.remove(row);
        emit dataChanged(index(row), index(row));
    }

private:
    const Document& doc_;
    mutable QHash<int, QIcon> cache_;
};

// Marks the found text over the preview's pages: a child of the view's
// viewport, above the pages, letting the mouse through.
class MarkOverlay : public QWidget {
public:
    MarkOverlay(QWidget* viewport, std::function<QList<QPolygonF>()> marks)
        : QWidget(viewport), marks_(std::move(marks)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(viewport->rect());
    }
    void follow() {
        setGeometry(parentWidget()->rect());
        raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(230, 110, 0), 2));
        p.setBrush(QColor(255, 200, 0, 90));
        for (const QPolygonF& poly : marks_()) p.drawPolygon(poly);
    }

private:
    std::function<QList<QPolygonF>()> marks_;
};

PreviewWindow::PreviewWindow(const Document& doc, QWidget* parent)
    : QDialog(parent), doc_(doc), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(doc.title.isEmpty() ? QStringLiteral("Vista previa") : doc.title);
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    printer_->setFullPage(true);
    if (!doc_.pages.empty()) printer_->setPageLayout(doc_.pages.front().layout());

    // Two rows of tools, so that every one shows on a common screen: the
    // report's (print, files, export) over the view's.
    auto* reportBar = new QToolBar(this);
    reportBar->setObjectName(QStringLiteral("previewToolBar"));
    auto* viewBar = new QToolBar(this);
    viewBar->setObjectName(QStringLiteral("viewToolBar"));
    QToolBar* bar = reportBar;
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
    // A view choice that is switched on and off.
    auto toggle = [&](const QString& name, const QString& text,
                      const std::function<void(bool)>& f) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        a->setCheckable(true);
        connectGuarded(a, &QAction::toggled, this, [f](bool on) { f(on); });
        return a;
    };

    add("actPrint", QStringLiteral("Imprimir"), [this] { printDefault(); });
    // The tool button would show "Imprimir" twice: it drops the dots.
    add("actPrintDialog", QStringLiteral("Imprimir..."), [this] {
        printWithDialog();
    })->setIconText(QStringLiteral("Imprimir..."));
    add("actPageSetup", QStringLiteral("Configurar página"), [this] { pageSetup(); });
    bar->addSeparator();
    add("actOpen", QStringLiteral("Abrir"), [this] {
        loadWithDialog();
    })->setShortcut(QKeySequence::Open);
    add("actSave", QStringLiteral("Guardar"), [this] {
        saveWithDialog();
    })->setShortcut(QKeySequence::Save);
    add("actExportPdf", QStringLiteral("Exportar a PDF"), [this] { exportWithDialog(); });
    add("actExport", QStringLiteral("Exportar..."), [this] {
        exportAsWithDialog();
    })->setIconText(QStringLiteral("Exportar..."));
    add("actQuickExport", QStringLiteral("Exportación rápida"), [this] { quickExport(); });
    bar->addSeparator();
    QAction* findAction = toggle("actFind", QStringLiteral("Buscar"), [this](bool on) {
        findBar_->setVisible(on);
        if (on) {
            findEdit_->setFocus();
            findEdit_->selectAll();
        } else {
            // Closing the find bar takes the mark off the page.
            hit_ = -1;
            updateFindStatus();
        }
        if (overlay_) overlay_->update();
    });
    findAction->setShortcut(QKeySequence::Find);
    bar->addAction(findAction);
    editAction_ = toggle("actEdit", QStringLiteral("Editar"), [this](bool) {});
    editAction_->setToolTip(QStringLiteral("Pulse sobre un texto de la página para corregirlo"));
    bar->addAction(editAction_);
    bar->addSeparator();
    add("actClose", QStringLiteral("Cerrar"), [this] { accept(); });

    bar = viewBar;
    add("actZoomIn", QStringLiteral("Acercar"), [this] { view_->zoomIn(); });
    add("actZoomOut", QStringLiteral("Alejar"), [this] { view_->zoomOut(); });
    add("actZoom100", QStringLiteral("100 %"), [this] { view_->setZoomFactor(1.0); });
    add("actFitWidth", QStringLiteral("Ancho de página"), [this] { view_->fitToWidth(); });
    add("actFitPage", QStringLiteral("Página completa"), [this] { view_->fitInView(); });
    bar->addSeparator();

    QAction* outlineAction = toggle("actOutline", QStringLiteral("Esquema"), [this](bool on) {
        outline_->setVisible(on);
        side_->setVisible(on || thumbnails_->isVisible());
    });
    bar->addAction(outlineAction);
    QAction* thumbsAction = toggle("actThumbnails", QStringLiteral("Miniaturas"), [this](bool on) {
        thumbnails_->setVisible(on);
        side_->setVisible(on || outline_->isVisible());
        if (on) thumbnails_->setCurrentIndex(thumbModel_->index(currentPage() - 1));
    });
    QAction* fullAction =
        toggle("actFullScreen", QStringLiteral("Pantalla completa"), [this](bool on) {
            setWindowState(on ? (windowState() | Qt::WindowFullScreen)
                              : (windowState() & ~Qt::WindowFullScreen));
        });
    fullAction->setShortcut(QKeySequence::FullScreen);
    auto* tools = new QMenu(this);
    tools->setObjectName(QStringLiteral("toolsMenu"));
    tools->addAction(outlineAction);
    tools->addAction(thumbsAction);
    tools->addAction(fullAction);
    auto* toolsButton = new QToolButton(this);
    toolsButton->setObjectName(QStringLiteral("toolsButton"));
    toolsButton->setText(QStringLiteral("Herramientas"));
    toolsButton->setMenu(tools);
    toolsButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(toolsButton);
    bar->addSeparator();

    add("actFirst", QStringLiteral("Primera"), [this] { view_->setCurrentPage(1); });
    add("actPrevious", QStringLiteral("Anterior"),
        [this] { view_->setCurrentPage(std::max(1, view_->currentPage() - 1)); });
    add("actNext", QStringLiteral("Siguiente"),
        [this] { view_->setCurrentPage(std::min(pageCount(), view_->currentPage() + 1)); });
    add("actLast", QStringLiteral("Última"), [this] { view_->setCurrentPage(pageCount()); });
    bar->addWidget(pageLabel_);

    // The find bar, under the tools.
    findBar_ = new QWidget(this);
    findBar_->setObjectName(QStringLiteral("findBar"));
    auto* findRow = new QHBoxLayout(findBar_);
    findRow->setContentsMargins(6, 3, 6, 3);
    findRow->addWidget(new QLabel(QStringLiteral("Buscar:"), findBar_));
    findEdit_ = new QLineEdit(findBar_);
    findEdit_->setObjectName(QStringLiteral("findText"));
    findEdit_->setClearButtonEnabled(true);
    findRow->addWidget(findEdit_, 1);
    matchCase_ = new QCheckBox(QStringLiteral("Coincidir mayúsculas y minúsculas"), findBar_);
    matchCase_->setObjectName(QStringLiteral("matchCase"));
    findRow->addWidget(matchCase_);
    auto* previousHit = new QPushButton(QStringLiteral("Anterior"), findBar_);
    previousHit->setObjectName(QStringLiteral("findPrevious"));
    auto* nextHit = new QPushButton(QStringLiteral("Siguiente"), findBar_);
    nextHit->setObjectName(QStringLiteral("findNext"));
    for (QPushButton* b : {previousHit, nextHit}) b->setAutoDefault(false);
    findRow->addWidget(previousHit);
    findRow->addWidget(nextHit);
    findStatus_ = new QLabel(findBar_);
    findStatus_->setObjectName(QStringLiteral("findStatus"));
    findStatus_->setMinimumWidth(180);
    findRow->addWidget(findStatus_);
    findBar_->hide();
    connectGuarded(findEdit_, &QLineEdit::textChanged, this, [this] { refreshHits(); });
    connectGuarded(findEdit_, &QLineEdit::returnPressed, this, [this] { findNext(); });
    connectGuarded(matchCase_, &QCheckBox::toggled, this, [this] { refreshHits(); });
    connectGuarded(nextHit, &QPushButton::clicked, this, [this] { findNext(); });
    connectGuarded(previousHit, &QPushButton::clicked, this, [this] { findPrevious(); });

    // The side panel: the outline over the thumbnails, each shown on demand.
    side_ = new QSplitter(Qt::Vertical, this);
    side_->setObjectName(QStringLiteral("sidePanel"));
    outline_ = new QTreeWidget(side_);
    outline_->setObjectName(QStringLiteral("outlineTree"));
    outline_->setHeaderLabel(QStringLiteral("Esquema"));
    outline_->setRootIsDecorated(false);
    thumbModel_ = new ThumbnailModel(doc_, this);
    thumbnails_ = new QListView(side_);
    thumbnails_->setObjectName(QStringLiteral("thumbnailList"));
    thumbnails_->setModel(thumbModel_);
    thumbnails_->setViewMode(QListView::IconMode);
    thumbnails_->setFlow(QListView::TopToBottom);
    thumbnails_->setWrapping(false);
    thumbnails_->setMovement(QListView::Static);
    thumbnails_->setUniformItemSizes(true);
    thumbnails_->setIconSize(QSize(ThumbnailModel::kWidth, ThumbnailModel::kWidth * 3 / 2));
    thumbnails_->setSpacing(6);
    outline_->hide();
    thumbnails_->hide();
    side_->hide();
    connectGuarded(outline_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        const int i = item->data(0, Qt::UserRole).toInt();
        if (i >= 0 && i < int(doc_.outline.size()))
            showPlace(doc_.outline[size_t(i)].page, doc_.outline[size_t(i)].y);
    });
    connectGuarded(thumbnails_, &QListView::clicked, this,
                   [this](const QModelIndex& index) { showPlace(index.row()); });

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(side_);
    split->addWidget(view_);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 1000});

    connect(view_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        runGuarded([&] {
            QPainter painter(printer);
            paintDocument(doc_, *printer, painter);
        });
    });
    connect(view_, &QPrintPreviewWidget::previewChanged, this, [this] {
        updatePageLabel();
        if (overlay_) overlay_->follow();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(reportBar);
    layout->addWidget(viewBar);
    layout->addWidget(findBar_);
    layout->addWidget(split, 1);

    if (QGraphicsView* gv = graphicsView()) {
        overlay_ = new MarkOverlay(gv->viewport(), [this] { return hitMarks(); });
        gv->viewport()->installEventFilter(this);
        for (QScrollBar* s : {gv->horizontalScrollBar(), gv->verticalScrollBar()})
            connect(s, &QScrollBar::valueChanged, this, [this] { overlay_->follow(); });
    }

    // Opens over the whole screen, so that every tool shows.
    resize(1000, 800);
    setWindowState(windowState() | Qt::WindowMaximized);
    view_->setZoomMode(QPrintPreviewWidget::CustomZoom);
    view_->setZoomFactor(1.0);  // 100 %
    documentReplaced();
}

PreviewWindow::~PreviewWindow() = default;

int PreviewWindow::currentPage() const { return view_->currentPage(); }
int PreviewWindow::pageCount() const { return int(doc_.pages.size()); }

// The page shown changed: its number, and its thumbnail chosen.
void PreviewWindow::updatePageLabel() {
    pageLabel_->setText(QStringLiteral("  Página %1 de %2  ").arg(currentPage()).arg(pageCount()));
    if (thumbnails_ && thumbnails_->isVisible()) {
        const QSignalBlocker quiet(thumbnails_->selectionModel());
        thumbnails_->setCurrentIndex(thumbModel_->index(currentPage() - 1));
    }
}

// After the document was opened or replaced: the outline, thumbnails and
// hits follow it.
void PreviewWindow::documentReplaced() {
    setWindowTitle(doc_.title.isEmpty() ? QStringLiteral("Vista previa") : doc_.title);
    outline_->clear();
    for (size_t i = 0; i < doc_.outline.size(); ++i) {
        auto* item = new QTreeWidgetItem(outline_, {doc_.outline[i].text});
        item->setData(0, Qt::UserRole, int(i));
        item->setToolTip(0, QStringLiteral("Página %1").arg(doc_.outline[i].page + 1));
    }
    thumbModel_->reset();
    refreshHits();
    updatePageLabel();
}

// ------------------------------------------------------------- places

QGraphicsView* PreviewWindow::graphicsView() const { return view_->findChild<QGraphicsView*>(); }

// The preview's pages in the order shown; the scene holds nothing else.
QList<QGraphicsItem*> PreviewWindow::pageItems() const {
    QGraphicsView* gv = graphicsView();
    if (!gv || !gv->scene()) return {};
    QList<QGraphicsItem*> items = gv->scene()->items();
    std::sort(items.begin(), items.end(), [](QGraphicsItem* a, QGraphicsItem* b) {
        return a->pos().y() != b->pos().y() ? a->pos().y() < b->pos().y()
                                            : a->pos().x() < b->pos().x();
    });
    return items;
}

// The preview draws a page in its printer's pixels from the page item's
// origin.
double PreviewWindow::deviceScale() const { return printer_->resolution() / ReportUnits::kPerInch; }

QPointF PreviewWindow::toScene(int page, const QPointF& at) const {
    const QList<QGraphicsItem*> items = pageItems();
    if (page < 0 || page >= items.size()) return {};
    return items[page]->pos() + at * deviceScale();
}

QPoint PreviewWindow::viewportPoint(int page, const QPointF& at) const {
    QGraphicsView* gv = graphicsView();
    return gv ? gv->mapFromScene(toScene(page, at)) : QPoint();
}

void PreviewWindow::showPlace(int page, double y) {
    if (page < 0 || page >= pageCount()) return;
    view_->setCurrentPage(page + 1);
    QGraphicsView* gv = graphicsView();
    if (gv && view_->zoomMode() != QPrintPreviewWidget::FitInView) {
        // The place at the top of the view, whatever was shown before.
        const QPoint at = gv->mapFromScene(toScene(page, {0, y}));
        gv->verticalScrollBar()->setValue(gv->verticalScrollBar()->value() + at.y() - 10);
    }
    updatePageLabel();
}

// ------------------------------------------------------------- printing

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
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    if (dialog.exec() != QDialog::Accepted) return;
    if (printer.printRange() == QPrinter::CurrentPage) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(currentPage(), currentPage());
    }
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

// ------------------------------------------------------------- files

void PreviewWindow::saveTo(const QString& path) { savePrepared(doc_, path); }

void PreviewWindow::loadFrom(const QString& path) {
    Document loaded = loadPrepared(path);  // throws before anything changes
    doc_ = std::move(loaded);
    chosenLayout_.reset();
    if (!doc_.pages.empty()) printer_->setPageLayout(doc_.pages.front().layout());
    view_->updatePreview();
    documentReplaced();
    showPlace(0);
}

void PreviewWindow::saveWithDialog() {
    const QString suffix = QString::fromLatin1(kPreparedSuffix);
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Guardar informe"),
        QDir(documentsFolder()).filePath(fileNameOf(doc_.title) + QLatin1Char('.') + suffix),
        kPreparedFilter);
    if (path.isEmpty()) return;
    saveTo(withSuffix(path, suffix));
}

void PreviewWindow::loadWithDialog() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Abrir informe"), documentsFolder(),
                                     kPreparedFilter + QStringLiteral(";;Todos los archivos (*)"));
    if (path.isEmpty()) return;
    loadFrom(path);
}

void PreviewWindow::exportTo(const QString& path) { exportPdf(doc_, path); }

QStringList PreviewWindow::exportTo(const QString& path, ExportFormat format) {
    switch (format) {
        case ExportFormat::Pdf:
            exportPdf(doc_, path);
            return {path};
        case ExportFormat::Png:
            return exportImages(doc_, path, "PNG");
        case ExportFormat::Jpeg:
            return exportImages(doc_, path, "JPG");
        case ExportFormat::Bmp:
            return exportImages(doc_, path, "BMP");
    }
    return {};
}

void PreviewWindow::exportWithDialog() {
    const QString dir = documentsFolder();
    const QString name =
        (doc_.title.isEmpty() ? QStringLiteral("informe") : doc_.title) + QStringLiteral(".pdf");
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar a PDF"),
                                                      QDir(dir).filePath(name),
                                                      QStringLiteral("Documentos PDF (*.pdf)"));
    if (path.isEmpty()) return;
    exportTo(path);
}

void PreviewWindow::exportAsWithDialog() {
    struct Choice {
        QString filter;
        QString suffix;
        ExportFormat format;
    };
    const Choice choices[] = {
        {QStringLiteral("Documento PDF (*.pdf)"), QStringLiteral("pdf"), ExportFormat::Pdf},
        {QStringLiteral("Imágenes PNG, una por página (*.png)"), QStringLiteral("png"),
         ExportFormat::Png},
        {QStringLiteral("Imágenes JPEG, una por página (*.jpg)"), QStringLiteral("jpg"),
         ExportFormat::Jpeg},
        {QStringLiteral("Imágenes BMP, una por página (*.bmp)"), QStringLiteral("bmp"),
         ExportFormat::Bmp},
    };
    QStringList filters;
    for (const Choice& c : choices) filters << c.filter;
    QString chosen = filters.front();
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Exportar"),
        QDir(documentsFolder()).filePath(fileNameOf(doc_.title) + QStringLiteral(".pdf")),
        filters.join(QStringLiteral(";;")), &chosen);
    if (path.isEmpty()) return;
    for (const Choice& c : choices)
        if (c.filter == chosen) {
            exportTo(withSuffix(path, c.suffix), c.format);
            return;
        }
}

QString PreviewWindow::quickExport() {
    const QString folder = documentsFolder();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("No se puede crear la carpeta %1")
                        .arg(QDir::toNativeSeparators(folder)));
    const QString base = fileNameOf(doc_.title) + QLatin1Char(' ') +
                         QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // An earlier export of the same day (another group's record) is kept.
    QString path = QDir(folder).filePath(base + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1 (%2).pdf").arg(base).arg(n));
    exportPdf(doc_, path);
    Dialogs::show(
        this, QMessageBox::Information, Dialogs::programName(),
        QStringLiteral("El informe se ha guardado en %1").arg(QDir::toNativeSeparators(path)));
    return path;
}

// ------------------------------------------------------------- find

void PreviewWindow::setFindText(const QString& text) {
    findChild<QAction*>(QStringLiteral("actFind"))->setChecked(true);
    findEdit_->setText(text);
}
void PreviewWindow::setMatchCase(bool on) { matchCase_->setChecked(on); }

void PreviewWindow::refreshHits() {
    hits_ = findText(doc_, findEdit_->text(),
                     matchCase_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
    hit_ = -1;
    updateFindStatus();
    if (overlay_) overlay_->update();
}

// The first move goes to the first hit from the page shown on; later ones
// step through the hits, round the end of the report.
bool PreviewWindow::findNext() {
    if (hits_.empty()) return false;
    const int n = int(hits_.size());
    if (hit_ < 0) {
        hit_ = 0;
        while (hit_ < n && hits_[size_t(hit_)].page < currentPage() - 1) ++hit_;
        if (hit_ == n) hit_ = 0;
    } else {
        hit_ = (hit_ + 1) % n;
    }
    showHit();
    return true;
}

bool PreviewWindow::findPrevious() {
    if (hits_.empty()) return false;
    const int n = int(hits_.size());
    if (hit_ < 0) {
        hit_ = n - 1;
        while (hit_ >= 0 && hits_[size_t(hit_)].page > currentPage() - 1) --hit_;
        if (hit_ < 0) hit_ = n - 1;
    } else {
        hit_ = (hit_ - 1 + n) % n;
    }
    showHit();
    return true;
}

void PreviewWindow::showHit() {
    const TextHit& h = hits_[size_t(hit_)];
    view_->setCurrentPage(h.page + 1);
    QGraphicsView* gv = graphicsView();
    const QList<QPolygonF> marks = hitMarks();
    if (gv && !marks.isEmpty())
        gv->ensureVisible(
            gv->mapToScene(marks.front().boundingRect().toAlignedRect()).boundingRect(), 60, 60);
    updateFindStatus();
    updatePageLabel();
    if (overlay_) overlay_->follow();
}

void PreviewWindow::updateFindStatus() {
    if (findEdit_->text().isEmpty())
        findStatus_->clear();
    else if (hits_.empty())
        findStatus_->setText(QStringLiteral("No se ha encontrado"));
    else if (hit_ < 0)
        findStatus_->setText(QStringLiteral("%1 coincidencias").arg(hits_.size()));
    else
        findStatus_->setText(
            QStringLiteral("Coincidencia %1 de %2").arg(hit_ + 1).arg(hits_.size()));
}

// The current hit's characters, in viewport coordinates.
QList<QPolygonF> PreviewWindow::hitMarks() const {
    QList<QPolygonF> out;
    QGraphicsView* gv = graphicsView();
    if (!gv || hit_ < 0 || hit_ >= int(hits_.size())) return out;
    const TextHit& h = hits_[size_t(hit_)];
    const auto* box = std::get_if<TextBox>(&doc_.pages[size_t(h.page)].items[size_t(h.item)]);
    if (!box) return out;
    QList<QRectF> rects = textRangeRects(*box, h.start, h.length);
    if (rects.isEmpty()) rects << box->rect;
    for (const QRectF& r : rects) {
        const QRectF around = r.adjusted(-1, -1, 1, 1);
        out << QPolygonF(gv->mapFromScene(
            QRectF(toScene(h.page, around.topLeft()), toScene(h.page, around.bottomRight()))));
    }
    return out;
}

// ------------------------------------------------------------- edit

std::optional<std::pair<int, int>> PreviewWindow::textItemAt(const QPoint& viewportPos) const {
    QGraphicsView* gv = graphicsView();
    if (!gv) return std::nullopt;
    const QPointF scene = gv->mapToScene(viewportPos);
    const QList<QGraphicsItem*> items = pageItems();
    for (int p = 0; p < items.size() && p < pageCount(); ++p) {
        const QPointF at = (scene - items[p]->pos()) / deviceScale();
        const Page& page = doc_.pages[size_t(p)];
        if (!QRectF(QPointF(0, 0), page.size()).contains(at)) continue;
        // The topmost text there: the last drawn.
        for (int i = int(page.items.size()) - 1; i >= 0; --i)
            if (const auto* t = std::get_if<TextBox>(&page.items[size_t(i)]);
                t && t->rect.contains(at))
                return std::make_pair(p, i);
        return std::nullopt;
    }
    return std::nullopt;
}

void PreviewWindow::setItemText(int page, int item, const QString& text) {
    if (page < 0 || page >= pageCount()) return;
    auto& items = doc_.pages[size_t(page)].items;
    if (item < 0 || item >= int(items.size())) return;
    auto* box = std::get_if<TextBox>(&items[size_t(item)]);
    if (!box || box->text == text) return;
    box->text = text;
    const int shown = currentPage();
    view_->updatePreview();
    view_->setCurrentPage(shown);
    thumbModel_->pageChanged(page);
    refreshHits();
}

bool PreviewWindow::editAt(const QPoint& viewportPos) {
    const auto where = textItemAt(viewportPos);
    if (!where) return false;
    const auto& box =
        std::get<TextBox>(doc_.pages[size_t(where->first)].items[size_t(where->second)]);

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("editTextDialog"));
    dialog.setWindowTitle(QStringLiteral("Editar texto"));
    auto* editor = new QPlainTextEdit(box.text, &dialog);
    editor->setObjectName(QStringLiteral("editText"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(
        new QLabel(QStringLiteral("El cambio queda en este informe, no en los datos."), &dialog));
    layout->addWidget(editor);
    layout->addWidget(buttons);
    dialog.resize(520, 240);
    if (dialog.exec() != QDialog::Accepted) return false;
    setItemText(where->first, where->second, editor->toPlainText());
    return true;
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    QGraphicsView* gv = graphicsView();
    if (gv && watched == gv->viewport()) {
        if (event->type() == QEvent::Resize && overlay_) overlay_->follow();
        if (editAction_->isChecked()) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
                pressAt_ = mouse->position().toPoint();
            // A click, not a drag of the page, edits the text under it.
            if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton &&
                (mouse->position().toPoint() - pressAt_).manhattanLength() < 5) {
                const QPoint at = mouse->position().toPoint();
                QMetaObject::invokeMethod(
                    this, [this, at] { runGuarded([&] { editAt(at); }); }, Qt::QueuedConnection);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace Report
