#pragma once

#include <QDialog>
#include <QList>
#include <QPrinter>
#include <functional>
#include <memory>
#include <optional>

#include "report/PageModel.h"

class QLabel;
class QPrintPreviewWidget;

// Every report is shown through here. The real seam runs the modal preview
// window; tests switch to recording, and the document laid out for the
// preview is kept for them instead.
namespace ReportPreview {

// Shows the document in the modal preview; returns when the user closes it.
void show(const Report::Document& doc, QWidget* parent = nullptr);

// --- recording seam for tests ---
// While recording, show() keeps the document and calls `whileShown` (if
// given) at the moment the preview would be open.
void setRecording(bool on, std::function<void(const Report::Document&)> whileShown = {});
bool recording();
// The documents shown since the last call, oldest first; clears the record.
QList<Report::Document> takeRecorded();

}  // namespace ReportPreview

namespace Report {

// The preview window: opens at 100 %, prints (default printer or the print
// dialog), sets up the page, zooms, moves between pages and exports to PDF.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreviewWindow(const Document& doc, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    QPrintPreviewWidget* view() const { return view_; }
    int currentPage() const;
    int pageCount() const;

    void printDefault();  // on the default printer, without a dialog
    void printWithDialog();
    void pageSetup();
    void exportTo(const QString& path);  // throws Error
    void exportWithDialog();

private:
    void updatePageLabel();

    Document doc_;
    std::unique_ptr<QPrinter> printer_;        // the preview's own, full-page
    std::optional<QPageLayout> chosenLayout_;  // from the page set-up
    QPrintPreviewWidget* view_ = nullptr;
    QLabel* pageLabel_ = nullptr;
};

}  // namespace Report
