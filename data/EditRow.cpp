/*
 * Holds one record as two maps, the current values and those it started with, and finds changes by
 * comparing them. Load and Append fill both maps, SetValue alters the current one, and Posted or
 * Cancel brings the row back to rest. Signals go out after the state they report is in place.
 */
#include "EditRow.h"

TEditRow::TEditRow(const QList<TFieldDef> &fields, QObject *parent)
    : QObject(parent), m_fields(fields)
{}

QString TEditRow::canonical(const QString &field) const
{
    for (const TFieldDef &f : m_fields)
        if (f.name.compare(field, Qt::CaseInsensitive) == 0)
            return f.name;
    return QString();
}

// Null and empty text count as equal. If either side is text, both are compared as text, so the
// number 5 equals "5" but not "5.0".
bool TEditRow::same(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull() || (a.typeId() == QMetaType::QString && a.toString().isEmpty());
    const bool bn = b.isNull() || (b.typeId() == QMetaType::QString && b.toString().isEmpty());
    if (an || bn)
        return an == bn;
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    return a == b;
}

void TEditRow::Load(const QVariantMap &values)
{
    // Each defined field gets an entry, null when the input lacks it; input columns that are not
    // fields are dropped.
    m_values.clear();
    for (const TFieldDef &f : m_fields) {
        QVariant v;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (it.key().compare(f.name, Qt::CaseInsensitive) == 0) {
                v = it.value();
                break;
            }
        m_values.insert(f.name, v);
    }
    m_original = m_values;
    m_state = TState::Browse;
    emit fieldChanged(QString());
    emit stateChanged();
}

void TEditRow::Append(const QVariantMap &defaults)
{
    Load(QVariantMap());
    m_original = m_values;
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        const QString name = canonical(it.key());
        if (!name.isEmpty())
            m_values[name] = it.value();
    }
    // Defaults are not changes of the user's: a new row untouched is unmodified.
    m_original = m_values;
    // Load() has set Browse and sent its signals for the blank row, so Insert must be set after
    // it, and listeners hear a second round.
    m_state = TState::Insert;
    emit fieldChanged(QString());
    emit stateChanged();
}

void TEditRow::Edit()
{
    if (m_state != TState::Browse)
        return;
    m_state = TState::Edit;
    emit stateChanged();
}

void TEditRow::Cancel()
{
    m_values = m_original;
    // A new row's original values are its defaults, so restoring them would not empty it.
    if (m_state == TState::Insert)
        for (auto it = m_values.begin(); it != m_values.end(); ++it)
            it.value() = QVariant();
    m_state = TState::Browse;
    emit fieldChanged(QString());
    emit stateChanged();
}

void TEditRow::Posted()
{
    m_original = m_values;
    m_state = TState::Browse;
    emit stateChanged();
}

bool TEditRow::Modified() const
{
    return !ChangedFields().isEmpty();
}

QStringList TEditRow::ChangedFields() const
{
    QStringList out;
    // Walking the definitions gives the names in field order, not in the map's alphabetical order.
    for (const TFieldDef &f : m_fields)
        if (!same(m_values.value(f.name), m_original.value(f.name)))
            out << f.name;
    return out;
}

QVariant TEditRow::Value(const QString &field) const
{
    return m_values.value(canonical(field));
}

bool TEditRow::IsNull(const QString &field) const
{
    const QVariant v = Value(field);
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

void TEditRow::SetValue(const QString &field, const QVariant &value)
{
    const QString name = canonical(field);
    if (name.isEmpty())
        return;
    QVariant v = value;
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
        v = QVariant();
    // same() takes null and "" as equal, so the extra null test lets a stored "" become null.
    // Returning on no change also keeps a bound window that writes back the same value from
    // looping.
    if (same(m_values.value(name), v) && m_values.value(name).isNull() == v.isNull())
        return;
    // Called before the value is stored, so stateChanged comes ahead of fieldChanged; a new row
    // stays in Insert.
    Edit();
    m_values[name] = v;
    emit fieldChanged(name);
}

QString TEditRow::FirstMissingRequired(const QStringList &except) const
{
    for (const TFieldDef &f : m_fields) {
        if (!f.required || except.contains(f.name, Qt::CaseInsensitive))
            continue;
        if (IsNull(f.name))
            return f.name;
    }
    return QString();
}
