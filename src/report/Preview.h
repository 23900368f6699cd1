#pragma once

#include <QCache>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPicture>
#include <QPrinter>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "report/PageModel.h"

class QAction;
class QCheckBox;
class QGraphicsItem;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QPainter;
class QListView;
class QPrintPreviewWidget;
class QSplitter;
class QTreeWidget;

// Every report is shown through here. The real seam runs the modal preview
// window; tests switch to recording, and the document laid out for the
// preview is kept for them instead.
namespace ReportPreview {

// Shows the document in the modal preview; returns when the user closes it.
// The document moves into the preview: a whole school's report is not held
// twice.
void show(Report::Document doc, QWidget* parent = nullptr);

// --- recording seam for tests ---
// While recording, show() keeps the document and calls `whileShown` (if
// given) at the moment the preview would be open.
void setRecording(bool on, std::function<void(const Report::Document&)> whileShown = {});
bool recording();
// The documents shown since the last call, oldest first; clears the record.
QList<Report::Document> takeRecorded();

}  // namespace ReportPreview

namespace Report {

class ThumbnailModel;
class PageLayer;

// The preview window: opens at 100 %, prints (default printer or the print
// dialog), sets up the page, zooms, moves between pages; saves the prepared
// report to the program's own file and opens one again; exports (PDF or a
// picture per page, and a quick PDF into the documents folder); finds texts;
// lists the report's outline and page thumbnails; lets the user correct a
// text of a prepared page before printing.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    enum class ExportFormat { Pdf, Png, Jpeg, Bmp };

    explicit PreviewWindow(Document doc, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // The prepared report as shown, with the user's edits.
    const Document& document() const { return m_doc; }
    QPrintPreviewWidget* view() const { return m_view; }
    int currentPage() const;  // from 1
    int pageCount() const;

    // Goes to a place of a page (page from 0, y in report units).
    void showPlace(int page, double y = 0);

    void printDefault();  // on the default printer, without a dialog
    void printWithDialog();
    void pageSetup();

    // Prepared-report files; both throw Error with the user's message, and
    // a file that cannot be opened leaves the preview as it was.
    void saveTo(const QString& path);
    void loadFrom(const QString& path);
    void saveWithDialog();
    void loadWithDialog();

    // Export; both throw Error. Returns the files written.
    void exportTo(const QString& path);  // PDF
    QStringList exportTo(const QString& path, ExportFormat format);
    void exportWithDialog();    // PDF only, as it always was
    void exportAsWithDialog();  // asks where and in which format
    // A PDF named after the report and today's date in the user's documents
    // folder, never over an earlier one; says where. Returns its path.
    QString quickExport();

    // Find: the text and case choice of the find bar; hits in page order.
    void setFindText(const QString& text);
    void setMatchCase(bool on);
    const std::vector<TextHit>& hits() const { return m_hits; }
    int currentHit() const { return m_hit; }  // -1: none yet
    bool findNext();
    bool findPrevious();

    // Edit: the text item under a point of the preview's viewport (page from
    // 0 and item index), its text changed in the prepared report.
    std::optional<std::pair<int, int>> textItemAt(const QPoint& viewportPos) const;
    void setItemText(int page, int item, const QString& text);
    bool editAt(const QPoint& viewportPos);  // asks for the new text
    // The viewport point where a report point of a page is shown.
    QPoint viewportPoint(int page, const QPointF& at) const;

    QTreeWidget* outlineView() const { return m_outline; }
    QListView* thumbnailView() const { return m_thumbnails; }
    QGraphicsView* graphicsView() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updatePageLabel();
    void documentReplaced();
    void refreshHits();
    void showHit();
    void updateFindStatus();
    const QList<QGraphicsItem*>& pageItems() const;
    double deviceScale() const;
    QPointF toScene(int page, const QPointF& at) const;
    QList<QPolygonF> hitMarks() const;
    void drawShownPages(QPainter& painter) const;
    void drawHitMarks(QPainter& painter) const;
    // The page recorded for the view (see PageLayer), kept for the pages
    // last shown.
    const QPicture& pagePicture(int page) const;

    Document m_doc;
    std::unique_ptr<QPrinter> m_printer;  // the preview's own, full-page
    // The view's page items in the order of the pages, as the view last
    // made them; empty when not known.
    mutable QList<QGraphicsItem*> m_pageItems;
    mutable QHash<QGraphicsItem*, int> m_pageOf;
    mutable QCache<int, QPicture> m_pictures{8};
    std::optional<QPageLayout> m_chosenLayout;  // from the page set-up
    QPrintPreviewWidget* m_view = nullptr;
    QLabel* m_pageLabel = nullptr;

    QSplitter* m_side = nullptr;
    QTreeWidget* m_outline = nullptr;
    QListView* m_thumbnails = nullptr;
    ThumbnailModel* m_thumbModel = nullptr;
    PageLayer* m_overlay = nullptr;

    QWidget* m_findBar = nullptr;
    QLineEdit* m_findEdit = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QLabel* m_findStatus = nullptr;
    std::vector<TextHit> m_hits;
    int m_hit = -1;

    QAction* m_editAction = nullptr;
    QAction* m_fullScreenAction = nullptr;
    QPoint m_pressAt;
};

}  // namespace Report
