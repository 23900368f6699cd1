#pragma once

#include <QGroupBox>

// A group box drawn flat: inside its frame the colour of its palette's
// Window when it fills its background, else whatever lies beneath it. The
// style's frame lays a shade over the inside. Its title may be underlined
// without the controls inside it taking the underline from its font.
class FlatGroupBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

    void setTitleUnderlined(bool underlined);
    bool titleUnderlined() const { return m_underlined; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_underlined = false;
};
