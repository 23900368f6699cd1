/*
 * Shows a prepared report in a modal preview window with printing, page setup, saving and opening
 * prepared files, export, text search and in-place text edits; ReportPreview::show either opens
 * that window or, while recording is on, only stores the document. A QPrintPreviewWidget lays out
 * the pages through turnPages, and a PageLayer on its viewport paints the visible pages from
 * per-page QPicture caches, with the current search hit over them. The sorted page-item list
 * (m_pageItems, m_pageOf) and the page pictures (m_pictures) are caches the window keeps. Whenever
 * m_doc or a page changes, these caches must be dropped before updatePreview rebuilds the view,
 * and then the outline, thumbnails and hits are refilled from the new document.
 */
#include "report/Preview.h"

#include <QAbstractListModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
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
#include "platform/FileDialogs.h"
#include "platform/Guard.h"
#include "report/PagePainter.h"
#include "report/PreparedReport.h"
#include "report/TextFit.h"

namespace ReportPreview {

namespace {
// While true, show stores each document instead of opening a window.
bool g_recording = false;
// Called with each stored document just after it is appended; it is kept only while recording is
// on.
std::function<void(const Report::Document&)> g_whileShown;
// Documents shown while recording, in the order show received them.
QList<Report::Document> g_recorded;
}  // namespace

// Blocks until the window is closed; without a parent the active window is used, and with neither
// the window has no parent.
void show(Report::Document doc, QWidget* parent) {
    if (g_recording) {
        g_recorded.append(std::move(doc));
        // The callback gets the copy held in the list, since doc itself was moved into it.
        if (g_whileShown) g_whileShown(g_recorded.back());
        return;
    }
    Report::PreviewWindow window(std::move(doc), parent ? parent : QApplication::activeWindow());
    window.exec();
}

// Both switching on and switching off discard the documents stored so far; switching off also
// drops the callback.
void setRecording(bool on, std::function<void(const Report::Document&)> whileShown) {
    g_recording = on;
    g_whileShown = on ? std::move(whileShown) : nullptr;
    g_recorded.clear();
}

bool recording() { return g_recording; }

// Swapping hands out the stored documents in order and leaves the list empty, without changing
// whether recording is on.
QList<Report::Document> takeRecorded() {
    QList<Report::Document> out;
    out.swap(g_recorded);
    return out;
}

}  // namespace ReportPreview

namespace Report {

namespace {

// The dialogs' filter for prepared files, built from kPreparedSuffix so it always matches the
// suffix that saving appends.
const QString kPreparedFilter = QStringLiteral("Informes preparados de Tolvaner (*.%1)")
                                    .arg(QString::fromLatin1(kPreparedSuffix));

// QStandardPaths gives an empty string when no documents folder can be determined.
QString documentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// A report's title as a file name: the characters no file system takes
// become a hyphen.
QString fileNameOf(const QString& title) {
    // A blank title becomes "Informe"; otherwise the title is trimmed, so "  Ventas 1/2 " becomes
    // "Ventas 1-2".
    QString name = title.trimmed().isEmpty() ? QStringLiteral("Informe") : title.trimmed();
    for (QChar& c : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 32) c = QLatin1Char('-');
    return name;
}

// The comparison ignores case, so "a.PDF" with suffix "pdf" stays as it is, while "a.txt" becomes
// "a.txt.pdf".
QString withSuffix(const QString& path, const QString& suffix) {
    return QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) == 0
               ? path
               : path + QLatin1Char('.') + suffix;
}

}  // namespace

// The page thumbnails, drawn when the list first shows them.
class ThumbnailModel : public QAbstractListModel {
public:
    // Thumbnail width in pixels; each page is rendered at the resolution that makes its width come
    // out to this.
    static constexpr int kWidth = 120;

    // m_doc refers to the window's own document, which loadFrom replaces by assignment, so the
    // reference stays on the same object.
    ThumbnailModel(const Document& doc, QObject* parent) : QAbstractListModel(parent), m_doc(doc) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat list: only the invisible root has rows, one per page.
        return parent.isValid() ? 0 : int(m_doc.pages.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        // The label under a thumbnail is the page number counted from 1.
        if (role == Qt::DisplayRole) return QString::number(index.row() + 1);
        if (role != Qt::DecorationRole) return {};
        auto it = m_cache.find(index.row());
        if (it == m_cache.end()) {
            // dpi is pixels per inch for the page's width in inches; for a page 8 inches wide it
            // is 120 / 8 = 15, which gives an image 120 pixels wide.
            const Page page = m_doc.page(size_t(index.row()));
            const double dpi = kWidth * ReportUnits::kPerInch / page.size().width();
            // The same picture when chosen: the list marks the choice
            // around it, not over the page.
            QImage image = renderPage(page, dpi);
            // A gray frame along the image's outermost pixels; the rect is shrunk by one so the
            // right and bottom lines fall inside the image.
            QPainter edge(&image);  // white paper on a white list
            edge.setPen(Qt::gray);
            edge.drawRect(image.rect().adjusted(0, 0, -1, -1));
            edge.end();
            const QPixmap pixmap = QPixmap::fromImage(image);
            QIcon icon(pixmap);
            icon.addPixmap(pixmap, QIcon::Selected);
            // Icons are cached by row and drawn once, when the list first asks for one; the cache
            // is mutable because data() is const.
            it = m_cache.insert(index.row(), icon);
        }
        return *it;
    }
    // After the whole document changes: the row count is read again and every thumbnail is redrawn
    // when it is next shown.
    void reset() {
        beginResetModel();
        m_cache.clear();
        endResetModel();
    }
    // After one page's text changes: only that row's icon is dropped, and dataChanged makes the
    // list ask for it again.
    void pageChanged(int row) {
        m_cache.remove(row);
        emit dataChanged(index(row), index(row));
    }

private:
    const Document& m_doc;
    // Row to icon, filled lazily by data() and emptied by reset or pageChanged.
    mutable QHash<int, QIcon> m_cache;
};

// A page as the preview's printer records it: laid out at the printer's
// resolution on the page's paper, kept as a picture to be drawn at the scale
// shown.
class PagePicture : public QPicture {
public:
    // A QPicture that reports the sheet's full size at the printer's resolution as its metrics, so
    // code painting into it sees the same device as the preview's printer.
    PagePicture(const QPageLayout& layout, int resolution)
        : m_layout(layout), m_resolution(resolution) {}

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                // The full rect covers the whole sheet, margins included, matching the printer's
                // full-page mode.
                return m_layout.fullRectPixels(m_resolution).width();
            case PdmHeight:
                return m_layout.fullRectPixels(m_resolution).height();
            case PdmWidthMM:
                return qRound(m_layout.fullRect(QPageLayout::Millimeter).width());
            case PdmHeightMM:
                return qRound(m_layout.fullRect(QPageLayout::Millimeter).height());
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                // Logical and physical resolution are both the printer's, so sizes converted
                // through the device's dpi come out as they do on the printer.
                return m_resolution;
            default:
                // Every other metric, such as colour depth, comes from QPicture.
                return QPicture::metric(metric);
        }
    }

private:
    QPageLayout m_layout;
    int m_resolution;
};

// Over the preview's pages, a child of the view's viewport that lets the
// mouse through: the contents of the pages shown (the view itself shows
// them blank, so that a report of thousands of pages is not drawn whole
// before it shows), and over them the mark of the found text.
class PageLayer : public QWidget {
public:
    // Starts with the viewport's geometry; follow keeps it there afterwards.
    PageLayer(QWidget* viewport, std::function<void(QPainter&)> paint)
        : QWidget(viewport), m_paint(std::move(paint)) {
        // Clicks and drags pass through to the viewport, where the window's event filter sees
        // them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // With no background of its own filled in, the view's blank pages stay visible wherever
        // the callback paints nothing.
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(viewport->rect());
    }
    // Called after a scroll, a resize or a rebuilt preview: it matches the viewport again, stays
    // above the viewport's other children, and repaints.
    void follow() {
        setGeometry(parentWidget()->rect());
        raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The window's callback paints the page contents first and the hit marks over them.
        m_paint(p);
    }

private:
    std::function<void(QPainter&)> m_paint;
};

// Builds the tool bars, find bar, side panel and view, then fills everything from the document
// through documentReplaced.
PreviewWindow::PreviewWindow(Document doc, QWidget* parent)
    : QDialog(parent),
      m_doc(std::move(doc)),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("PreviewWindow"));
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    // Full-page mode measures from the paper's corner rather than from the printable area.
    m_printer->setFullPage(true);
    // With no pages, the printer keeps its default layout.
    if (!m_doc.pages.empty()) m_printer->setPageLayout(m_doc.pages.sheet(0).layout());

    // Three rows of tools, so that every one shows on a screen 800 pixels
    // wide: the report's (print, files, export), the view's (find, edit,
    // zoom), and the pages' (panels, moving between pages, closing).
    auto* reportBar = new QToolBar(this);
    reportBar->setObjectName(QStringLiteral("previewToolBar"));
    auto* viewBar = new QToolBar(this);
    viewBar->setObjectName(QStringLiteral("viewToolBar"));
    auto* pageBar = new QToolBar(this);
    pageBar->setObjectName(QStringLiteral("pageToolBar"));
    // The bar that add appends to; add captures it by reference, so reassigning it before each
    // group moves the following actions to the next bar.
    QToolBar* bar = reportBar;
    m_view = new QPrintPreviewWidget(m_printer.get(), this);
    m_view->setObjectName(QStringLiteral("previewView"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));

    // Each action runs its function and then refreshes the page label, since many of them change
    // the page shown.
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

    // Prints straight to the default printer, with no dialog.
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

    bar = viewBar;
    // Showing the bar focuses the text and selects it, so typing replaces the previous search.
    QAction* findAction = toggle("actFind", QStringLiteral("Buscar"), [this](bool on) {
        m_findBar->setVisible(on);
        if (on) {
            m_findEdit->setFocus();
            m_findEdit->selectAll();
        } else {
            // Closing the find bar takes the mark off the page.
            m_hit = -1;
            updateFindStatus();
        }
        if (m_overlay) m_overlay->update();
    });
    findAction->setShortcut(QKeySequence::Find);
    bar->addAction(findAction);
    // The toggle's handler does nothing; eventFilter reads whether the action is checked when the
    // page is clicked.
    m_editAction = toggle("actEdit", QStringLiteral("Editar"), [this](bool) {});
    m_editAction->setToolTip(QStringLiteral("Pulse sobre un texto de la página para corregirlo"));
    bar->addAction(m_editAction);
    bar->addSeparator();
    add("actZoomIn", QStringLiteral("Acercar"), [this] { m_view->zoomIn(); });
    add("actZoomOut", QStringLiteral("Alejar"), [this] { m_view->zoomOut(); });
    add("actZoom100", QStringLiteral("100 %"), [this] { m_view->setZoomFactor(1.0); });
    add("actFitWidth", QStringLiteral("Ancho de página"), [this] { m_view->fitToWidth(); });
    add("actFitPage", QStringLiteral("Página completa"), [this] { m_view->fitInView(); });

    bar = pageBar;

    // The side panel stays visible as long as either of its two parts is shown.
    QAction* outlineAction = toggle("actOutline", QStringLiteral("Esquema"), [this](bool on) {
        m_outline->setVisible(on);
        m_side->setVisible(on || m_thumbnails->isVisible());
    });
    bar->addAction(outlineAction);
    QAction* thumbsAction = toggle("actThumbnails", QStringLiteral("Miniaturas"), [this](bool on) {
        m_thumbnails->setVisible(on);
        m_side->setVisible(on || m_outline->isVisible());
        // The thumbnail of the page shown is made current, rows counting from 0.
        if (on) m_thumbnails->setCurrentIndex(m_thumbModel->index(currentPage() - 1));
    });
    // Pressing Escape in keyPressEvent unchecks this action, which runs this handler and so leaves
    // full screen.
    m_fullScreenAction =
        toggle("actFullScreen", QStringLiteral("Pantalla completa"), [this](bool on) {
            setWindowState(on ? (windowState() | Qt::WindowFullScreen)
                              : (windowState() & ~Qt::WindowFullScreen));
        });
    m_fullScreenAction->setShortcut(QKeySequence::FullScreen);
    // The outline, thumbnails and full-screen toggles sit in a menu that opens as soon as its
    // button is pressed.
    auto* tools = new QMenu(this);
    tools->setObjectName(QStringLiteral("toolsMenu"));
    tools->addAction(outlineAction);
    tools->addAction(thumbsAction);
    tools->addAction(m_fullScreenAction);
    auto* toolsButton = new QToolButton(this);
    toolsButton->setObjectName(QStringLiteral("toolsButton"));
    toolsButton->setText(QStringLiteral("Herramientas"));
    toolsButton->setMenu(tools);
    toolsButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(toolsButton);
    bar->addSeparator();

    // The view counts pages from 1; Previous stops at 1 and Next at pageCount, so on page 1
    // Previous keeps page 1.
    add("actFirst", QStringLiteral("Primera"), [this] { m_view->setCurrentPage(1); });
    add("actPrevious", QStringLiteral("Anterior"),
        [this] { m_view->setCurrentPage(std::max(1, m_view->currentPage() - 1)); });
    add("actNext", QStringLiteral("Siguiente"),
        [this] { m_view->setCurrentPage(std::min(pageCount(), m_view->currentPage() + 1)); });
    add("actLast", QStringLiteral("Última"), [this] { m_view->setCurrentPage(pageCount()); });
    bar->addWidget(m_pageLabel);
    bar->addSeparator();
    // Closing accepts the dialog, which ends exec() in show.
    add("actClose", QStringLiteral("Cerrar"), [this] { accept(); });

    // The find bar, under the tools.
    m_findBar = new QWidget(this);
    m_findBar->setObjectName(QStringLiteral("findBar"));
    auto* findRow = new QHBoxLayout(m_findBar);
    findRow->setContentsMargins(6, 3, 6, 3);
    findRow->addWidget(new QLabel(QStringLiteral("Buscar:"), m_findBar));
    m_findEdit = new QLineEdit(m_findBar);
    m_findEdit->setObjectName(QStringLiteral("findText"));
    m_findEdit->setClearButtonEnabled(true);
    findRow->addWidget(m_findEdit, 1);
    m_matchCase = new QCheckBox(QStringLiteral("Coincidir mayúsculas y minúsculas"), m_findBar);
    m_matchCase->setObjectName(QStringLiteral("matchCase"));
    findRow->addWidget(m_matchCase);
    auto* previousHit = new QPushButton(QStringLiteral("Anterior"), m_findBar);
    previousHit->setObjectName(QStringLiteral("findPrevious"));
    auto* nextHit = new QPushButton(QStringLiteral("Siguiente"), m_findBar);
    nextHit->setObjectName(QStringLiteral("findNext"));
    // Buttons that are not default keep Enter inside the find text, where returnPressed calls
    // findNext.
    for (QPushButton* b : {previousHit, nextHit}) b->setAutoDefault(false);
    findRow->addWidget(previousHit);
    findRow->addWidget(nextHit);
    m_findStatus = new QLabel(m_findBar);
    m_findStatus->setObjectName(QStringLiteral("findStatus"));
    m_findStatus->setMinimumWidth(180);
    findRow->addWidget(m_findStatus);
    m_findBar->hide();
    // Every change to the text or to the case option searches again and clears the current hit.
    connectGuarded(m_findEdit, &QLineEdit::textChanged, this, [this] { refreshHits(); });
    connectGuarded(m_findEdit, &QLineEdit::returnPressed, this, [this] { findNext(); });
    connectGuarded(m_matchCase, &QCheckBox::toggled, this, [this] { refreshHits(); });
    connectGuarded(nextHit, &QPushButton::clicked, this, [this] { findNext(); });
    connectGuarded(previousHit, &QPushButton::clicked, this, [this] { findPrevious(); });

    // The side panel: the outline over the thumbnails, each shown on demand.
    m_side = new QSplitter(Qt::Vertical, this);
    m_side->setObjectName(QStringLiteral("sidePanel"));
    m_outline = new QTreeWidget(m_side);
    m_outline->setObjectName(QStringLiteral("outlineTree"));
    m_outline->setHeaderLabel(QStringLiteral("Esquema"));
    m_outline->setRootIsDecorated(false);
    m_thumbModel = new ThumbnailModel(m_doc, this);
    m_thumbnails = new QListView(m_side);
    m_thumbnails->setObjectName(QStringLiteral("thumbnailList"));
    m_thumbnails->setModel(m_thumbModel);
    m_thumbnails->setViewMode(QListView::IconMode);
    m_thumbnails->setFlow(QListView::TopToBottom);
    m_thumbnails->setWrapping(false);
    m_thumbnails->setMovement(QListView::Static);
    m_thumbnails->setUniformItemSizes(true);
    // Icons are 120 by 180 pixels, a 2:3 frame for portrait pages.
    m_thumbnails->setIconSize(QSize(ThumbnailModel::kWidth, ThumbnailModel::kWidth * 3 / 2));
    m_thumbnails->setSpacing(6);
    m_outline->hide();
    m_thumbnails->hide();
    m_side->hide();
    // Each item carries its index into m_doc.outline, written by documentReplaced; the index is
    // checked before the entry is read.
    connectGuarded(m_outline, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        const int i = item->data(0, Qt::UserRole).toInt();
        if (i >= 0 && i < int(m_doc.outline.size()))
            showPlace(m_doc.outline[size_t(i)].page, m_doc.outline[size_t(i)].y);
    });
    connectGuarded(m_thumbnails, &QListView::clicked, this,
                   [this](const QModelIndex& index) { showPlace(index.row()); });

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_side);
    split->addWidget(m_view);
    split->setStretchFactor(1, 1);
    // The side panel starts 260 pixels wide, and any extra width goes to the view.
    split->setSizes({260, 1000});

    // The view takes every page blank, with its paper: the page layer draws
    // the pages it shows.
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        runGuarded([&] {
            QPainter painter(printer);
            turnPages(m_doc, *printer);
        });
    });
    // A rebuilt preview has new page items, so the cached list is dropped and the layer is
    // realigned with the viewport.
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, [this] {
        m_pageItems.clear();
        updatePageLabel();
        if (m_overlay) m_overlay->follow();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(reportBar);
    layout->addWidget(viewBar);
    layout->addWidget(pageBar);
    layout->addWidget(m_findBar);
    layout->addWidget(split, 1);

    // The overlay, the viewport's event filter and the scroll tracking exist only when the preview
    // widget contains a QGraphicsView; every later use of m_overlay checks for it.
    if (QGraphicsView* gv = graphicsView()) {
        m_overlay = new PageLayer(gv->viewport(), [this](QPainter& p) {
            drawShownPages(p);
            drawHitMarks(p);
        });
        gv->viewport()->installEventFilter(this);
        for (QScrollBar* s : {gv->horizontalScrollBar(), gv->verticalScrollBar()})
            connect(s, &QScrollBar::valueChanged, this, [this] { m_overlay->follow(); });
    }

    // Opens over the whole screen, so that every tool shows.
    resize(1000, 800);
    setWindowState(windowState() | Qt::WindowMaximized);
    // Opens at actual size rather than fitted to the window.
    m_view->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_view->setZoomFactor(1.0);  // 100 %
    // Fills the title, outline, thumbnails, hits and page label for the first time.
    documentReplaced();
}

PreviewWindow::~PreviewWindow() = default;

// Counts from 1, as the view does.
int PreviewWindow::currentPage() const { return m_view->currentPage(); }
int PreviewWindow::pageCount() const { return int(m_doc.pages.size()); }

// The page shown changed: its number, and its thumbnail chosen.
void PreviewWindow::updatePageLabel() {
    // For example "  Página 3 de 10  ".
    m_pageLabel->setText(QStringLiteral("  Página %1 de %2  ").arg(currentPage()).arg(pageCount()));
    if (m_thumbnails && m_thumbnails->isVisible()) {
        // Selection-model signals are held back while the thumbnail of the page shown is made
        // current.
        const QSignalBlocker quiet(m_thumbnails->selectionModel());
        m_thumbnails->setCurrentIndex(m_thumbModel->index(currentPage() - 1));
    }
}

// After the document was opened or replaced: the outline, thumbnails and
// hits follow it.
void PreviewWindow::documentReplaced() {
    // The window title falls back to "Vista previa" when the report has no title.
    setWindowTitle(m_doc.title.isEmpty() ? QStringLiteral("Vista previa") : m_doc.title);
    m_outline->clear();
    for (size_t i = 0; i < m_doc.outline.size(); ++i) {
        auto* item = new QTreeWidgetItem(m_outline, {m_doc.outline[i].text});
        // Stores the entry's index for the itemClicked handler.
        item->setData(0, Qt::UserRole, int(i));
        // The tooltip counts pages from 1, while outline entries count from 0.
        item->setToolTip(0, QStringLiteral("Página %1").arg(m_doc.outline[i].page + 1));
    }
    // Runs after m_doc has changed: thumbnails are redrawn, the search runs again on the new text,
    // and the label is refreshed.
    m_thumbModel->reset();
    refreshHits();
    updatePageLabel();
}

// ------------------------------------------------------------- places

QGraphicsView* PreviewWindow::graphicsView() const { return m_view->findChild<QGraphicsView*>(); }

// The preview's pages in the order shown; the scene holds nothing else.
// Found again once the view has made its pages anew.
const QList<QGraphicsItem*>& PreviewWindow::pageItems() const {
    // Reuses the cached list unless it is empty; without a view or a scene, an empty list is
    // returned.
    QGraphicsView* gv = graphicsView();
    if (!m_pageItems.isEmpty() || !gv || !gv->scene()) return m_pageItems;
    m_pageItems = gv->scene()->items();
    // Sorted top to bottom, then left to right, so pages laid out side by side keep their order,
    // and index i is page i.
    std::sort(m_pageItems.begin(), m_pageItems.end(), [](QGraphicsItem* a, QGraphicsItem* b) {
        return a->pos().y() != b->pos().y() ? a->pos().y() < b->pos().y()
                                            : a->pos().x() < b->pos().x();
    });
    // Item to page index, used by drawShownPages to find which page an item shows.
    m_pageOf.clear();
    for (int i = 0; i < m_pageItems.size(); ++i) m_pageOf.insert(m_pageItems[i], i);
    return m_pageItems;
}

const QPicture& PreviewWindow::pagePicture(int page) const {
    // Each page is recorded once and kept until an edit or a load removes it.
    if (const QPicture* known = m_pictures.object(page)) return *known;
    // Recorded as the printer records a page in preview (paintDocument).
    auto* picture =
        new PagePicture(m_doc.pages.sheet(size_t(page)).layout(), m_printer->resolution());
    {
        // The painter is scoped so that recording has finished before the picture is stored.
        QPainter painter(picture);
        paintPage(painter, m_doc.page(size_t(page)));
    }
    m_pictures.insert(page, picture);
    return *picture;
}

// The pages in the view, drawn as the view draws a page's picture: on the
// page's paper, at the view's scale.
void PreviewWindow::drawShownPages(QPainter& painter) const {
    QGraphicsView* gv = graphicsView();
    if (!gv) return;
    pageItems();
    const QPageLayout layout = m_printer->pageLayout();
    // The sheet in printer pixels, used as the clip; area is the printable area's offset from the
    // sheet's corner, where the picture is placed.
    const QRectF paper(QPointF(0, 0), layout.fullRectPixels(m_printer->resolution()).size());
    const QPoint area = layout.paintRectPixels(m_printer->resolution()).topLeft();
    // Only items inside the viewport are drawn; m_pageOf skips anything that is not a known page.
    for (QGraphicsItem* item : gv->items(gv->viewport()->rect())) {
        const int page = m_pageOf.value(item, -1);
        if (page < 0 || page >= pageCount()) continue;
        painter.save();
        // Every hint is turned off first, so the painter ends up with exactly the view's hints.
        painter.setRenderHints(QPainter::RenderHints::fromInt(~0), false);
        painter.setRenderHints(gv->renderHints());
        // Maps the page item's own printer pixels to viewport pixels, so the drawing follows the
        // zoom and the scroll.
        painter.setTransform(item->deviceTransform(gv->viewportTransform()));
        // Keeps anything drawn past the sheet's edge off the screen.
        painter.setClipRect(paper);
        painter.drawPicture(area, pagePicture(page));
        painter.restore();
    }
}

// The preview draws a page in its printer's pixels from the page item's
// origin.
double PreviewWindow::deviceScale() const {
    // At 1200 dpi, a point kPerInch report units (one inch) from the page's corner lies 1200 scene
    // units from the page item's origin.
    return m_printer->resolution() / ReportUnits::kPerInch;
}

// Converts page units to scene coordinates; for a page with no item it returns (0, 0).
QPointF PreviewWindow::toScene(int page, const QPointF& at) const {
    const QList<QGraphicsItem*>& items = pageItems();
    if (page < 0 || page >= items.size()) return {};
    return items[page]->pos() + at * deviceScale();
}

QPoint PreviewWindow::viewportPoint(int page, const QPointF& at) const {
    QGraphicsView* gv = graphicsView();
    return gv ? gv->mapFromScene(toScene(page, at)) : QPoint();
}

// Moves to the page and puts height y, in page units, 10 pixels below the top of the view; in
// FitInView mode only the page changes.
void PreviewWindow::showPlace(int page, double y) {
    if (page < 0 || page >= pageCount()) return;
    m_view->setCurrentPage(page + 1);
    QGraphicsView* gv = graphicsView();
    if (gv && m_view->zoomMode() != QPrintPreviewWidget::FitInView) {
        // The place at the top of the view, whatever was shown before.
        const QPoint at = gv->mapFromScene(toScene(page, {0, y}));
        // If the place is mapped to viewport y 300, the scroll bar moves down by 290, which brings
        // it to y 10.
        gv->verticalScrollBar()->setValue(gv->verticalScrollBar()->value() + at.y() - 10);
    }
    updatePageLabel();
}

// ------------------------------------------------------------- printing

void PreviewWindow::printDefault() {
    // Without a default printer the user gets an error, and nothing is printed.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        Dialogs::errorBox(QStringLiteral("No hay ninguna impresora predeterminada."));
        return;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    // Uses the layout chosen in page setup, if there is one.
    printDocument(m_doc, printer, m_chosenLayout);
}

void PreviewWindow::printWithDialog() {
    QPrinter printer(QPrinter::HighResolution);
    // The dialog starts from the layout chosen in page setup, or otherwise from the first sheet's
    // layout.
    if (m_chosenLayout)
        printer.setPageLayout(*m_chosenLayout);
    else if (!m_doc.pages.empty())
        printer.setPageLayout(m_doc.pages.sheet(0).layout());
    QPrintDialog dialog(&printer, this);
    // Pages run from 1 to pageCount, with at least 1 so an empty report still gives a valid range.
    dialog.setMinMax(1, std::max(1, pageCount()));
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    if (dialog.exec() != QDialog::Accepted) return;
    // The current page is turned into a range covering just that page, so the printing that
    // follows only sees a from-to range.
    if (printer.printRange() == QPrinter::CurrentPage) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(currentPage(), currentPage());
    }
    printDocument(m_doc, printer, m_chosenLayout);
}

void PreviewWindow::pageSetup() {
    QPrinter printer(QPrinter::HighResolution);
    // An empty report with nothing chosen starts from a default QPageLayout.
    printer.setPageLayout(m_chosenLayout        ? *m_chosenLayout
                          : m_doc.pages.empty() ? QPageLayout()
                                                : m_doc.pages.sheet(0).layout());
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // Kept only when the dialog is accepted; the preview's own printer keeps the sheet's layout,
    // and the choice applies only to printing.
    m_chosenLayout = printer.pageLayout();
}

// ------------------------------------------------------------- files

void PreviewWindow::saveTo(const QString& path) { savePrepared(m_doc, path); }

void PreviewWindow::loadFrom(const QString& path) {
    Document loaded = loadPrepared(path);  // throws before anything changes
    // Once the new document is in place, everything that was derived from the old one is dropped
    // or rebuilt below.
    m_doc = std::move(loaded);
    // Pictures of the old pages cannot be reused.
    m_pictures.clear();
    // A page setup chosen for the old report does not carry over.
    m_chosenLayout.reset();
    if (!m_doc.pages.empty()) m_printer->setPageLayout(m_doc.pages.sheet(0).layout());
    // Cleared before updatePreview so that the rebuilt view's items are found again.
    m_pageItems.clear();
    m_view->updatePreview();
    documentReplaced();
    // Starts at the first page of the loaded report.
    showPlace(0);
}

void PreviewWindow::saveWithDialog() {
    const QString suffix = QString::fromLatin1(kPreparedSuffix);
    // Suggests the report's title as the file name, with the prepared suffix, in the documents
    // folder.
    const QString path = FileDialogs::saveFileName(
        this, QStringLiteral("Guardar informe"),
        QDir(documentsFolder()).filePath(fileNameOf(m_doc.title) + QLatin1Char('.') + suffix),
        kPreparedFilter);
    if (path.isEmpty()) return;
    // Adds the suffix when the name typed lacks it.
    saveTo(withSuffix(path, suffix));
}

void PreviewWindow::loadWithDialog() {
    const QString path =
        FileDialogs::openFileName(this, QStringLiteral("Abrir informe"), documentsFolder(),
                                  kPreparedFilter + QStringLiteral(";;Todos los archivos (*)"));
    if (path.isEmpty()) return;
    loadFrom(path);
}

// PDF only, and returns nothing.
void PreviewWindow::exportTo(const QString& path) { exportPdf(m_doc, path); }

// Returns the files written: the single path for PDF, or whatever exportImages reports for the
// page images.
QStringList PreviewWindow::exportTo(const QString& path, ExportFormat format) {
    switch (format) {
        case ExportFormat::Pdf:
            exportPdf(m_doc, path);
            return {path};
        case ExportFormat::Png:
            return exportImages(m_doc, path, "PNG");
        case ExportFormat::Jpeg:
            return exportImages(m_doc, path, "JPG");
        case ExportFormat::Bmp:
            return exportImages(m_doc, path, "BMP");
    }
    // Reached only for a value outside the four formats.
    return {};
}

void PreviewWindow::exportWithDialog() {
    const QString dir = documentsFolder();
    // The suggested name is the title, or "informe" when it is empty, followed by ".pdf".
    const QString name =
        (m_doc.title.isEmpty() ? QStringLiteral("informe") : m_doc.title) + QStringLiteral(".pdf");
    const QString path =
        FileDialogs::saveFileName(this, QStringLiteral("Exportar a PDF"), QDir(dir).filePath(name),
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
    // The filter text identifies which format the user picked in the dialog.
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
    // PDF is the filter selected at first; the dialog writes the chosen one back into this string.
    QString chosen = filters.front();
    const QString path = FileDialogs::saveFileName(
        this, QStringLiteral("Exportar"),
        QDir(documentsFolder()).filePath(fileNameOf(m_doc.title) + QStringLiteral(".pdf")),
        filters.join(QStringLiteral(";;")), &chosen);
    if (path.isEmpty()) return;
    // The chosen format's suffix is added when missing; if no filter matches, nothing is exported.
    for (const Choice& c : choices)
        if (c.filter == chosen) {
            exportTo(withSuffix(path, c.suffix), c.format);
            return;
        }
}

QString PreviewWindow::quickExport() {
    const QString folder = documentsFolder();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("No se puede crear la carpeta %1")
                        .arg(QDir::toNativeSeparators(folder)));
    // The base is the file name made from the title, a space, and the current date as
    // year-month-day.
    const QString base = fileNameOf(m_doc.title) + QLatin1Char(' ') +
                         QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // An earlier export of the same day (another group's record) is kept.
    QString path = QDir(folder).filePath(base + QStringLiteral(".pdf"));
    // If "<base>.pdf" and "<base> (2).pdf" both exist, the export is written as "<base> (3).pdf".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1 (%2).pdf").arg(base).arg(n));
    exportPdf(m_doc, path);
    Dialogs::show(
        this, QMessageBox::Information, Dialogs::programName(),
        QStringLiteral("El informe se ha guardado en %1").arg(QDir::toNativeSeparators(path)));
    // Returns the path that was written.
    return path;
}

// ------------------------------------------------------------- find

void PreviewWindow::setFindText(const QString& text) {
    // Checking the action shows the find bar through its toggle handler; setting the text runs the
    // search through textChanged.
    findChild<QAction*>(QStringLiteral("actFind"))->setChecked(true);
    m_findEdit->setText(text);
}
// The checkbox's toggled signal runs the search again.
void PreviewWindow::setMatchCase(bool on) { m_matchCase->setChecked(on); }

void PreviewWindow::refreshHits() {
    // The hits are listed in the order findNext steps through them, and their page numbers count
    // from 0.
    m_hits = findText(m_doc, m_findEdit->text(),
                      m_matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
    // With no current hit, the next move starts again from the page shown.
    m_hit = -1;
    updateFindStatus();
    if (m_overlay) m_overlay->update();
}

// The first move goes to the first hit from the page shown on; later ones
// step through the hits, round the end of the report.
bool PreviewWindow::findNext() {
    // With no hits, nothing moves and false is returned.
    if (m_hits.empty()) return false;
    const int n = int(m_hits.size());
    if (m_hit < 0) {
        m_hit = 0;
        while (m_hit < n && m_hits[size_t(m_hit)].page < currentPage() - 1) ++m_hit;
        if (m_hit == n) m_hit = 0;
    } else {
        // From the last hit it wraps to the first.
        m_hit = (m_hit + 1) % n;
    }
    showHit();
    return true;
}

bool PreviewWindow::findPrevious() {
    if (m_hits.empty()) return false;
    const int n = int(m_hits.size());
    if (m_hit < 0) {
        // Picks the last hit on or before the page shown: with hits on pages 0, 2 and 5 and page 4
        // shown, hit 2 is passed over and m_hit becomes 1.
        m_hit = n - 1;
        while (m_hit >= 0 && m_hits[size_t(m_hit)].page > currentPage() - 1) --m_hit;
        if (m_hit < 0) m_hit = n - 1;
    } else {
        // Adding n keeps the result positive, so hit 0 steps back to hit n - 1.
        m_hit = (m_hit - 1 + n) % n;
    }
    showHit();
    return true;
}

void PreviewWindow::showHit() {
    // Needs m_hit to be a valid index, which findNext and findPrevious set before calling it.
    const TextHit& h = m_hits[size_t(m_hit)];
    m_view->setCurrentPage(h.page + 1);
    QGraphicsView* gv = graphicsView();
    // The marks are computed after the page changes, so they are in the view's new position.
    const QList<QPolygonF> marks = hitMarks();
    if (gv && !marks.isEmpty())
        gv->ensureVisible(
            gv->mapToScene(marks.front().boundingRect().toAlignedRect()).boundingRect(), 60, 60);
    updateFindStatus();
    updatePageLabel();
    // The layer repaints at the viewport's new position with the new hit.
    if (m_overlay) m_overlay->follow();
}

void PreviewWindow::updateFindStatus() {
    // Blank when there is no text, "No se ha encontrado" when nothing matched, the count before
    // any move, and "Coincidencia 2 de 5" once a hit is current.
    if (m_findEdit->text().isEmpty())
        m_findStatus->clear();
    else if (m_hits.empty())
        m_findStatus->setText(QStringLiteral("No se ha encontrado"));
    else if (m_hit < 0)
        m_findStatus->setText(m_hits.size() == 1
                                  ? QStringLiteral("1 coincidencia")
                                  : QStringLiteral("%1 coincidencias").arg(m_hits.size()));
    else
        m_findStatus->setText(
            QStringLiteral("Coincidencia %1 de %2").arg(m_hit + 1).arg(m_hits.size()));
}

void PreviewWindow::drawHitMarks(QPainter& painter) const {
    // An orange outline two pixels wide over a translucent yellow fill.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(230, 110, 0), 2));
    painter.setBrush(QColor(255, 200, 0, 90));
    for (const QPolygonF& poly : hitMarks()) painter.drawPolygon(poly);
}

// The current hit's characters, in viewport coordinates.
QList<QPolygonF> PreviewWindow::hitMarks() const {
    QList<QPolygonF> out;
    QGraphicsView* gv = graphicsView();
    // Without a view or a current hit there are no marks.
    if (!gv || m_hit < 0 || m_hit >= int(m_hits.size())) return out;
    const TextHit& h = m_hits[size_t(m_hit)];
    const Page page = m_doc.page(size_t(h.page));
    // A hit whose item is not a TextBox gets no mark.
    const auto* box = std::get_if<TextBox>(&page.items[size_t(h.item)]);
    if (!box) return out;
    QList<QRectF> rects = textRangeRects(*box, h.start, h.length);
    // When no rectangles come back for the range, the whole box is marked instead.
    if (rects.isEmpty()) rects << box->rect;
    for (const QRectF& r : rects) {
        // Each rectangle grows by one page unit on every side, then goes from page units to the
        // scene and then to the viewport; a QPolygonF keeps it exact under any view transform.
        const QRectF around = r.adjusted(-1, -1, 1, 1);
        out << QPolygonF(gv->mapFromScene(
            QRectF(toScene(h.page, around.topLeft()), toScene(h.page, around.bottomRight()))));
    }
    return out;
}

// ------------------------------------------------------------- edit

std::optional<std::pair<int, int>> PreviewWindow::textItemAt(const QPoint& viewportPos) const {
    // Returns the page index and the item index of the topmost TextBox under a viewport point, or
    // nothing when there is none.
    QGraphicsView* gv = graphicsView();
    if (!gv) return std::nullopt;
    const QPointF scene = gv->mapToScene(viewportPos);
    const QList<QGraphicsItem*>& items = pageItems();
    // Bounded by both the scene's items and the report's pages, so page p always exists in m_doc.
    for (int p = 0; p < items.size() && p < pageCount(); ++p) {
        // Only the page shown there is made whole.
        if (!items[p]->sceneBoundingRect().contains(scene)) continue;
        // Scene to page units: the offset from the page's origin divided by the printer pixels per
        // unit.
        const QPointF at = (scene - items[p]->pos()) / deviceScale();
        const Page page = m_doc.page(size_t(p));
        // Points within the item but outside the page's size are ignored.
        if (!QRectF(QPointF(0, 0), page.size()).contains(at)) continue;
        // The topmost text there: the last drawn.
        for (int i = int(page.items.size()) - 1; i >= 0; --i)
            if (const auto* t = std::get_if<TextBox>(&page.items[size_t(i)]);
                t && t->rect.contains(at))
                return std::make_pair(p, i);
        // The point lies on this page but on no text, so no other page is tried.
        return std::nullopt;
    }
    return std::nullopt;
}

// Out-of-range indices, items that are not text, and unchanged text all leave the document as it
// is.
void PreviewWindow::setItemText(int page, int item, const QString& text) {
    if (page < 0 || page >= pageCount()) return;
    Page changed = m_doc.page(size_t(page));
    if (item < 0 || item >= int(changed.items.size())) return;
    auto* box = std::get_if<TextBox>(&changed.items[size_t(item)]);
    if (!box || box->text == text) return;
    box->text = text;
    // The edited page passes through keepPrintedText before it replaces the old one.
    keepPrintedText(changed);
    m_doc.pages.replace(size_t(page), changed);
    // Only this page's picture is out of date now.
    m_pictures.remove(page);
    // The page shown is restored after updatePreview rebuilds the view, and the cached page items
    // are dropped before that rebuild.
    const int shown = currentPage();
    m_pageItems.clear();
    m_view->updatePreview();
    m_view->setCurrentPage(shown);
    m_thumbModel->pageChanged(page);
    // The search runs again on the new text, which also clears the current hit.
    refreshHits();
}

// Returns false when there is no text at the point or the dialog is cancelled; an accepted dialog
// returns true even when the text did not change.
bool PreviewWindow::editAt(const QPoint& viewportPos) {
    const auto where = textItemAt(viewportPos);
    if (!where) return false;
    const Page page = m_doc.page(size_t(where->first));
    // textItemAt only returns indices of TextBox items, so std::get finds one here.
    const auto& box = std::get<TextBox>(page.items[size_t(where->second)]);

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("editTextDialog"));
    dialog.setWindowTitle(QStringLiteral("Editar texto"));
    // The editor belongs to the dialog on the stack, which is destroyed when this function
    // returns.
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
    // The indices found before the dialog opened are passed on, and setItemText checks them again.
    setItemText(where->first, where->second, editor->toPlainText());
    return true;
}

// Escape in full screen leaves it, and does no more; otherwise it closes the
// preview, as a dialog does.
void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    // Only a plain Escape while in full screen is taken here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        (windowState() & Qt::WindowFullScreen)) {
        // Unchecking the action runs its handler, which clears the full-screen state and keeps the
        // action's check in step with it.
        m_fullScreenAction->setChecked(false);
        event->accept();
        return;
    }
    // Anything else goes to QDialog, where Escape closes the preview.
    QDialog::keyPressEvent(event);
}

// Watches only the view's viewport: resizes realign the layer, and in edit mode left clicks open
// the text editor.
bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    QGraphicsView* gv = graphicsView();
    if (gv && watched == gv->viewport()) {
        if (event->type() == QEvent::Resize && m_overlay) m_overlay->follow();
        // Only a mouse press or release is a QMouseEvent.
        const bool press = event->type() == QEvent::MouseButtonPress;
        const bool release = event->type() == QEvent::MouseButtonRelease;
        // The cast is done only for the two mouse button event types.
        const auto* mouse = press || release ? static_cast<QMouseEvent*>(event) : nullptr;
        if (m_editAction->isChecked() && mouse && mouse->button() == Qt::LeftButton) {
            const QPoint at = mouse->position().toPoint();
            if (press) {
                // The press point is compared against the release point.
                m_pressAt = at;
            } else if ((at - m_pressAt).manhattanLength() < 5) {
                // A click, not a drag of the page, edits the text under it.
                QMetaObject::invokeMethod(
                    this, [this, at] { runGuarded([&] { editAt(at); }); }, Qt::QueuedConnection);
            }
        }
    }
    // This filter itself consumes nothing; whether the event stops here is left to
    // QDialog::eventFilter.
    return QDialog::eventFilter(watched, event);
}

}  // namespace Report
