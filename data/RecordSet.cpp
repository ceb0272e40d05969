#include "RecordSet.h"

#include "DbError.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

TRecordSet::TRecordSet(QObject *parent) : QAbstractTableModel(parent) {}

void TRecordSet::SetParam(const QString &name, const QVariant &value)
{
    for (auto &p : m_named) {
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    m_named.append({name, value});
}

void TRecordSet::AddCalculatedField(const QString &name, TCalcFunc func)
{
    beginResetModel();
    m_calcNames << name;
    m_calc << std::move(func);
    m_fields = m_fields.mid(0, m_storedCount) + m_calcNames;
    endResetModel();
}

void TRecordSet::Open()
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    DbPrepare(q, m_sql);
    for (int i = 0; i < m_params.size(); ++i)
        q.bindValue(i, m_params.at(i));
    for (const auto &p : m_named)
        q.bindValue(p.first.startsWith(QLatin1Char(':')) ? p.first : QLatin1Char(':') + p.first,
                    p.second);
    DbExec(q);
    const QSqlRecord rec = q.record();
    QStringList fields;
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i);
    QList<QVariantList> rows;
    const int n = rec.count();
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << q.value(i);
        rows << row;
    }
    q.finish();
    SetRows(fields, rows);
}

void TRecordSet::SetRows(const QStringList &fields, const QList<QVariantList> &rows)
{
    beginResetModel();
    m_storedCount = int(fields.size());
    m_fields = fields + m_calcNames;
    m_rows = rows;
    m_active = true;
    rebuild();
    m_current = m_visible.isEmpty() ? -1 : 0;
    endResetModel();
    emit currentRowChanged(m_current);
}

void TRecordSet::Close()
{
    beginResetModel();
    m_rows.clear();
    m_visible.clear();
    m_active = false;
    m_current = -1;
    endResetModel();
    emit currentRowChanged(m_current);
}

void TRecordSet::Refresh()
{
    QVariantList key;
    const bool hadCurrent = m_current >= 0 && !m_keyFields.isEmpty();
    if (hadCurrent)
        for (const QString &f : m_keyFields)
            key << FieldByName(f);
    const int oldRow = m_current;
    Open();
    if (hadCurrent && Locate(m_keyFields, key))
        return;
    if (oldRow >= 0 && !m_visible.isEmpty())
        SetCurrentRow(std::min(oldRow, RecordCount() - 1));
}

int TRecordSet::FieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TRecordSet::stored(int source, int fieldIndex) const
{
    if (source < 0 || source >= m_rows.size() || fieldIndex < 0)
        return QVariant();
    if (fieldIndex < m_storedCount)
        return m_rows.at(source).value(fieldIndex);
    const int c = fieldIndex - m_storedCount;
    if (c >= m_calc.size())
        return QVariant();
    return m_calc.at(c)(*this, source);
}

QVariant TRecordSet::Value(int record, int fieldIndex) const
{
    if (record < 0 || record >= m_visible.size())
        return QVariant();
    return stored(m_visible.at(record), fieldIndex);
}

QVariant TRecordSet::Value(int record, const QString &field) const
{
    return Value(record, FieldIndex(field));
}

void TRecordSet::SetValue(int record, const QString &field, const QVariant &value)
{
    const int f = FieldIndex(field);
    if (record < 0 || record >= m_visible.size() || f < 0 || f >= m_storedCount)
        return;
    m_rows[m_visible.at(record)][f] = value;
    emit dataChanged(index(record, 0), index(record, columnCount() - 1));
}

QVariant TRecordSet::SourceValue(int source, const QString &field) const
{
    return stored(source, FieldIndex(field));
}

QVariant TRecordSet::FieldByName(const QString &field) const
{
    return Value(m_current, field);
}

void TRecordSet::SetFilter(TFilterFunc filter)
{
    beginResetModel();
    m_filter = std::move(filter);
    rebuild();
    m_current = m_visible.isEmpty() ? -1 : 0;
    endResetModel();
    emit currentRowChanged(m_current);
}

void TRecordSet::SetSort(const QStringList &fields, Qt::SortOrder order)
{
    const bool keep = m_current >= 0;
    const int currentSource = keep ? m_visible.at(m_current) : -1;
    beginResetModel();
    m_sortFields = fields;
    m_sortOrder = order;
    rebuild();
    m_current = keep ? int(m_visible.indexOf(currentSource)) : (m_visible.isEmpty() ? -1 : 0);
    endResetModel();
    emit currentRowChanged(m_current);
}

static int compareValues(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    switch (a.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case QMetaType::QDateTime: {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case QMetaType::QDate: {
        const QDate x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    default:
        return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    }
}

int TRecordSet::compare(int a, int b) const
{
    for (const QString &f : m_sortFields) {
        const int i = FieldIndex(f);
        if (i < 0)
            continue;
        const int c = compareValues(stored(a, i), stored(b, i));
        if (c != 0)
            return c;
    }
    return a < b ? -1 : (a > b ? 1 : 0);
}

void TRecordSet::rebuild()
{
    m_visible.clear();
    m_visible.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        m_visible << i;
    if (m_filter) {
        QList<int> kept;
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_filter(*this, i))
                kept << i;
        m_visible = kept;
    }
    if (!m_sortFields.isEmpty()) {
        const bool desc = m_sortOrder == Qt::DescendingOrder;
        std::stable_sort(m_visible.begin(), m_visible.end(), [&](int a, int b) {
            const int c = compare(a, b);
            return desc ? c > 0 : c < 0;
        });
    }
}

void TRecordSet::SetCurrentRow(int record)
{
    if (m_visible.isEmpty())
        record = -1;
    else
        record = std::clamp(record, 0, RecordCount() - 1);
    if (record == m_current)
        return;
    m_current = record;
    emit currentRowChanged(m_current);
}

void TRecordSet::Next()
{
    if (m_current < RecordCount() - 1)
        SetCurrentRow(m_current + 1);
}

void TRecordSet::Prior()
{
    if (m_current > 0)
        SetCurrentRow(m_current - 1);
}

int TRecordSet::Find(const QStringList &fields, const QVariantList &values) const
{
    QList<int> idx;
    for (const QString &f : fields)
        idx << FieldIndex(f);
    if (idx.contains(-1) || fields.size() != values.size())
        return -1;
    for (int r = 0; r < m_visible.size(); ++r) {
        bool match = true;
        for (int k = 0; k < idx.size() && match; ++k)
            match = compareValues(Value(r, idx.at(k)), values.at(k)) == 0 &&
                    Value(r, idx.at(k)).isNull() == values.at(k).isNull();
        if (match)
            return r;
    }
    return -1;
}

bool TRecordSet::Locate(const QStringList &fields, const QVariantList &values)
{
    const int r = Find(fields, values);
    if (r < 0)
        return false;
    SetCurrentRow(r);
    return true;
}

bool TRecordSet::Locate(const QString &field, const QVariant &value)
{
    return Locate(QStringList{field}, QVariantList{value});
}

int TRecordSet::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : RecordCount();
}

int TRecordSet::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant TRecordSet::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return Value(index.row(), index.column());
}

QVariant TRecordSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_fields.size())
        return m_fields.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
