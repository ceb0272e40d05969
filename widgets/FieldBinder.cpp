#include "FieldBinder.h"

#include "TextCheck.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {
QString digitsOf(const QString &text, int max)
{
    QString out;
    for (const QChar c : text)
        if (c.isDigit() && out.size() < max)
            out += c;
    return out;
}
} // namespace

QString TEditMask::ToStored(TMaskKind kind, const QString &text)
{
    switch (kind) {
    case TMaskKind::None:
        return text;
    case TMaskKind::ZipDigits:
        return digitsOf(text, 9);
    case TMaskKind::ZipWithDash: {
        const QString d = digitsOf(text, 9);
        return d.size() > 5 ? d.left(5) + QLatin1Char('-') + d.mid(5) : d;
    }
    case TMaskKind::PhoneDigits:
        return digitsOf(text, 10);
    case TMaskKind::PhoneLiterals: {
        const QString d = digitsOf(text, 10);
        if (d.size() == 10)
            return QStringLiteral("(%1)%2-%3").arg(d.left(3), d.mid(3, 3), d.mid(6));
        if (d.size() == 7)
            return d.left(3) + QLatin1Char('-') + d.mid(3);
        return d;
    }
    }
    return text;
}

QString TEditMask::ToDisplay(TMaskKind kind, const QString &stored)
{
    switch (kind) {
    case TMaskKind::None:
        return stored;
    case TMaskKind::ZipDigits:
    case TMaskKind::ZipWithDash: {
        const QString d = digitsOf(stored, 9);
        return d.size() > 5 ? d.left(5) + QLatin1Char('-') + d.mid(5) : d;
    }
    case TMaskKind::PhoneDigits:
    case TMaskKind::PhoneLiterals:
        return ToStored(TMaskKind::PhoneLiterals, stored);
    }
    return stored;
}

TFieldBinder::TFieldBinder(TEditRow *row, QObject *parent) : QObject(parent), m_row(row)
{
    connect(m_row, &TEditRow::fieldChanged, this, &TFieldBinder::onFieldChanged);
}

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
    if (maxLength < 0) {
        maxLength = fieldSize(m_row, field);
        if (mask == TMaskKind::ZipDigits || mask == TMaskKind::ZipWithDash)
            maxLength = 10;
        if (mask == TMaskKind::PhoneDigits || mask == TMaskKind::PhoneLiterals)
            maxLength = 13;
    }
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    if (mask == TMaskKind::ZipDigits || mask == TMaskKind::ZipWithDash)
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,5}(-[0-9]{0,4})?")), edit));
    else if (mask != TMaskKind::None)
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("(\\([0-9 ]{0,3}\\)?)?[0-9]{0,3}-?[0-9]{0,4}")),
            edit));
    m_bindings << b;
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
            if (!m_loading && on)
                store(m_bindings.at(idx));
        });
    load(b);
}

QWidget *TFieldBinder::WidgetFor(const QString &field) const
{
    for (const TBinding &b : m_bindings)
        if (b.field.compare(field, Qt::CaseInsensitive) == 0)
            return b.widget;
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
        if (!field.isEmpty() && b.field.compare(field, Qt::CaseInsensitive) != 0)
            continue;
        if (!m_storing.isEmpty() && b.field.compare(m_storing, Qt::CaseInsensitive) == 0)
            continue;
        load(b);
    }
}

void TFieldBinder::load(const TBinding &b)
{
    if (!b.widget)
        return;
    ++m_loading;
    const QVariant v = m_row->Value(b.field);
    switch (b.kind) {
    case TBinding::Edit:
        static_cast<QLineEdit *>(b.widget.data())
            ->setText(TEditMask::ToDisplay(b.mask, v.toString()));
        break;
    case TBinding::Combo: {
        auto *box = static_cast<QComboBox *>(b.widget.data());
        int found = -1;
        if (!v.isNull())
            for (int i = 0; i < box->count() && found < 0; ++i) {
                const QVariant d = box->itemData(i);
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
        static_cast<QCheckBox *>(b.widget.data())
            ->setChecked(b.checkedShown.contains(v.toString(), Qt::CaseInsensitive));
        break;
    case TBinding::Radio:
        for (int i = 0; i < b.buttons.size(); ++i) {
            QAbstractButton *button = b.buttons.at(i);
            if (!button)
                continue;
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
        v = box->currentIndex() < 0 ? QVariant() : box->currentData();
        break;
    }
    case TBinding::EditableCombo: {
        const QString text = static_cast<QComboBox *>(b.widget.data())->currentText().trimmed();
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
        for (int i = 0; i < b.buttons.size(); ++i)
            if (b.buttons.at(i) && b.buttons.at(i)->isChecked())
                v = b.values.value(i);
        break;
    }
    const QString previous = m_storing;
    m_storing = b.field;
    m_row->SetValue(b.field, v);
    m_storing = previous;
}
