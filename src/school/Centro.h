#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QValidator>
#include <QWidget>

#include "platform/FlatComboBox.h"
#include "platform/Form.h"

// Limits what the user types into an edit to a length, and turns what he types
// to upper case where asked. A longer text set from code (a value loaded from
// the table) stays whole: the user can shorten it but not lengthen it. Pasted
// text is cut to what still fits.
class TypingLimit : public QValidator {
    Q_OBJECT
public:
    TypingLimit(int maxLength, bool upperCase, QLineEdit* edit);
    State validate(QString& input, int& pos) const override;

private:
    int m_max;
    bool m_upper;
    QString m_before;  // the edit's text before the change being validated
};

// An edit of the school form: its caption sits at its left; it selects nothing
// when reached by Tab and turns white while it has the focus.
class FieldEdit : public QLineEdit {
    Q_OBJECT
public:
    FieldEdit(const QString& name, const QString& caption, int maxLength, bool upperCase,
              QWidget* parent);
    QLabel* captionLabel() const { return m_caption; }
    int typingLimit() const { return m_max; }
    // Shows a text from the table as it is, whatever its length or case.
    void loadText(const QString& text);
    // Places the edit, its caption taking the width given at its left.
    void place(int x, int y, int width, int captionWidth);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QLabel* m_caption;
    TypingLimit* m_limit;
    int m_max;
};

// The school form: shows and stores the one row of the table "centro".
class TFrmcentro : public Form {
    Q_OBJECT
public:
    explicit TFrmcentro(QWidget* parent = nullptr);

    QPushButton* BtnSalir;
    FieldEdit* codigo;
    FieldEdit* deno;
    FieldEdit* loca;
    QLabel* RzLabel1;
    FlatComboBox* cbprov;
    FieldEdit* Direc;
    FieldEdit* Telefono;
    FieldEdit* correo;
    QPushButton* Btnacceder;
    QWidget* p1;

    void FormShow() override;
    void BtnaccederClick();
    void BtnSalirClick();
    void cbprovEnter();
    void cbprovExit();
    void cbprovCloseUp();

    // The region's provinces, upper case and in alphabetical order, and their
    // province numbers (the first two characters of a school code), in the
    // same order.
    static const QStringList& provincias();
    static const QStringList& numerosProvincia();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
