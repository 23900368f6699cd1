/*
 * Builds the school form and keeps the first row of the table centro. FormShow reads that row into
 * the edits and the province combo box. GRABAR checks the fields and writes them back, editing the
 * first row or inserting one when the table is empty. Each text field is a FieldEdit whose
 * TypingLimit validator caps what is typed and may upper-case it, while loadText shows table
 * values unchanged. An event filter colours the combo box white while it has the focus, swallows
 * the wheel while it does not, and moves the focus to p1 once its list hides.
 */
#include "school/Centro.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QStyle>
#include <QTimer>

#include "data/Datos.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/Texts.h"
#include "platform/Widgets.h"

namespace {

// The region of Valdemora: its provinces in alphabetical order with their
// province numbers.
struct Provincia {
    // Upper-case name, as the combo box lists it and as it is saved in provi.
    const char* nombre;
    // The two characters a school code must begin with; kept as text so that a leading zero such
    // as in 03 stays.
    const char* numero;
};
// provincias() and numerosProvincia() are both built from this one table, so an index names the
// same province in both lists.
constexpr Provincia kProvincias[] = {
    {"ALBARCA", "03"},  {"CASTRELO", "11"},   {"MONTEARCO", "24"},
    {"PEÑAVERA", "37"}, {"SOTORRIBAS", "40"}, {"VALDEMORA", "42"},
};

constexpr unsigned kFormColor = 15131871;
constexpr unsigned kFieldColor = 14805757;
constexpr unsigned kSalirColor = 9889523;
constexpr unsigned kGrabarColor = 11986684;

const QString kCaption = QStringLiteral("Datos del centro");

// The saved values carry no leading or trailing blanks.
using Texts::trimmed;

// Sets both Base (an edit's field) and Button (a combo box's face), so one call colours either
// kind of control.
void setBackground(QWidget* widget, unsigned bgr) {
    QPalette pal = widget->palette();
    const QColor color = winColor(bgr);
    pal.setColor(QPalette::Base, color);
    pal.setColor(QPalette::Button, color);
    widget->setPalette(pal);
}

// A focus change made by a popup (a context menu, the combo box's list) is
// not the user leaving or entering the control.
bool popupReason(const QFocusEvent* event) { return event->reason() == Qt::PopupFocusReason; }

void setComboBackground(FlatComboBox* combo, unsigned bgr) { combo->setFieldColour(winColor(bgr)); }

}  // namespace

// --- TypingLimit ---

TypingLimit::TypingLimit(int maxLength, bool upperCase, QLineEdit* edit)
    : QValidator(edit), m_max(maxLength), m_upper(upperCase), m_before(edit->text()) {
    // Keeps the text as it stands after each change, so the next validate call has something to
    // compare against. setText from code also emits textChanged, so a loaded value becomes the new
    // reference too.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_before = text; });
}

// Finds the inserted part by removing the longest common head, then the longest common tail that
// does not overlap it. Example: limit 8, upper case, previous text ABCDEFG, and xyz pasted at the
// end. The head is 7, the tail 0 and 3 characters are inserted, which become XYZ. The cap is 8 and
// 7 characters are kept, so the part is cut to X. The result is ABCDEFGX with the cursor at 8.
QValidator::State TypingLimit::validate(QString& input, int& pos) const {
    // The inserted part is what lies between the text kept at both ends.
    const qsizetype common = qMin(input.size(), m_before.size());
    qsizetype head = 0;
    while (head < common && input.at(head) == m_before.at(head)) ++head;
    qsizetype tail = 0;
    while (tail < common - head &&
           input.at(input.size() - 1 - tail) == m_before.at(m_before.size() - 1 - tail))
        ++tail;
    qsizetype inserted = input.size() - head - tail;
    // A deletion, or a text left unchanged, inserts nothing and is taken as it is.
    if (inserted <= 0) return Acceptable;

    QString part = input.mid(head, inserted);
    if (m_upper) part = part.toUpper();
    // A text already longer than the limit may be kept but not lengthened.
    const qsizetype cap = qMax<qsizetype>(m_max, m_before.size());
    const qsizetype kept = input.size() - inserted;
    // Only the inserted part is cut; the text kept on either side of it is never shortened.
    if (kept + part.size() > cap) part.truncate(qMax<qsizetype>(0, cap - kept));
    input = input.left(head) + part + input.right(tail);
    // The cursor lands right after the inserted part, as far as it was kept.
    pos = int(head + part.size());
    // Always Acceptable: the input is corrected rather than refused, so characters beyond the
    // limit are dropped without a warning.
    return Acceptable;
}

// --- FieldEdit ---

FieldEdit::FieldEdit(const QString& name, const QString& caption, int maxLength, bool upperCase,
                     QWidget* parent)
    : QLineEdit(parent), m_max(maxLength) {
    setObjectName(name);
    setFont(arialFont(14, true));
    setBackground(this, kFieldColor);
    // The validator is kept in m_limit so that loadText can take it off and put it back.
    m_limit = new TypingLimit(maxLength, upperCase, this);
    setValidator(m_limit);

    // The caption is a child of the parent, not of the edit, so place can set it outside the
    // edit's own rectangle.
    m_caption = new QLabel(caption, parent);
    m_caption->setObjectName(name + QStringLiteral("Caption"));
    m_caption->setFont(arialFont(16, true));
    QPalette pal = m_caption->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    m_caption->setPalette(pal);
    m_caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_caption->setBuddy(this);
}

void FieldEdit::loadText(const QString& text) {
    // Without the validator, setText neither cuts nor upper-cases.
    setValidator(nullptr);
    // setText still emits textChanged while the validator is off, so the validator's previous text
    // becomes this value. That is what lets a longer text stay whole.
    setText(text);
    setValidator(m_limit);
}

void FieldEdit::place(int x, int y, int width, int captionWidth) {
    setGeometry(x, y, width, 24);
    // The caption ends 4 pixels short of the edit. For x 182 and captionWidth 172 it spans 10 to
    // 178.
    m_caption->setGeometry(x - captionWidth, y, captionWidth - 4, 24);
}

void FieldEdit::focusInEvent(QFocusEvent* event) {
    // Read before the base handler runs, because that handler may select the whole text when the
    // edit is entered by Tab.
    const int pos = cursorPosition();
    QLineEdit::focusInEvent(event);
    // Entering by Tab must not select the text: a key typed next would
    // replace the whole value.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason)
        setCursorPosition(pos);
    // White while the edit has the focus; a popup taking or returning the focus leaves the colour
    // as it is.
    if (!popupReason(event)) setBackground(this, 0xFFFFFF);
}

void FieldEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!popupReason(event)) setBackground(this, kFieldColor);
}

// --- TFrmcentro ---

const QStringList& TFrmcentro::provincias() {
    // Built once, on the first call; fromUtf8 keeps the Ñ of PEÑAVERA.
    static const QStringList names = [] {
        QStringList list;
        for (const auto& p : kProvincias) list << QString::fromUtf8(p.nombre);
        return list;
    }();
    return names;
}

const QStringList& TFrmcentro::numerosProvincia() {
    static const QStringList numbers = [] {
        QStringList list;
        for (const auto& p : kProvincias) list << QString::fromLatin1(p.numero);
        return list;
    }();
    return numbers;
}

// Only SALIR closes the form.
TFrmcentro::TFrmcentro(QWidget* parent) : Form(parent, Showing::First, WindowClose::Refused) {
    setObjectName(QStringLiteral("Frmcentro"));
    setWindowTitle(QStringLiteral("DATOS  DEL  CENTRO"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Fixed size: the controls are placed at absolute positions and do not follow a resize.
    setFixedSize(801, 303);
    setFont(arialFont(13, false));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, winColor(kFormColor));
    setPalette(pal);

    BtnSalir = new QPushButton(QStringLiteral("SALIR"), this);
    BtnSalir->setObjectName(QStringLiteral("BtnSalir"));
    BtnSalir->setGeometry(650, 250, 130, 36);
    BtnSalir->setFont(arialFont(14, true));
    BtnSalir->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    BtnSalir->setLayoutDirection(Qt::RightToLeft);  // glyph right of the caption
    BtnSalir->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black;"
                                           " border: 2px solid #800000; padding: 4px; }")
                                .arg(winColor(kSalirColor).name()));

    // All edits share the left edge x 182, with their captions in the 172 pixels to their left;
    // the rows are 38 pixels apart.
    const int captionWidth = 172;
    const int x = 182;
    codigo =
        new FieldEdit(QStringLiteral("codigo"), QStringLiteral("Código oficial   "), 8, true, this);
    codigo->place(x, 18, 100, captionWidth);
    deno = new FieldEdit(QStringLiteral("deno"), QStringLiteral("Denominación  "), 50, false, this);
    deno->place(x, 56, 598, captionWidth);
    loca = new FieldEdit(QStringLiteral("loca"), QStringLiteral("Localidad  "), 40, false, this);
    loca->place(x, 94, 330, captionWidth);

    RzLabel1 = new QLabel(QStringLiteral("Provincia"), this);
    RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
    RzLabel1->setFont(arialFont(16, true));
    RzLabel1->setGeometry(522, 94, 80, 24);
    RzLabel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cbprov = new FlatComboBox(this);
    cbprov->setObjectName(QStringLiteral("cbprov"));
    cbprov->setFont(arialFont(14, true));
    cbprov->setGeometry(608, 94, 172, 24);
    cbprov->setEditable(false);
    cbprov->setFocusPolicy(Qt::StrongFocus);  // the wheel does not reach it unfocused
    cbprov->addItems(provincias());
    // No province is chosen until FormShow finds one, so GRABAR can spot an unset province by its
    // index of -1.
    cbprov->setCurrentIndex(-1);
    setComboBackground(cbprov, kFieldColor);
    RzLabel1->setBuddy(cbprov);

    Direc = new FieldEdit(QStringLiteral("Direc"), QStringLiteral("Dirección  "), 60, false, this);
    Direc->place(x, 132, 598, captionWidth);
    Telefono =
        new FieldEdit(QStringLiteral("Telefono"), QStringLiteral("Teléfono  "), 9, true, this);
    Telefono->place(x, 170, 110, captionWidth);
    correo = new FieldEdit(QStringLiteral("correo"), QStringLiteral("Correo electrónico  "), 60,
                           false, this);
    correo->place(x, 208, 598, captionWidth);

    Btnacceder = new QPushButton(QStringLiteral("GRABAR"), this);
    Btnacceder->setObjectName(QStringLiteral("Btnacceder"));
    Btnacceder->setGeometry(500, 250, 130, 36);
    Btnacceder->setFont(arialFont(14, true));
    Btnacceder->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black;"
                                             " border: 1px solid #808080; padding: 4px; }")
                                  .arg(winColor(kGrabarColor).name()));

    // Only a place to put the focus: small, transparent, no border.
    p1 = new QWidget(this);
    p1->setObjectName(QStringLiteral("p1"));
    p1->setGeometry(12, 262, 12, 12);
    p1->setFocusPolicy(Qt::StrongFocus);

    // Tab goes from SALIR down through the fields in screen order to GRABAR, and ends on p1.
    QWidget* order[] = {BtnSalir, codigo,   deno,   loca,       cbprov,
                        Direc,    Telefono, correo, Btnacceder, p1};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    BtnSalir->setFocus();

    connectGuarded(BtnSalir, &QPushButton::clicked, this, [this] { BtnSalirClick(); });
    connectGuarded(Btnacceder, &QPushButton::clicked, this, [this] { BtnaccederClick(); });
    // The filter on the combo box handles its focus and wheel events; the one on its list's window
    // catches the list hiding.
    cbprov->installEventFilter(this);
    // The list's window hides however it closes: chosen, Escape or a click elsewhere.
    cbprov->view()->window()->installEventFilter(this);
}

bool TFrmcentro::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cbprov) {
        switch (event->type()) {
            case QEvent::FocusIn:
                // The focus coming back from the combo box's own popup is not a new entry, so it
                // does not repaint the field.
                if (!popupReason(static_cast<QFocusEvent*>(event)))
                    runGuarded([this] { cbprovEnter(); });
                break;
            case QEvent::FocusOut:
                // While its list is open the combo box is still in use.
                if (!popupReason(static_cast<QFocusEvent*>(event)) && !cbprov->view()->isVisible())
                    runGuarded([this] { cbprovExit(); });
                break;
            case QEvent::Wheel:
                // Returning true swallows the event, so a wheel over an unfocused combo box never
                // changes the province.
                if (!cbprov->hasFocus()) return true;
                break;
            default:
                break;
        }
    } else if (watched == cbprov->view()->window() && event->type() == QEvent::Hide) {
        // Once the list has let go of the focus.
        QTimer::singleShot(0, this, [this] { runGuarded([this] { cbprovCloseUp(); }); });
    }
    // Every event still reaches Form's filter, except a wheel over the unfocused combo box, which
    // returned above.
    return Form::eventFilter(watched, event);
}

// Reopens the table so the first row is read fresh. When the table is empty, every edit shows an
// empty text and no province is chosen.
void TFrmcentro::FormShow() {
    Table* t = DMdatos->Tcentro;
    t->close();
    t->open();
    t->first();
    const bool any = !t->isEmpty();
    const auto field = [&](const char* name) {
        return any ? t->text(QString::fromLatin1(name)) : QString();
    };
    codigo->loadText(field("codigo"));
    deno->loadText(field("deno"));
    loca->loadText(field("loca"));
    const QString provi = field("provi");
    int index = -1;
    for (int i = 0; i < cbprov->count(); ++i) {
        // The stored province is matched ignoring case. A value not in the list leaves the index
        // at -1, so no province is shown.
        if (cbprov->itemText(i).compare(provi, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    {
        // Signals are blocked so that setting the index from the table emits no
        // currentIndexChanged.
        const QSignalBlocker block(cbprov);
        cbprov->setCurrentIndex(index);
    }
    Direc->loadText(field("domi"));
    Telefono->loadText(field("telefono"));
    correo->loadText(field("correo"));
    // Closed again, so the form holds no open table while it is shown.
    t->close();
}

// Checks run in order: the required fields, then phone and mail, then the code's length, then its
// province number. The first failure shows its message and nothing is written.
void TFrmcentro::BtnaccederClick() {
    const QString code = trimmed(codigo->text());
    const auto message = [this](const QString& text) {
        Dialogs::show(this, QMessageBox::Information, kCaption, text, QMessageBox::Ok);
    };
    if (code.isEmpty() || trimmed(deno->text()).isEmpty() || trimmed(loca->text()).isEmpty() ||
        cbprov->currentIndex() < 0) {
        message(
            QStringLiteral("No hay datos del código oficial/denominación/localidad/provincia."));
        return;
    }
    if (trimmed(Telefono->text()).isEmpty() || trimmed(correo->text()).isEmpty()) {
        message(QStringLiteral("No hay datos del Teléfono/correo electrónico."));
        return;
    }
    // Only the length is checked at this step: a code of 8 or more characters passes it.
    if (code.size() < 8) {
        message(QStringLiteral("El código del centro debe tener 8 números."));
        return;
    }
    // Example: 24001234 begins with 24, the number of MONTEARCO, and passes; 99001234 is refused.
    if (!numerosProvincia().contains(code.left(2))) {
        message(
            QStringLiteral("El código de centro no se corresponde con un centro de Valdemora."));
        // The focus goes back to the code with the cursor at its start and nothing selected.
        codigo->setFocus();
        codigo->deselect();
        codigo->setCursorPosition(0);
        return;
    }

    Table* t = DMdatos->Tcentro;
    t->close();
    t->open();
    // The first row is edited when the table has rows, otherwise a new one is inserted; any later
    // rows are left as they are.
    if (t->recordCount() > 0) {
        t->first();
        t->edit();
    } else {
        t->insert();
    }
    t->setValue(QStringLiteral("codigo"), code);
    t->setValue(QStringLiteral("deno"), trimmed(deno->text()));
    t->setValue(QStringLiteral("loca"), trimmed(loca->text()));
    // The province is saved by its name as listed, not by its number.
    t->setValue(QStringLiteral("provi"), cbprov->itemText(cbprov->currentIndex()));
    t->setValue(QStringLiteral("domi"), trimmed(Direc->text()));
    t->setValue(QStringLiteral("telefono"), trimmed(Telefono->text()));
    t->setValue(QStringLiteral("correo"), trimmed(correo->text()));
    t->post();
    Dialogs::plainMessage(QStringLiteral("Datos grabados"));
}

// Rejected whether or not anything was saved; GRABAR has already written its data by then.
void TFrmcentro::BtnSalirClick() { done(QDialog::Rejected); }

void TFrmcentro::cbprovEnter() { setComboBackground(cbprov, 0xFFFFFF); }

void TFrmcentro::cbprovExit() { setComboBackground(cbprov, kFieldColor); }

// Moving the focus off the combo box after its list closes brings it back to its field colour
// through cbprovExit.
void TFrmcentro::cbprovCloseUp() { p1->setFocus(); }
