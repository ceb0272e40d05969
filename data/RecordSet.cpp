/*
 * Keeps the rows of a query in memory as a Qt table model with calculated columns, a filter, a
 * sort order and a current record. Values lie in one flat store; a "source" number picks a row
 * through m_rowAt, while a "record" number is a place in m_visible, the filtered and sorted list
 * of sources. New rows pass from Open or SetRows to takeRows, which takes the steps of the sums
 * and then calls rebuild to filter, sort and compute the running columns. Two caches hang on this:
 * m_keys holds sort keys by source, m_locate holds search indexes by record, so a change of order
 * must drop the second and a change of rows must bring both up to date.
 */
#include "RecordSet.h"

#include "DateUtil.h"

#include "DbError.h"
#include "FbRows.h"

#include <QDateTime>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The smallest number stands for null in a numeric key column, so nulls come first in ascending
// order without a test in each comparison.
constexpr qint64 NullKey = std::numeric_limits<qint64>::min();
// Marks a record that the last running pass did not reach, such as one the filter hides; stored
// gives it back as an empty value instead of a sum.
constexpr qint64 NullSum = std::numeric_limits<qint64>::min();
constexpr qint64 MsecsPerDay = 86400000;

bool isIntegerType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isRealType(int type)
{
    return type == QMetaType::Double || type == QMetaType::Float;
}

// A double as a 64-bit integer of the same order.
qint64 realKey(double d)
{
    if (d == 0)
        d = 0; // -0 and 0 are one value
    // The bits of a positive double already rise with its value. Those of a negative one rise with
    // its magnitude, so all bits but the sign are flipped: -1.0 (BFF0...) becomes C00F... and -2.0
    // (C000...) becomes BFFF..., which is the smaller signed number, as it should be.
    const qint64 bits = std::bit_cast<qint64>(d);
    return bits >= 0 ? bits : bits ^ std::numeric_limits<qint64>::max();
}

// The wall-clock time as milliseconds: the order of the times of one zone.
qint64 dateTimeKey(const QDateTime &d)
{
    // One second past midnight on 1 January 2000, Julian day 2451545, gives 2451545 * 86400000 +
    // 1000 = 211813488001000. The zone of the value plays no part.
    return d.date().toJulianDay() * MsecsPerDay + d.time().msecsSinceStartOfDay();
}

// Compares two loose values for columns of mixed kinds and for findByScan. The type of the left
// value picks the comparison and the right one is converted to it; what has no case of its own is
// compared as text without regard to case.
int compareValues(const QVariant &a, const QVariant &b)
{
    // Nulls equal one another and come before other values, the same order that the key columns
    // give.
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

} // namespace

// Orders two sources by their prepared keys: negative, 0 or positive. The numeric kinds need no
// null test because NullKey is already the smallest number.
int TRecordSet::TKeyColumn::compare(int a, int b) const
{
    switch (kind) {
    case TKind::Text:
        // Text keeps its nulls in a list beside it, since a null and an empty string would
        // otherwise have the same key.
        if (null[a] || null[b])
            return null[a] == null[b] ? 0 : (null[a] ? -1 : 1);
        return text[a].compare(text[b]);
    case TKind::Mixed:
        return compareValues(value[a], value[b]);
    default:
        return number[a] < number[b] ? -1 : (number[a] > number[b] ? 1 : 0);
    }
}

// Stores the key of one source. False means the value does not fit the kind of the column; the
// column is then no longer complete and has to be taken afresh, which keepKeys brings about by
// erasing it.
bool TRecordSet::TKeyColumn::set(int source, const QVariant &v)
{
    const size_t at = size_t(source);
    if (kind == TKind::Mixed) {
        value[at] = v;
        return true;
    }
    if (kind == TKind::Text) {
        if (!v.isNull() && v.typeId() != QMetaType::QString)
            return false;
        null[at] = v.isNull();
        // Folding the case once here lets compare and the sort work on plain strings.
        text[at] = v.isNull() ? QString() : v.toString().toCaseFolded();
        return true;
    }
    if (v.isNull()) {
        number[at] = NullKey;
        return true;
    }
    const int type = v.typeId();
    qint64 k = 0;
    switch (kind) {
    case TKind::Integer:
        if (!isIntegerType(type))
            return false;
        k = v.toLongLong();
        break;
    case TKind::Real:
        // Whole numbers are welcome among reals, as kindOf calls a column holding both Real. The
        // reverse does not hold: a double offered to an Integer column is turned away above.
        if (!isIntegerType(type) && !isRealType(type))
            return false;
        k = realKey(v.toDouble());
        break;
    case TKind::DateTime:
        if (type != QMetaType::QDateTime)
            return false;
        k = dateTimeKey(v.toDateTime());
        break;
    default: // Date
        if (type != QMetaType::QDate)
            return false;
        k = v.toDate().toJulianDay();
        break;
    }
    // A real value whose key happens to equal the null mark is moved up by one, so that it is not
    // taken for a null.
    number[at] = k == NullKey ? k + 1 : k;
    return true;
}

TRecordSet::TRecordSet(QObject *parent) : QAbstractTableModel(parent) {}

// A name already set, in whatever case, gets the new value. Once a named value exists, Open goes
// through QSqlQuery, since the direct path takes positional values alone.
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

// Adds a column computed whenever it is read, so nothing is worked out here. The lists from
// m_calcNames to m_sums run in parallel: each way of adding a column must append one entry to all
// of them, because stored finds the column in them by its field index less m_storedCount.
void TRecordSet::AddCalculatedField(const QString &name, TCalcFunc func)
{
    beginResetModel();
    m_calcNames << name;
    m_calc << std::move(func);
    m_running << TRunningFunc();
    // The scope has no effect on a plain calculated column, but AllRecords here would send rebuild
    // down its longer path for nothing.
    m_runningScope << TRunningScope::Visible;
    m_runningValues << QList<QVariant>();
    m_sums.push_back(nullptr);
    // Calculated names follow the stored ones, so the first m_storedCount indexes remain those of
    // the value store.
    m_fields = m_fields.mid(0, m_storedCount) + m_calcNames;
    dropIndexes();
    endResetModel();
}

// Adds a column that sums whole-number steps down the order of the records. The step of a source
// is taken once and kept; computeRunning adds the steps up, and value turns the sum into what is
// shown when the column is read.
void TRecordSet::AddRunningSum(const QString &name, TStepFunc step, TSumValueFunc value,
                               TRunningScope scope)
{
    beginResetModel();
    m_calcNames << name;
    m_calc << TCalcFunc();
    m_running << TRunningFunc();
    m_runningScope << scope;
    m_runningValues << QList<QVariant>();
    auto sum = std::make_shared<TSumColumn>();
    sum->step = std::move(step);
    sum->value = std::move(value);
    m_sums.push_back(sum);
    m_fields = m_fields.mid(0, m_storedCount) + m_calcNames;
    // On a closed set the steps wait for takeRows. On an open one they must be there before
    // rebuild, whose running pass reads them.
    if (m_active) {
        sum->steps.resize(m_rowAt.size());
        for (int i = 0; i < SourceCount(); ++i)
            sum->steps[size_t(i)] = sum->step(*this, i);
        rebuild();
    }
    dropIndexes();
    endResetModel();
}

// Keeps a total over all sources, filtered out or not, and returns its number in m_totals. Later
// changes of a record adjust it by the difference. No column is added, so the model needs no
// reset.
int TRecordSet::AddTotal(TStepFunc step)
{
    TTotal t;
    t.step = std::move(step);
    m_totals.push_back(std::move(t));
    TTotal &added = m_totals.back();
    added.steps.resize(m_rowAt.size());
    for (int i = 0; i < SourceCount(); ++i) {
        added.steps[size_t(i)] = added.step(*this, i);
        added.total += added.steps[size_t(i)];
    }
    return int(m_totals.size()) - 1;
}

// Takes the steps of all sources anew after the rows were replaced. With no rows it empties the
// step lists and sets the totals to 0, which Close relies on.
void TRecordSet::takeAllSteps()
{
    const size_t n = m_rowAt.size();
    for (const std::shared_ptr<TSumColumn> &sum : m_sums) {
        if (!sum)
            continue;
        sum->steps.resize(n);
        for (size_t i = 0; i < n; ++i)
            sum->steps[i] = sum->step(*this, int(i));
    }
    for (TTotal &t : m_totals) {
        t.steps.resize(n);
        t.total = 0;
        for (size_t i = 0; i < n; ++i) {
            t.steps[i] = t.step(*this, int(i));
            t.total += t.steps[i];
        }
    }
}

// Renews the steps of one changed or appended source without going through the others. Its new
// values must be in the store before the call.
void TRecordSet::takeSteps(int source)
{
    const size_t at = size_t(source), n = m_rowAt.size();
    for (const std::shared_ptr<TSumColumn> &sum : m_sums) {
        if (!sum)
            continue;
        sum->steps.resize(n, 0);
        sum->steps[at] = sum->step(*this, source);
    }
    for (TTotal &t : m_totals) {
        // A record just appended gets the step 0 first, so that taking off its old step leaves the
        // total alone. For a changed one with the step going from 30 to 45, a total of 100 becomes
        // 100 - 30 + 45 = 115.
        t.steps.resize(n, 0);
        t.total -= t.steps[at];
        t.steps[at] = t.step(*this, source);
        t.total += t.steps[at];
    }
}

// Removes a source from the step and sum lists and takes its step off the totals, so that the
// lists stay level with m_rowAt. The sources above it move down by one.
void TRecordSet::dropSteps(int source)
{
    const size_t at = size_t(source);
    for (const std::shared_ptr<TSumColumn> &sum : m_sums) {
        if (sum && at < sum->steps.size())
            sum->steps.erase(sum->steps.begin() + qsizetype(at));
        // The sums may be shorter than the steps, as a record appended since the last running pass
        // has a step but no sum yet.
        if (sum && at < sum->sums.size())
            sum->sums.erase(sum->sums.begin() + qsizetype(at));
    }
    for (TTotal &t : m_totals) {
        if (at >= t.steps.size())
            continue;
        t.total -= t.steps[at];
        t.steps.erase(t.steps.begin() + qsizetype(at));
    }
}

// Adds a column whose function gets the value it returned for the record before, starting from a
// null value. The results are kept by source until the next running pass.
void TRecordSet::AddRunningField(const QString &name, TRunningFunc func, TRunningScope scope)
{
    beginResetModel();
    m_calcNames << name;
    m_calc << TCalcFunc();
    m_running << std::move(func);
    m_runningScope << scope;
    m_runningValues << QList<QVariant>();
    m_sums.push_back(nullptr);
    m_fields = m_fields.mid(0, m_storedCount) + m_calcNames;
    if (m_active)
        rebuild();
    dropIndexes();
    endResetModel();
}

namespace {

// Runs a statement of the set with its values; the fields it returns go to fields.
void runQuery(QSqlQuery &q, const QString &sql, const QVariantList &params,
              const QList<QPair<QString, QVariant>> &named, const QVariantList &extra)
{
    // The rows are read once from first to last, so the driver need not keep them for going back.
    // It has to be set before the statement is executed.
    q.setForwardOnly(true);
    DbPrepare(q, sql);
    int i = 0;
    for (; i < params.size(); ++i)
        q.bindValue(i, params.at(i));
    // The extra values take the places after the positional ones: with two values in params, the
    // key that RefreshRecords passes is bound at position 2, the third placeholder.
    for (const QVariant &v : extra)
        q.bindValue(i++, v);
    for (const auto &p : named)
        q.bindValue(p.first.startsWith(QLatin1Char(':')) ? p.first : QLatin1Char(':') + p.first,
                    p.second);
    DbExec(q);
}

// Reads what is left of the result, n columns a row, and leaves the query past its last row.
QList<QVariantList> readRows(QSqlQuery &q, int n)
{
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(q.value(i));
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace

void TRecordSet::Open()
{
    // straight through the client library where it serves the connection and the
    // values (outside an open change, positional values of the plain kinds)
    if (m_named.isEmpty() && TFbRows::Binds(m_params)) {
        // A null pointer means that the direct way does not serve this connection, and the
        // statement runs through QSqlQuery below.
        if (const std::unique_ptr<TFbRows> direct = TFbRows::Open(m_db)) {
            direct->Execute(m_sql, m_params);
            const int count = direct->ColumnCount();
            QStringList fields;
            for (int i = 0; i < count; ++i)
                fields << direct->ColumnName(i).simplified();
            // A text or a time equal to the same column's value in the record
            // before shares that value instead of being converted again (a list
            // repeats its committee, its types, its states and its dates).
            std::vector<TFbRows::TType> types(size_t(count), TFbRows::TType::Other);
            // An invalid entry means that the column has had no value yet. This is tested before
            // the text or time beside it, so an empty first text is not mistaken for a repeat.
            std::vector<QVariant> last(static_cast<size_t>(count));
            std::vector<std::string> lastText(static_cast<size_t>(count));
            std::vector<qint64> lastTime(size_t(count), std::numeric_limits<qint64>::min());
            for (int i = 0; i < count; ++i)
                types[size_t(i)] = direct->Type(i);
            // The result is gathered in local stores, and the set keeps its present rows until
            // takeRows puts the complete result in their place.
            TValueStore values;
            std::vector<size_t> rowAt;
            rowAt.reserve(m_rowAt.size()); // about as many as before
            while (direct->Next()) {
                // The row begins where the store ends now: with 5 columns the third row starts at
                // 10.
                rowAt.push_back(values.size());
                for (int i = 0; i < count; ++i) {
                    const size_t c = size_t(i);
                    // A null leaves the remembered value as it is, so the same text after a gap is
                    // still shared.
                    if (direct->IsNull(i)) {
                        values.push_back(direct->Value(i));
                        continue;
                    }
                    switch (types[c]) {
                    case TFbRows::TType::Text: {
                        const QByteArrayView bytes = direct->TextBytes(i);
                        // The raw bytes are compared, which spares the conversion to a QString
                        // when they repeat.
                        if (!last[c].isValid() || bytes != QByteArrayView(lastText[c])) {
                            last[c] = direct->Value(i);
                            lastText[c].assign(bytes.data(), size_t(bytes.size()));
                        }
                        values.push_back(last[c]);
                        break;
                    }
                    case TFbRows::TType::Timestamp: {
                        // Day and time of day join into one number, so a repeat is found without
                        // building a QDateTime.
                        const qint64 time =
                            direct->JulianDay(i) * MsecsPerDay + direct->MSecsOfDay(i);
                        if (!last[c].isValid() || time != lastTime[c]) {
                            last[c] = direct->Value(i);
                            lastTime[c] = time;
                        }
                        values.push_back(last[c]);
                        break;
                    }
                    default:
                        values.push_back(direct->Value(i));
                        break;
                    }
                }
            }
            takeRows(fields, std::move(values), std::move(rowAt));
            return;
        }
    }
    QSqlQuery q(m_db);
    runQuery(q, m_sql, m_params, m_named, {});
    const QSqlRecord rec = q.record();
    QStringList fields;
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i);
    const QList<QVariantList> rows = readRows(q, int(rec.count()));
    // Ends the statement before the set announces its new rows, since whoever hears of them may
    // use the connection.
    q.finish();
    SetRows(fields, rows);
}

// Lays the rows out in the flat store. A row shorter than the list of fields is filled with empty
// values and the surplus of a longer one is left out, so that all rows have the same width.
void TRecordSet::SetRows(const QStringList &fields, const QList<QVariantList> &rows)
{
    const size_t width = size_t(fields.size());
    TValueStore values;
    std::vector<size_t> rowAt;
    rowAt.reserve(size_t(rows.size()));
    for (const QVariantList &row : rows) {
        rowAt.push_back(values.size());
        for (size_t i = 0; i < width; ++i)
            values.push_back(row.value(qsizetype(i)));
    }
    takeRows(fields, std::move(values), std::move(rowAt));
}

// Replaces all rows. The order of the steps matters: the store and the field list come first, the
// caches of the old rows go next, and the steps of the sums must be taken before rebuild adds them
// up. The first record of the new order becomes current, and the signal follows when the model is
// whole again.
void TRecordSet::takeRows(const QStringList &fields, TValueStore &&values,
                          std::vector<size_t> &&rowAt)
{
    beginResetModel();
    m_storedCount = int(fields.size());
    m_fields = fields + m_calcNames;
    m_values = std::move(values);
    m_rowAt = std::move(rowAt);
    m_active = true;
    recordsChanged();
    takeAllSteps();
    rebuild();
    m_current = m_visible.isEmpty() ? -1 : 0;
    endResetModel();
    emit currentRowChanged(m_current);
}

// Drops the rows but keeps the field names, calculated columns, filter and sort order, so that a
// later Open shows the new rows in the same way.
void TRecordSet::Close()
{
    beginResetModel();
    m_values = {};
    m_rowAt = {};
    m_visible.clear();
    for (QList<QVariant> &values : m_runningValues)
        values.clear();
    // With m_rowAt empty this clears the kept steps and brings the totals to 0.
    takeAllSteps();
    for (const std::shared_ptr<TSumColumn> &sum : m_sums)
        if (sum)
            sum->sums.clear();
    recordsChanged();
    m_active = false;
    m_current = -1;
    endResetModel();
    emit currentRowChanged(m_current);
}

// Reads everything again and returns to the record with the same key fields. When it is gone, or
// no key fields are set, the same row number is taken as far as there are rows: from row 9 with 6
// records left it goes to row 5.
void TRecordSet::Refresh()
{
    QVariantList key;
    const bool hadCurrent = m_current >= 0 && !m_keyFields.isEmpty();
    // The key has to be read before Open, which replaces the rows and makes the first record
    // current.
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

// Reads the records with these keys again and fits them in, whether changed, new or deleted,
// without reading the whole list. This needs an open set, a statement for one record and a single
// key field that is a stored column; otherwise all is refreshed.
void TRecordSet::RefreshRecords(const QVariantList &keys)
{
    const int keyField = m_keyFields.size() == 1 ? FieldIndex(m_keyFields.first()) : -1;
    if (!m_active || m_recordSql.isEmpty() || keyField < 0 || keyField >= m_storedCount) {
        Refresh();
        return;
    }
    if (keys.isEmpty())
        return;
    // The records as they are now, read by key.
    QList<QVariantList> fresh;
    // All reading happens before the model is touched, so the set still has its old rows while the
    // queries run.
    for (const QVariant &key : keys) {
        QSqlQuery q(m_db);
        runQuery(q, m_recordSql, m_params, m_named, {key});
        fresh += readRows(q, m_storedCount);
    }

    // Where each key is held now, found through the key column.
    TKeyColumn scratch;
    const TKeyColumn &column = keyColumn(keyField, {}, scratch);
    const TKind kind = column.kind;
    const QList<int> columns{keyField};
    // Gives a key value one text by which keys asked for, keys read and keys held can be matched:
    // in an Integer column both 42 and 42.0 give "42". An empty text means that no value of the
    // column's kind can equal it.
    const auto keyOf = [&](const QVariant &v) -> QString {
        qint64 k = 0;
        if (v.isNull())
            return QStringLiteral("null");
        if (column.numeric())
            return numberKeyOf(kind, v, k) ? QString::number(k) : QString();
        return lookupKey(columns, {kind}, {v});
    };
    // From key text to the source that holds it, or -1 while none is found. A key still at -1
    // after the search belongs to a new record.
    QHash<QString, int> wanted;
    for (const QVariant &key : keys)
        wanted.insert(keyOf(key), -1);
    // The keys of the rows read are looked up as well, as they decide below where each row goes.
    for (const QVariantList &row : fresh)
        wanted.insert(keyOf(row.value(keyField)), -1);
    wanted.remove(QString());
    if (column.numeric()) {
        // In a numeric column the held keys are compared as numbers, which saves making a text for
        // each record of the set.
        QHash<qint64, QString> byNumber;
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            if (it.key() != QLatin1String("null"))
                byNumber.insert(it.key().toLongLong(), it.key());
        for (int i = 0; i < SourceCount(); ++i) {
            const auto it = byNumber.constFind(column.number[size_t(i)]);
            if (it != byNumber.cend() && wanted.value(it.value()) < 0)
                wanted[it.value()] = i;
        }
    } else {
        for (int i = 0; i < SourceCount(); ++i) {
            const auto it = wanted.find(keyOf(cell(i, keyField)));
            if (it != wanted.end() && it.value() < 0)
                it.value() = i;
        }
    }

    const int oldRow = m_current;
    // The current record is followed by its source, because its place in m_visible may change
    // below.
    int currentSource = m_current >= 0 ? m_visible.at(m_current) : -1;
    beginResetModel();
    QSet<QString> seen;
    QList<int> placed; // the records read again or new, by their source now
    for (const QVariantList &row : fresh) {
        const QString k = keyOf(row.value(keyField));
        seen.insert(k);
        int at = wanted.value(k, -1);
        if (at < 0) {
            // A new record gets the next source number and room at the end of the store. Its place
            // in the order is found later by placeRecords or rebuild.
            at = SourceCount();
            m_rowAt.push_back(m_values.size());
            m_values.grow(m_values.size() + size_t(m_storedCount));
        }
        putRow(at, row);
        // Both calls read the values that putRow has just stored, so they must come after it.
        keepKeys(at);
        takeSteps(at);
        if (!placed.contains(at))
            placed << at;
    }
    QList<int> gone;
    // A key that was held but brought no row is that of a record no longer in the result, so its
    // source is dropped.
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        if (it.value() >= 0 && !seen.contains(it.key()))
            gone << it.value();
    // From the highest down, so that erasing one source leaves the numbers of those still to be
    // erased as they are.
    std::sort(gone.begin(), gone.end(), std::greater<int>());
    // Without a filter every record is in the order: the ones that changed leave
    // it, the others keep their places, and the changed ones go back where they
    // now belong (below). With a filter, everything is ordered again.
    const bool inPlace = !m_filter;
    if (inPlace) {
        std::vector<char> leaving(m_rowAt.size(), 0);
        for (int source : std::as_const(placed))
            leaving[size_t(source)] = 1;
        for (int source : std::as_const(gone))
            leaving[size_t(source)] = 1;
        m_visible.removeIf([&leaving](int source) {
            return source >= int(leaving.size()) || leaving[size_t(source)];
        });
        // the sources after a dropped record move down by one for each
        if (!gone.isEmpty()) {
            // With sources 2 and 5 gone, the running sum gives 0 up to source 2, 1 for sources 3
            // to 5 and 2 from 6 on, so source 7 becomes 5. The extra entry makes room for the
            // place after the last source.
            std::vector<int> shift(m_rowAt.size() + 1, 0);
            for (int source : std::as_const(gone))
                ++shift[size_t(source) + 1];
            for (size_t i = 1; i < shift.size(); ++i)
                shift[i] += shift[i - 1];
            for (int &source : m_visible)
                source -= shift[size_t(source)];
            for (int &source : placed)
                source -= shift[size_t(source)];
        }
    }
    for (int source : std::as_const(gone)) {
        m_rowAt.erase(m_rowAt.begin() + source); // its values stay until compacted
        dropSteps(source);
        // The kept key columns lose the same entry as m_rowAt; otherwise the keys of all later
        // sources would belong to their neighbours.
        for (TKeyColumn &c : m_keys) {
            if (c.numeric())
                c.number.erase(c.number.begin() + source);
            else if (c.kind == TKind::Text) {
                c.text.erase(c.text.begin() + source);
                c.null.erase(c.null.begin() + source);
            } else {
                c.value.erase(c.value.begin() + source);
            }
        }
        // Dropping the current record leaves none for now; dropping one below it moves its number
        // down by one.
        if (currentSource == source)
            currentSource = -1;
        else if (currentSource > source)
            --currentSource;
    }
    compact();
    // When the filter or a sort by a calculated column rules out placing single records, the order
    // is made anew from all sources.
    if (!inPlace || !placeRecords(placed))
        rebuild();
    m_current = currentSource >= 0 ? int(m_visible.indexOf(currentSource)) : -1;
    const bool kept = m_current >= 0;
    // The current record was deleted or is now hidden, so the one at the same row, or else the
    // last, takes its place.
    if (!kept && !m_visible.isEmpty())
        m_current = oldRow < 0 ? 0 : std::min(oldRow, RecordCount() - 1);
    endResetModel();
    // A record replaced at the same row is announced too, because listeners would otherwise go on
    // showing the old one.
    if (!kept || m_current != oldRow)
        emit currentRowChanged(m_current);
}

// An exact match anywhere wins over one that differs in case. An unknown name gives -1, which the
// readers of values turn into an empty value.
int TRecordSet::FieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) // most callers spell it as read
        if (m_fields.at(i) == name)
            return i;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Writes a row over the stored columns of a source that already has its room in the store; values
// the row lacks become empty.
void TRecordSet::putRow(int source, const QVariantList &row)
{
    const size_t at = m_rowAt[size_t(source)];
    for (int i = 0; i < m_storedCount; ++i)
        m_values[at + size_t(i)] = row.value(i);
}

// Dropped records leave their values behind in the store. It is packed when it holds more than
// twice what the records need, with 64 records to spare so that small sets are not packed again
// and again: with 10 columns and 100 records that is above 2 * 10 * 164 = 3280 values.
void TRecordSet::compact()
{
    const size_t width = size_t(m_storedCount);
    if (m_values.size() <= 2 * width * (m_rowAt.size() + 64))
        return;
    TValueStore values;
    // Taken by reference, as the start of each row is changed to its new place after the old one
    // is noted.
    for (size_t &at : m_rowAt) {
        const size_t from = at;
        at = values.size();
        for (size_t i = 0; i < width; ++i)
            values.push_back(std::move(m_values[from + i]));
    }
    m_values = std::move(values);
}

// Reads one field of a source whatever its sort of column: stored, running, running sum or
// calculated on the spot. A source or field out of range gives an empty value, so callers may pass
// on a -1 from FieldIndex.
QVariant TRecordSet::stored(int source, int fieldIndex) const
{
    if (source < 0 || source >= SourceCount() || fieldIndex < 0)
        return QVariant();
    if (fieldIndex < m_storedCount)
        return cell(source, fieldIndex);
    const int c = fieldIndex - m_storedCount;
    if (c >= m_calc.size())
        return QVariant();
    if (m_running.at(c))
        return m_runningValues.at(c).value(source);
    if (const TSumColumn *sum = m_sums.at(size_t(c)).get()) {
        // Before the first running pass the list of sums may be too short; such a record reads as
        // having no sum.
        const qint64 v = size_t(source) < sum->sums.size() ? sum->sums[size_t(source)] : NullSum;
        return v == NullSum ? QVariant() : sum->value(v);
    }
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

// Changes a stored field in memory alone; nothing is written to the database. Keys, steps and
// totals follow at once, while the order, the filter and the running columns stay as they are
// until the next rebuild. Calculated fields and records out of range are ignored.
void TRecordSet::SetValue(int record, const QString &field, const QVariant &value)
{
    const int f = FieldIndex(field);
    if (record < 0 || record >= m_visible.size() || f < 0 || f >= m_storedCount)
        return;
    m_values[m_rowAt[size_t(m_visible.at(record))] + size_t(f)] = value;
    keepKeys(m_visible.at(record));
    takeSteps(m_visible.at(record));
    dropIndexes();
    // The whole row is announced, since calculated columns may depend on the changed field.
    emit dataChanged(index(record, 0), index(record, columnCount() - 1));
}

// Reads by source, so it also reaches records that the filter hides. Functions of calculated
// columns receive a source number and read their fields this way.
QVariant TRecordSet::SourceValue(int source, const QString &field) const
{
    return stored(source, FieldIndex(field));
}

QVariant TRecordSet::FieldByName(const QString &field) const
{
    return Value(m_current, field);
}

// An empty function shows all records again. The first record left becomes current, not the one
// that was current before.
void TRecordSet::SetFilter(TFilterFunc filter)
{
    beginResetModel();
    m_filter = std::move(filter);
    rebuild();
    m_current = m_visible.isEmpty() ? -1 : 0;
    endResetModel();
    emit currentRowChanged(m_current);
}

// Sorts by these fields while the current record stays the same one at its new row. An empty list
// brings back the order in which the records were read.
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

// Finds the one kind of key that suits all values of a column. Nulls do not count, and a column of
// nulls alone passes as Integer, where all its keys are NullKey.
TRecordSet::TKind TRecordSet::kindOf(int fieldIndex, const QList<int> &sources) const
{
    bool integer = false, real = false, dateTime = false, date = false, text = false;
    for (int source : sources) {
        const QVariant v = stored(source, fieldIndex);
        if (v.isNull())
            continue;
        const int type = v.typeId();
        if (isIntegerType(type))
            integer = true;
        else if (isRealType(type))
            real = true;
        else if (type == QMetaType::QDateTime)
            dateTime = true;
        else if (type == QMetaType::QDate)
            date = true;
        else if (type == QMetaType::QString)
            text = true;
        else
            return TKind::Mixed;
    }
    // Whole numbers and reals are one family: 3 and 2.5 together make a Real column, while a
    // number beside a text makes it Mixed.
    const int families = int(integer || real) + int(dateTime) + int(date) + int(text);
    if (families > 1)
        return TKind::Mixed;
    if (real)
        return TKind::Real;
    if (dateTime)
        return TKind::DateTime;
    if (date)
        return TKind::Date;
    if (text)
        return TKind::Text;
    return TKind::Integer;
}

// Returns the sort keys of a column, indexed by source. Those of a stored column cover all sources
// and are kept in m_keys. Those of a calculated column are taken for the given sources alone and
// put into scratch, which must live as long as the result is used.
const TRecordSet::TKeyColumn &TRecordSet::keyColumn(int fieldIndex, const QList<int> &sources,
                                                    TKeyColumn &scratch) const
{
    const bool keep = fieldIndex < m_storedCount;
    if (keep) {
        const auto it = m_keys.constFind(fieldIndex);
        if (it != m_keys.cend())
            return it.value();
    }
    QList<int> all;
    if (keep) {
        all.reserve(SourceCount());
        for (int i = 0; i < SourceCount(); ++i)
            all << i;
    }
    const QList<int> &from = keep ? all : sources;
    TKeyColumn c;
    c.kind = kindOf(fieldIndex, from);
    const size_t n = m_rowAt.size();
    if (c.numeric()) {
        // Sources that are not filled in below count as null, so the list can be indexed by any
        // source.
        c.number.assign(n, NullKey);
    } else if (c.kind == TKind::Text) {
        c.text.resize(n);
        c.null.assign(n, 1);
    } else {
        c.value.resize(n);
    }
    for (int source : from)
        c.set(source, stored(source, fieldIndex));
    if (!keep) {
        scratch = std::move(c);
        return scratch;
    }
    return m_keys.insert(fieldIndex, std::move(c)).value();
}

// Puts m_visible in order by the sort fields; fields the set does not have are passed over, and
// with none left the order stays.
void TRecordSet::sortVisible()
{
    QList<const TKeyColumn *> columns;
    // One place for each sort field, made before the loop, so that the pointers to the keys of
    // calculated columns stay good.
    std::vector<TKeyColumn> scratch(size_t(m_sortFields.size()));
    for (int f = 0; f < m_sortFields.size(); ++f) {
        const int i = FieldIndex(m_sortFields.at(f));
        if (i >= 0)
            columns << &keyColumn(i, m_visible, scratch[size_t(f)]);
    }
    if (columns.isEmpty())
        return;

    // Ascending, equal keys in the order read; descending is the exact reverse.
    const bool allNumeric = std::all_of(columns.cbegin(), columns.cend(),
                                        [](const TKeyColumn *c) { return c->numeric(); });
    if (allNumeric && columns.size() <= 2) {
        // The keys sorted beside their rows (no look-up per comparison), then the
        // rows read off in that order.
        struct TSortItem
        {
            qint64 first;
            qint64 second;
            int source;
        };
        const std::vector<qint64> &first = columns.at(0)->number;
        const std::vector<qint64> *second = columns.size() == 2 ? &columns.at(1)->number : nullptr;
        std::vector<TSortItem> items;
        items.reserve(size_t(m_visible.size()));
        for (int source : std::as_const(m_visible))
            items.push_back(
                {first[size_t(source)], second ? (*second)[size_t(source)] : 0, source});
        std::sort(items.begin(), items.end(), [](const TSortItem &a, const TSortItem &b) {
            if (a.first != b.first)
                return a.first < b.first;
            if (a.second != b.second)
                return a.second < b.second;
            // The source number breaks ties, which keeps equal records in the order read although
            // std::sort itself does not promise that.
            return a.source < b.source;
        });
        for (size_t i = 0; i < items.size(); ++i)
            m_visible[qsizetype(i)] = items[i].source;
    } else {
        std::sort(m_visible.begin(), m_visible.end(), [&columns](int a, int b) {
            for (const TKeyColumn *c : columns) {
                const int r = c->compare(a, b);
                if (r != 0)
                    return r < 0;
            }
            return a < b;
        });
    }
    // Ties turn round as well: sources 3 and 7 with equal keys stand as 3, 7 ascending and as 7, 3
    // descending. placeRecords counts on exactly this.
    if (m_sortOrder == Qt::DescendingOrder)
        std::reverse(m_visible.begin(), m_visible.end());
}

// Runs the columns of one scope down m_visible as it stands, so the caller decides by the moment
// of the call which records are counted.
void TRecordSet::computeRunning(TRunningScope scope)
{
    for (size_t c = 0; c < m_sums.size(); ++c) {
        TSumColumn *sum = m_sums[c].get();
        if (!sum || m_runningScope.at(qsizetype(c)) != scope)
            continue;
        // All sums start as missing, so those of records outside m_visible do not linger from an
        // earlier pass.
        sum->sums.assign(m_rowAt.size(), NullSum);
        qint64 running = 0;
        for (int source : std::as_const(m_visible)) {
            // Steps of 10, -4 and 7 leave the sums 10, 6 and 13.
            running += sum->steps[size_t(source)];
            sum->sums[size_t(source)] = running;
        }
    }
    // These come after the sums, so a running function can read a sum column of the same scope as
    // it now is.
    for (int c = 0; c < m_running.size(); ++c) {
        if (!m_running.at(c) || m_runningScope.at(c) != scope)
            continue;
        QList<QVariant> values(SourceCount());
        QVariant previous;
        for (int source : std::as_const(m_visible)) {
            previous = m_running.at(c)(*this, source, previous);
            values[source] = previous;
        }
        m_runningValues[c] = std::move(values);
    }
}

// Makes m_visible anew from all sources, then the running columns. It needs the steps of all
// sources. The current record is left to the caller, as row numbers may mean other records
// afterwards.
void TRecordSet::rebuild()
{
    dropIndexes();
    m_visible.clear();
    m_visible.reserve(SourceCount());
    if (m_filter && m_runningScope.contains(TRunningScope::AllRecords)) {
        // Every record in order for the columns that run over all of them; the
        // filter then keeps that order.
        for (int i = 0; i < SourceCount(); ++i)
            m_visible << i;
        if (!m_sortFields.isEmpty())
            sortVisible();
        // Runs before the records are filtered, so hidden records count in these columns and the
        // filter itself may read them, for instance a balance.
        computeRunning(TRunningScope::AllRecords);
        m_visible.removeIf([this](int source) { return !m_filter(*this, source); });
        computeRunning(TRunningScope::Visible);
        return;
    }
    if (m_filter) {
        for (int i = 0; i < SourceCount(); ++i)
            if (m_filter(*this, i))
                m_visible << i;
    } else {
        for (int i = 0; i < SourceCount(); ++i)
            m_visible << i;
    }
    if (!m_sortFields.isEmpty())
        sortVisible();
    // With a filter set, no column of this scope exists on this path and the call finds nothing to
    // do; without one, both scopes run over all records.
    computeRunning(TRunningScope::AllRecords);
    computeRunning(TRunningScope::Visible);
}

// Inserts the given sources into an order that is otherwise intact; they must have been taken out
// of m_visible before. False, for a sort by a calculated column, comes before anything is changed,
// so the caller can rebuild instead.
bool TRecordSet::placeRecords(const QList<int> &sources)
{
    QList<const TKeyColumn *> columns;
    for (const QString &field : std::as_const(m_sortFields)) {
        const int i = FieldIndex(field);
        if (i < 0)
            continue;
        if (i >= m_storedCount)
            return false; // a calculated column's keys are taken afresh by a rebuild
        TKeyColumn scratch;
        columns << &keyColumn(i, m_visible, scratch);
    }
    dropIndexes();
    // the order sortVisible gives: by the keys, equal keys in the order read;
    // descending is the exact reverse
    const auto less = [&columns](int a, int b) {
        for (const TKeyColumn *c : columns) {
            const int r = c->compare(a, b);
            if (r != 0)
                return r < 0;
        }
        return a < b;
    };
    // Without a usable sort field the order is the one read, even when descending is set, because
    // sortVisible returns before it reverses anything.
    const bool descending = !columns.isEmpty() && m_sortOrder == Qt::DescendingOrder;
    for (int source : sources) {
        // Each search sees the sources inserted before it. For a descending order the arguments
        // change sides, which also turns the ties round.
        const auto at = descending
                            ? std::lower_bound(m_visible.begin(), m_visible.end(), source,
                                               [&less](int a, int b) { return less(b, a); })
                            : std::lower_bound(m_visible.begin(), m_visible.end(), source, less);
        m_visible.insert(at, source);
    }
    // A record put in the middle changes the sums of those after it, so the running columns are
    // computed again in full.
    computeRunning(TRunningScope::AllRecords);
    computeRunning(TRunningScope::Visible);
    return true;
}

// The search indexes hold record numbers and are wrong as soon as the order or a value changes.
// The sort keys go by source and can stay.
void TRecordSet::dropIndexes()
{
    m_locate.clear();
}

// For rows replaced as a whole: source numbers now mean other records, so the sort keys must go
// too.
void TRecordSet::recordsChanged()
{
    m_locate.clear();
    m_keys.clear();
}

// Brings the kept key columns up to date for one changed or appended source. They hold stored
// columns alone, so cell is enough to read the value.
void TRecordSet::keepKeys(int source)
{
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        TKeyColumn &c = it.value();
        const size_t n = m_rowAt.size();
        // Lengthens the list for a record just appended; for a changed one the size is already
        // right.
        if (c.numeric())
            c.number.resize(n, NullKey);
        else if (c.kind == TKind::Text) {
            c.text.resize(n);
            c.null.resize(n, 1);
        } else {
            c.value.resize(n);
        }
        if (c.set(source, cell(source, it.key())))
            ++it;
        else
            it = m_keys.erase(it); // a value of another kind: taken out again when needed
    }
}

// Brings the number into range, or to -1 in an empty set, and sends the signal when the current
// row really changes.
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
    // In an empty set both sides are -1, so nothing moves.
    if (m_current < RecordCount() - 1)
        SetCurrentRow(m_current + 1);
}

void TRecordSet::Prior()
{
    if (m_current > 0)
        SetCurrentRow(m_current - 1);
}

// One text for a list of values, equal exactly when the values compare equal in
// columns of these kinds (numbers by value, text without regard to case).
QString TRecordSet::lookupKey(const QList<int> &columns, const QList<TKind> &kinds,
                              const QVariantList &values) const
{
    QString key;
    for (int k = 0; k < columns.size(); ++k) {
        const QVariant &v = values.at(k);
        // A separator keeps the values apart: "ab" with "c" would otherwise give the same key as
        // "a" with "bc".
        if (k > 0)
            key += QChar(0x1F);
        if (v.isNull()) {
            // A null has its own mark, so a search for an empty text does not find it.
            key += QChar(0x01);
            continue;
        }
        switch (kinds.at(k)) {
        case TKind::Integer: {
            if (isIntegerType(v.typeId())) {
                key += QString::number(v.toLongLong());
            } else {
                const double d = v.toDouble();
                // Below 9.0e15, which is under 2^53, a double holds whole numbers exactly, so 5.0
                // finds 5 while 5.5 finds nothing.
                if (std::trunc(d) == d && std::abs(d) < 9.0e15)
                    key += QString::number(qint64(d));
                else
                    key += QChar(0x02); // no whole number equals it
            }
            break;
        }
        case TKind::Real:
            key += QString::number(realKey(v.toDouble()));
            break;
        case TKind::DateTime:
            key += QString::number(dateTimeKey(v.toDateTime()));
            break;
        case TKind::Date:
            key += QString::number(v.toDate().toJulianDay());
            break;
        case TKind::Text:
        case TKind::Mixed:
            key += v.toString().toCaseFolded();
            break;
        }
    }
    return key;
}

// Goes through the visible records and returns the first that matches in all columns, or -1. It
// serves columns of mixed kinds, for which no single key text would agree with compareValues.
int TRecordSet::findByScan(const QList<int> &columns, const QVariantList &values) const
{
    for (int r = 0; r < m_visible.size(); ++r) {
        bool match = true;
        for (int k = 0; k < columns.size() && match; ++k) {
            const QVariant v = Value(r, columns.at(k));
            match = compareValues(v, values.at(k)) == 0 && v.isNull() == values.at(k).isNull();
        }
        if (match)
            return r;
    }
    return -1;
}

// Turns a value being searched for into the key that a numeric column would hold for it, even when
// its own type differs. False means that nothing in the column can equal it.
bool TRecordSet::numberKeyOf(TKind kind, const QVariant &v, qint64 &key)
{
    switch (kind) {
    case TKind::Integer: {
        if (isIntegerType(v.typeId())) {
            key = v.toLongLong();
            return true;
        }
        const double d = v.toDouble();
        if (std::trunc(d) != d || std::abs(d) >= 9.0e15)
            return false; // no whole number equals it
        key = qint64(d);
        return true;
    }
    case TKind::Real:
        key = realKey(v.toDouble());
        return true;
    case TKind::DateTime:
        key = dateTimeKey(v.toDateTime());
        return true;
    case TKind::Date:
        key = v.toDate().toJulianDay();
        return true;
    default:
        return false;
    }
}

// Returns the record number of the first visible match, or -1, also when a field is unknown or the
// two lists differ in length. The first search on a set of columns builds an index of all visible
// records; later ones use it until dropIndexes or recordsChanged clears it.
int TRecordSet::Find(const QStringList &fields, const QVariantList &values) const
{
    QList<int> columns;
    for (const QString &f : fields)
        columns << FieldIndex(f);
    if (columns.contains(-1) || fields.size() != values.size())
        return -1;
    // The index is filed under the column numbers, so the same fields written in another case
    // share it: columns 0 and 3 give "0,3,".
    QString name;
    for (int c : std::as_const(columns))
        name += QString::number(c) + QLatin1Char(',');
    auto it = m_locate.find(name);
    if (it == m_locate.end()) {
        TLocateIndex index;
        index.columns = columns;
        TKeyColumn scratch;
        const TKeyColumn *single =
            columns.size() == 1 ? &keyColumn(columns.first(), m_visible, scratch) : nullptr;
        if (single && single->numeric()) {
            // one column of numbers or dates: by its keys (the first record stays)
            index.kinds << single->kind;
            // Goes backwards so that an earlier record overwrites a later one with the same key,
            // and the first is what a search finds.
            for (int r = int(m_visible.size()) - 1; r >= 0; --r) {
                const qint64 k = single->number[size_t(m_visible.at(r))];
                if (k == NullKey)
                    index.nullRecord = r;
                else
                    index.byNumber.insert(k, r);
            }
        } else {
            for (int c : std::as_const(columns))
                index.kinds << kindOf(c, m_visible);
            // columns of mixed values compare value by value: found by a scan
            index.scan = index.kinds.contains(TKind::Mixed);
            if (!index.scan) {
                index.byText.reserve(m_visible.size());
                QVariantList row(columns.size());
                for (int r = int(m_visible.size()) - 1; r >= 0; --r) {
                    for (int k = 0; k < columns.size(); ++k)
                        row[k] = Value(r, columns.at(k));
                    index.byText.insert(lookupKey(columns, index.kinds, row), r);
                }
            }
        }
        it = m_locate.insert(name, index);
    }
    const TLocateIndex &index = it.value();
    if (index.scan)
        return findByScan(columns, values);
    // These are the kinds for which the index was built by number above, so the search must take
    // the same way in.
    if (index.kinds.size() == 1 && index.kinds.first() != TKind::Text &&
        index.kinds.first() != TKind::Mixed) {
        const QVariant &v = values.first();
        qint64 k = 0;
        if (v.isNull())
            return index.nullRecord;
        return numberKeyOf(index.kinds.first(), v, k) ? index.byNumber.value(k, -1) : -1;
    }
    return index.byText.value(lookupKey(columns, index.kinds, values), -1);
}

// Makes the first match current. When nothing matches, the current record stays and false is
// returned.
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

// In a table the cells have no children, so a valid parent has no rows.
int TRecordSet::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : RecordCount();
}

int TRecordSet::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

// Views receive the plain value for display and editing. Other roles, such as colours or
// alignment, come from the functions set by SetRoleFunc, which get the source number and so can
// read any field of the record.
QVariant TRecordSet::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return Value(index.row(), index.column());
    const int source = SourceOf(index.row());
    if (m_roleFuncs.isEmpty() || source < 0 || index.column() >= m_fields.size())
        return QVariant();
    const auto func = m_roleFuncs.constFind(qMakePair(m_fields.at(index.column()).toUpper(), role));
    return func == m_roleFuncs.cend() ? QVariant() : (*func)(*this, source);
}

// The field name is kept in upper case and data looks it up the same way, so its case does not
// matter. A second function for the same field and role replaces the first.
void TRecordSet::SetRoleFunc(const QString &field, int role, TCalcFunc func)
{
    m_roleFuncs.insert(qMakePair(field.toUpper(), role), std::move(func));
}

QVariant TRecordSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_fields.size())
        return m_fields.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Adds a column that shows a date field as text. The field name is captured by copy, since the
// function is called long after this one has returned; a null date stays null.
void TRecordSet::AddDateText(TRecordSet &set, const QString &name, const QString &field)
{
    set.AddCalculatedField(name, [field](const TRecordSet &s, int source) {
        const QVariant v = s.SourceValue(source, field);
        return v.isNull() ? QVariant() : QVariant(TlvDate::formatDate(v.toDate()));
    });
}
