#include "platform/FileDialogs.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace FileDialogs {

namespace {

// Qt's file list writes sizes and dates in the system's locale, whatever
// the program's: these columns are written again in the program's.
class LocaleColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files) return QIdentityProxyModel::data(index, role);
        const QModelIndex at = mapToSource(index);
        switch (index.column()) {
            case 1:
                return files->isDir(at) ? QString() : QLocale().formattedDataSize(files->size(at));
            case 3:
                return QLocale().toString(files->lastModified(at), QLocale::ShortFormat);
            default:
                return QIdentityProxyModel::data(index, role);
        }
    }
};

QString run(QFileDialog& dialog, QString* chosenFilter) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new LocaleColumns(&dialog));
    // Qt sizes the list's size, type and date columns for its English texts:
    // they take the width of their widest text instead ("documento PDF",
    // "11,5 KiB", "Última modificación"), and the name the room left, so that
    // all of them show without scrolling.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    if (chosenFilter && !chosenFilter->isEmpty()) dialog.selectNameFilter(*chosenFilter);
    if (dialog.exec() != QDialog::Accepted) return {};
    if (chosenFilter) *chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().value(0);
}

}  // namespace

QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                     const QString& filter) {
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return run(dialog, nullptr);
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& path,
                     const QString& filter, QString* chosenFilter) {
    QFileDialog dialog(parent, caption, path, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    return run(dialog, chosenFilter);
}

}  // namespace FileDialogs
