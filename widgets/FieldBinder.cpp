/*
 * Keeps input widgets and the fields of one edit row in step, in both directions. A Bind call
 * appends a binding, connects the widget's change signal and loads the field's value. A user's
 * change goes through store() to the row's SetValue; the row's fieldChanged signal comes back
 * through onFieldChanged() to load(). Two guards break the circle: m_loading mutes the widgets'
 * signals while load() fills them, and m_storing keeps a field from being loaded back while its
 * widget stores it. Masked edits pass through TEditMask both ways, which splits a text into digit
 * groups and joins them again in the stored or the shown form.
 */
#include "FieldBinder.h"

#include "TextCheck.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {
// Drops everything that is not a digit, and the digits past max: "12345-6789" with a max of 9
// gives "123456789".
QString digitsOf(const QString &text, int max)
{
    QString out;
    for (const QChar c : text)
        if (c.isDigit() && out.size() < max)
            out += c;
    return out;
}
} // namespace

namespace {
// A zip as typed into its mask: the five digits and the extension after the dash.
struct TZipParts
{
    QString main, ext;
};
// A dash decides the split, so a short main part keeps its extension apart: "123-6789" gives "123"
// and "6789". Without a dash the first five digits are the main part: "123456789" gives "12345"
// and "6789".
TZipParts zipParts(const QString &text)
{
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        const QString d = digitsOf(text, 9);
        return {d.left(5), d.mid(5)};
    }
    return {digitsOf(text.left(dash), 5), digitsOf(text.mid(dash + 1), 4)};
}

// A phone number: the area code inside the parentheses and the number after them;
// a text without parentheses holds the number, its first digits beyond seven the
// area code.
struct TPhoneParts
{
    QString area, number;
};
TPhoneParts phoneParts(const QString &text)
{
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    if (close < 0) {
        const QString d = digitsOf(text, 10);
        // Counted from the right: ten digits give an area code of three, eight give one, seven or
        // fewer none. The max keeps the count from going negative for a short text.
        const qsizetype areaDigits = std::max<qsizetype>(d.size() - 7, 0);
        return {d.left(areaDigits), d.mid(areaDigits)};
    }
    // digitsOf strips the opening parenthesis and the dash, so "(502)555-1234" gives "502" and
    // "5551234".
    return {digitsOf(text.left(close), 3), digitsOf(text.mid(close + 1), 7)};
}

// Kinds that differ only in what is stored share one mask, one split and one test for partial
// texts.
bool isZip(TMaskKind kind)
{
    return kind == TMaskKind::ZipDigits || kind == TMaskKind::ZipWithDash;
}

bool isPhone(TMaskKind kind)
{
    return kind == TMaskKind::PhoneDigits || kind == TMaskKind::PhoneLiterals;
}
} // namespace

// In a Qt input mask 9 is a required digit, 0 an optional one, and the character after the
// semicolon is shown for a blank. The empty string for None tells BindEdit to limit the length
// instead.
QString TEditMask::InputMask(TMaskKind kind)
{
    if (isZip(kind))
        return QStringLiteral("99999-0000;_");
    if (isPhone(kind))
        return QStringLiteral("(000)999-9999;_");
    if (kind == TMaskKind::FilerID)
        return QStringLiteral("999-9999;_");
    return QString();
}

QString TEditMask::ToStored(TMaskKind kind, const QString &text)
{
    switch (kind) {
    case TMaskKind::None:
        return text;
    case TMaskKind::ZipDigits: {
        const TZipParts z = zipParts(text);
        return z.main + z.ext;
    }
    case TMaskKind::ZipWithDash: {
        const TZipParts z = zipParts(text);
        // The dash is stored only with an extension: an edit holding "12345-" stores "12345".
        return z.ext.isEmpty() ? z.main : z.main + QLatin1Char('-') + z.ext;
    }
    case TMaskKind::PhoneDigits: {
        const TPhoneParts p = phoneParts(text);
        return p.area + p.number;
    }
    case TMaskKind::PhoneLiterals: {
        const TPhoneParts p = phoneParts(text);
        // The dash goes in from the fourth digit on: "555" stays as it is, "5551" becomes "555-1".
        const QString number =
            p.number.size() > 3 ? p.number.left(3) + QLatin1Char('-') + p.number.mid(3) : p.number;
        // Empty parentheses are not stored: "()555-1234" becomes "555-1234".
        if (p.area.isEmpty())
            return number;
        return QLatin1Char('(') + p.area + QLatin1Char(')') + number;
    }
    case TMaskKind::FilerID:
        // what was typed, dash included; nothing typed stores nothing
        return digitsOf(text, 7).isEmpty() ? QString() : QString(text).remove(QLatin1Char(' '));
    }
    return text;
}

QString TEditMask::ToDisplay(TMaskKind kind, const QString &stored)
{
    switch (kind) {
    case TMaskKind::None:
    case TMaskKind::FilerID:
        return stored;
    case TMaskKind::ZipDigits:
    case TMaskKind::ZipWithDash: {
        const TZipParts z = zipParts(stored);
        return z.main + QLatin1Char('-') + z.ext;
    }
    case TMaskKind::PhoneDigits:
    case TMaskKind::PhoneLiterals: {
        const TPhoneParts p = phoneParts(stored);
        // The parentheses stay even without an area code: a stored "5551234" gives "()555-1234",
        // which puts the number in its own positions of the mask instead of letting its first
        // digits fill the area code.
        return QLatin1Char('(') + p.area + QLatin1Char(')') + p.number.left(3) + QLatin1Char('-') +
               p.number.mid(3);
    }
    }
    return stored;
}

bool TEditMask::IsPartial(TMaskKind kind, const QString &text)
{
    if (isZip(kind)) {
        const TZipParts z = zipParts(text);
        if (z.main.isEmpty() && z.ext.isEmpty())
            return false;
        // "12345" is whole; "1234" and "12345-67" are partial, and so is an extension without its
        // five digits.
        return z.main.size() != 5 || (!z.ext.isEmpty() && z.ext.size() != 4);
    }
    if (isPhone(kind)) {
        const TPhoneParts p = phoneParts(text);
        if (p.area.isEmpty() && p.number.isEmpty())
            return false;
        // Seven digits without an area code are whole; "(50)555-1234" is partial, and so is an
        // area code alone.
        return p.number.size() != 7 || (!p.area.isEmpty() && p.area.size() != 3);
    }
    // Kinds without a partial test end here, so FirstPartialMask() passes over plain and FilerID
    // edits.
    return false;
}

// Any kind that is not a zip gets the phone sentence. FirstPartialMask() asks only after
// IsPartial() was true, which happens for zip and phone kinds alone.
QString TEditMask::PartialText(TMaskKind kind, const QString &caption)
{
    if (isZip(kind))
        return caption +
               QStringLiteral(" must be five digits, or five digits, a dash and four digits.");
    return caption + QStringLiteral(" must be seven digits, after a three-digit area code when "
                                    "one is given.");
}

TFieldBinder::TFieldBinder(TEditRow *row, QObject *parent) : QObject(parent), m_row(row)
{
    connect(m_row, &TEditRow::fieldChanged, this, &TFieldBinder::onFieldChanged);
}

// Gives 0 for a field the row does not list; BindEdit then leaves the edit's length alone.
static int fieldSize(const TEditRow *row, const QString &field)
{
    for (const auto &f : row->Fields())
        if (f.name.compare(field, Qt::CaseInsensitive) == 0)
            return f.size;
    return 0;
}

void TFieldBinder::BindEdit(QLineEdit *edit, const QString &field, bool upper, TMaskKind mask,
                            int maxLength)
{
    TBinding b;
    b.widget = edit;
    b.field = field;
    b.kind = TBinding::Edit;
    b.upper = upper;
    b.mask = mask;
    const QString inputMask = TEditMask::InputMask(mask);
    if (!inputMask.isEmpty()) {
        // the mask gives the length
        edit->setInputMask(inputMask);
    } else {
        // A negative maxLength asks for the field's width; a 0, given or found, sets no limit
        // here.
        if (maxLength < 0)
            maxLength = fieldSize(m_row, field);
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
    }
    m_bindings << b;
    // The lambda holds the binding's index, not a reference: m_bindings only grows, so the index
    // stays right even when a later Bind call moves the list's elements. Connecting after the mask
    // or length is set keeps any change these make to the text out of the row.
    connect(edit, &QLineEdit::textChanged, this, [this, idx = m_bindings.size() - 1] {
        if (!m_loading)
            store(m_bindings.at(idx));
    });
    load(b);
}

void TFieldBinder::BindCombo(QComboBox *box, const QString &field, bool numeric)
{
    TBinding b;
    b.widget = box;
    b.field = field;
    // Settled at binding time, together with the signal connected below; a box made editable later
    // is still handled as a list.
    b.kind = box->isEditable() ? TBinding::EditableCombo : TBinding::Combo;
    b.numeric = numeric;
    m_bindings << b;
    const int idx = int(m_bindings.size()) - 1;
    if (box->isEditable())
        connect(box, &QComboBox::editTextChanged, this, [this, idx] {
            if (!m_loading)
                store(m_bindings.at(idx));
        });
    else
        connect(box, &QComboBox::currentIndexChanged, this, [this, idx] {
            if (!m_loading)
                store(m_bindings.at(idx));
        });
    load(b);
}

void TFieldBinder::BindCheck(QCheckBox *box, const QString &field, const QString &checkedValue,
                             const QString &uncheckedValue, const QStringList &checkedShown)
{
    TBinding b;
    b.widget = box;
    b.field = field;
    b.kind = TBinding::Check;
    b.checkedValue = checkedValue;
    b.uncheckedValue = uncheckedValue;
    b.checkedShown = checkedShown;
    m_bindings << b;
    const int idx = int(m_bindings.size()) - 1;
    connect(box, &QCheckBox::toggled, this, [this, idx] {
        if (!m_loading)
            store(m_bindings.at(idx));
    });
    load(b);
}

void TFieldBinder::BindRadios(const QList<QAbstractButton *> &buttons, const QStringList &values,
                              const QString &field)
{
    TBinding b;
    // The first button stands for the whole group: WidgetFor() returns it, and load() and store()
    // do nothing once it is gone or when the list was empty.
    b.widget = buttons.value(0);
    b.field = field;
    b.kind = TBinding::Radio;
    for (QAbstractButton *button : buttons)
        b.buttons << button;
    b.values = values;
    m_bindings << b;
    const int idx = int(m_bindings.size()) - 1;
    for (QAbstractButton *button : buttons)
        connect(button, &QAbstractButton::toggled, this, [this, idx](bool on) {
            // Moving the choice toggles two buttons, one off and one on. Only the one going on
            // stores, so the field is not written for the button let go.
            if (!m_loading && on)
                store(m_bindings.at(idx));
        });
    load(b);
}

// With several widgets bound to one field, the one bound first is returned.
QWidget *TFieldBinder::WidgetFor(const QString &field) const
{
    for (const TBinding &b : m_bindings)
        if (b.field.compare(field, Qt::CaseInsensitive) == 0)
            return b.widget;
    return nullptr;
}

QWidget *TFieldBinder::FirstPartialMask(QString *message) const
{
    for (const TBinding &b : m_bindings) {
        if (b.kind != TBinding::Edit || !b.widget || !b.widget->isEnabled())
            continue;
        const auto *edit = static_cast<const QLineEdit *>(b.widget.data());
        if (!TEditMask::IsPartial(b.mask, edit->text()))
            continue;
        // The field's name is the fallback; a label whose buddy is this edit gives a better
        // caption, without its mnemonic sign: "&Zip" is told as "Zip".
        QString caption = b.field;
        const QList<QLabel *> labels = edit->window()->findChildren<QLabel *>();
        for (const QLabel *label : labels)
            if (label->buddy() == edit && !label->text().isEmpty()) {
                caption = label->text().remove(QLatin1Char('&'));
                break;
            }
        if (message)
            *message = TEditMask::PartialText(b.mask, caption);
        return b.widget;
    }
    return nullptr;
}

void TFieldBinder::LoadAll()
{
    for (const TBinding &b : m_bindings)
        load(b);
}

void TFieldBinder::onFieldChanged(const QString &field)
{
    for (const TBinding &b : m_bindings) {
        // An empty name matches every binding, so the whole row is shown again.
        if (!field.isEmpty() && b.field.compare(field, Qt::CaseInsensitive) != 0)
            continue;
        // The widget handing its value over already shows it. Loading it here would rewrite the
        // text under the user's hands, and setText would move the cursor to the end.
        if (!m_storing.isEmpty() && b.field.compare(m_storing, Qt::CaseInsensitive) == 0)
            continue;
        load(b);
    }
}

void TFieldBinder::load(const TBinding &b)
{
    if (!b.widget)
        return;
    // A counter, not a flag: when one load() runs inside another, the inner one's end must not let
    // store() through before the outer one is done.
    ++m_loading;
    const QVariant v = m_row->Value(b.field);
    // The kind decides the cast, so it must match the widget type given to the Bind call.
    switch (b.kind) {
    case TBinding::Edit:
        static_cast<QLineEdit *>(b.widget.data())
            ->setText(TEditMask::ToDisplay(b.mask, v.toString()));
        break;
    case TBinding::Combo: {
        auto *box = static_cast<QComboBox *>(b.widget.data());
        int found = -1;
        // A null value selects nothing, even when an item's data reads as an empty string.
        if (!v.isNull())
            for (int i = 0; i < box->count() && found < 0; ++i) {
                const QVariant d = box->itemData(i);
                // Compared as text, so item data holding the number 5 matches a field holding "5".
                if (d.toString().compare(v.toString(), Qt::CaseInsensitive) == 0)
                    found = i;
            }
        box->setCurrentIndex(found);
        break;
    }
    case TBinding::EditableCombo:
        static_cast<QComboBox *>(b.widget.data())
            ->setEditText(v.isNull() ? QString() : v.toString());
        break;
    case TBinding::Check:
        // A null value reads as an empty string, so it shows as ticked only when checkedShown
        // contains one.
        static_cast<QCheckBox *>(b.widget.data())
            ->setChecked(b.checkedShown.contains(v.toString(), Qt::CaseInsensitive));
        break;
    case TBinding::Radio:
        for (int i = 0; i < b.buttons.size(); ++i) {
            QAbstractButton *button = b.buttons.at(i);
            if (!button)
                continue;
            // value(i) gives an empty string past the end of the list; the isNull test keeps a
            // null field from matching it.
            const bool on =
                b.values.value(i).compare(v.toString(), Qt::CaseInsensitive) == 0 && !v.isNull();
            if (on)
                button->setChecked(true);
            else if (button->isChecked()) {
                // an exclusive group will not let its checked button go by itself
                const bool exclusive = button->autoExclusive();
                button->setAutoExclusive(false);
                button->setChecked(false);
                button->setAutoExclusive(exclusive);
            }
        }
        break;
    }
    --m_loading;
}

void TFieldBinder::store(const TBinding &b)
{
    if (!b.widget)
        return;
    QVariant v;
    switch (b.kind) {
    case TBinding::Edit: {
        auto *edit = static_cast<QLineEdit *>(b.widget.data());
        // capitals that stay inside Windows-1252 ("µ" keeps its form)
        const QString upper = b.upper ? TextCheck::UpperWin1252(edit->text()) : edit->text();
        // The setText below runs a nested store(), which finds the text already in capitals and
        // hands it to the row. This call then only has to put the cursor back where the user was
        // typing.
        if (upper != edit->text()) {
            const int pos = edit->cursorPosition();
            edit->setText(upper); // comes back here through textChanged
            edit->setCursorPosition(pos);
            return;
        }
        v = TEditMask::ToStored(b.mask, edit->text());
        break;
    }
    case TBinding::Combo: {
        auto *box = static_cast<QComboBox *>(b.widget.data());
        // No chosen item stores null, the counterpart of load() choosing none for null.
        v = box->currentIndex() < 0 ? QVariant() : box->currentData();
        break;
    }
    case TBinding::EditableCombo: {
        const QString text = static_cast<QComboBox *>(b.widget.data())->currentText().trimmed();
        // For a numeric box, empty text and text that is no whole number both store null: "12"
        // stores the number 12, "12a" stores null.
        if (!b.numeric)
            v = text;
        else if (!text.isEmpty()) {
            bool ok = false;
            const int n = text.toInt(&ok);
            v = ok ? QVariant(n) : QVariant();
        }
        break;
    }
    case TBinding::Check:
        v = static_cast<QCheckBox *>(b.widget.data())->isChecked() ? b.checkedValue
                                                                   : b.uncheckedValue;
        break;
    case TBinding::Radio:
        // With no button checked v stays null.
        for (int i = 0; i < b.buttons.size(); ++i)
            if (b.buttons.at(i) && b.buttons.at(i)->isChecked())
                v = b.values.value(i);
        break;
    }
    // The name must be set before SetValue, because fieldChanged may arrive during that call. The
    // former name is put back, not cleared, since one store() can run inside another.
    const QString previous = m_storing;
    m_storing = b.field;
    m_row->SetValue(b.field, v);
    m_storing = previous;
}
