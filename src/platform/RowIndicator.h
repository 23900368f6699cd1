/*
 * Draws a grid's vertical header as an indicator column: each section is painted as a header with
 * no text, with a black arrow on the parent view's current row and, when check boxes are on, a box
 * ticked whenever the row meets the selection. With check boxes on, a left press toggles only that
 * row's selection, and moves and releases are not passed to the header; otherwise the header
 * behaves as Qt's own does.
 */
#pragma once

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

// The grid's indicator column: an arrow on the current row and, when asked,
// a check box on every row that shows and toggles the row's selection.
class RowIndicator : public QHeaderView {
public:
    explicit RowIndicator(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
        setSectionResizeMode(QHeaderView::Fixed);
        setMinimumSectionSize(10);
        setDefaultSectionSize(18);
        setSectionsClickable(true);
    }

    // The width depends on the boxes (26 against 12 pixels), so the geometry is recomputed and
    // geometriesChanged lets the view lay out its viewport again; the repaint shows or hides the
    // boxes.
    void setCheckBoxes(bool on) {
        m_checkBoxes = on;
        updateGeometry();
        emit geometriesChanged();
        viewport()->update();
    }
    bool checkBoxes() const { return m_checkBoxes; }

    QSize sizeHint() const override {
        return QSize(m_checkBoxes ? 26 : 12, QHeaderView::sizeHint().height());
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = logicalIndex;
        opt.text.clear();
        // The style leaves the painter clipped to nothing after a header.
        painter->save();
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        painter->restore();

        // The arrow follows the parent view's current index; a header whose parent is not an item
        // view draws no arrow.
        const auto* view = qobject_cast<const QAbstractItemView*>(parentWidget());
        const bool current =
            view && view->currentIndex().isValid() && view->currentIndex().row() == logicalIndex;
        if (current) {
            const int cy = rect.center().y();
            const int x = rect.left() + 3;
            const QPointF tri[3] = {{double(x), double(cy - 4)},
                                    {double(x), double(cy + 4)},
                                    {double(x + 4), double(cy)}};
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(Qt::black);
            painter->drawPolygon(tri, 3);
            painter->restore();
        }
        if (m_checkBoxes) {
            QStyleOptionButton box;
            box.initFrom(this);
            // A 13-pixel box at the right edge, centred on the row: on an 18-pixel row whose top
            // is 0, the centre is 8 and the box covers rows 2 to 14.
            box.rect = QRect(rect.right() - 14, rect.center().y() - 6, 13, 13);
            box.state = QStyle::State_Enabled | QStyle::State_Active;
            // Any selected cell of the row ticks it, whatever its column, under the root parent.
            const bool ticked =
                selectionModel() && selectionModel()->rowIntersectsSelection(logicalIndex, {});
            box.state |= ticked ? QStyle::State_On : QStyle::State_Off;
            style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (!m_checkBoxes || event->button() != Qt::LeftButton) {
            QHeaderView::mousePressEvent(event);
            return;
        }
        // A tick is the row's selection itself: toggle it, leave the others.
        const int row = logicalIndexAt(event->position().toPoint());
        // A press below the last row gives -1 and changes nothing, yet is still accepted.
        if (row >= 0 && model() && selectionModel())
            selectionModel()->select(model()->index(row, 0),
                                     QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!m_checkBoxes) QHeaderView::mouseReleaseEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_checkBoxes) QHeaderView::mouseMoveEvent(event);
    }

private:
    bool m_checkBoxes = false;
};
