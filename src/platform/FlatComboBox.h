#pragma once

#include <QColor>
#include <QComboBox>

// A drop-down list drawn flat, as an edit is: its field in the palette's Base
// colour (the window colour unless the form gives its own), a thin frame and
// the arrow. The style would draw it as a shaded button that hides the
// colour. It shows that it has the focus alike whether a click or the
// keyboard gave it.
class FlatComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // The field's colour, for the closed list and its open one.
    void setFieldColour(const QColor& colour);
    // A frame of one colour; an invalid colour gives the frame of an edit.
    void setFrameColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_frame;
};
