#pragma once
#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <functional>

// An in-memory set of records read from one query with bound parameters: the
// program's list windows read it and the ledger grid draws it. Columns are named
// (case-insensitive) and include calculated columns; a client-side filter and
// sort choose and order the visible records; one record is current. The model's
// horizontal header gives each column's field name.
class TRecordSet : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Calculated columns and filters see a record by its source position: read
    // its values with SourceValue(source, field).
    using TCalcFunc = std::function<QVariant(const TRecordSet &set, int source)>;
    using TFilterFunc = std::function<bool(const TRecordSet &set, int source)>;

    explicit TRecordSet(QObject *parent = nullptr);

    // The statement and its values (positional "?" or named ":x" placeholders).
    void SetConnection(const QSqlDatabase &db) { m_db = db; }
    void SetSQL(const QString &sql) { m_sql = sql; }
    QString SQL() const { return m_sql; }
    void SetParams(const QVariantList &values) { m_params = values; }
    void SetParam(const QString &name, const QVariant &value);
    // The fields that identify a record; Refresh keeps the current record by them.
    void SetKeyFields(const QStringList &fields) { m_keyFields = fields; }

    // Reads the records (throws TDbError); the first record becomes current.
    void Open();
    void Close();
    bool Active() const { return m_active; }
    // Reads again, keeping the current record by key when it is still there.
    void Refresh();
    // Fills the set from given rows (used by tests and by sets not read from SQL).
    void SetRows(const QStringList &fields, const QList<QVariantList> &rows);

    // Calculated columns, evaluated on demand from the stored ones.
    void AddCalculatedField(const QString &name, TCalcFunc func);

    // Fields and values. "Record" numbers are positions among the visible records.
    QStringList FieldNames() const { return m_fields; }
    int FieldIndex(const QString &name) const; // -1 when unknown
    bool HasField(const QString &name) const { return FieldIndex(name) >= 0; }
    int RecordCount() const { return int(m_visible.size()); }
    bool IsEmpty() const { return m_visible.isEmpty(); }
    QVariant Value(int record, const QString &field) const;
    QVariant Value(int record, int fieldIndex) const;
    // Changes a stored value in memory only (the database is written elsewhere).
    void SetValue(int record, const QString &field, const QVariant &value);
    // Values of the current record (null when there is none).
    QVariant FieldByName(const QString &field) const;
    // A value by source position (the order the records were read in).
    QVariant SourceValue(int source, const QString &field) const;
    int SourceCount() const { return int(m_rows.size()); }
    int SourceOf(int record) const
    {
        return record >= 0 && record < m_visible.size() ? m_visible.at(record) : -1;
    }
    QString AsString(const QString &field) const { return FieldByName(field).toString(); }
    int AsInteger(const QString &field) const { return FieldByName(field).toInt(); }

    // Client-side filter and sort.
    void SetFilter(TFilterFunc filter);
    void ClearFilter() { SetFilter(nullptr); }
    bool Filtered() const { return bool(m_filter); }
    // Sort by fields (text without regard to case; numbers and dates by value).
    void SetSort(const QStringList &fields, Qt::SortOrder order = Qt::AscendingOrder);
    QStringList SortFields() const { return m_sortFields; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }

    // The current record.
    int CurrentRow() const { return m_current; }
    void SetCurrentRow(int record);
    void First() { SetCurrentRow(0); }
    void Last() { SetCurrentRow(RecordCount() - 1); }
    void Next();
    void Prior();
    bool Bof() const { return m_current <= 0; }
    bool Eof() const { return m_current < 0 || m_current >= RecordCount() - 1; }
    // Makes the first record with these values current; false when none matches.
    bool Locate(const QString &field, const QVariant &value);
    bool Locate(const QStringList &fields, const QVariantList &values);
    int Find(const QStringList &fields, const QVariantList &values) const;

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    void currentRowChanged(int record);

private:
    void rebuild(); // filter + sort into m_visible
    QVariant stored(int source, int fieldIndex) const;
    int compare(int a, int b) const;

    QSqlDatabase m_db;
    QString m_sql;
    QVariantList m_params;
    QList<QPair<QString, QVariant>> m_named;
    QStringList m_keyFields;
    QStringList m_fields; // stored, then calculated
    int m_storedCount = 0;
    QList<TCalcFunc> m_calc;
    QStringList m_calcNames;
    QList<QVariantList> m_rows; // stored values of every record read
    QList<int> m_visible;       // positions in m_rows, filtered and sorted
    TFilterFunc m_filter;
    QStringList m_sortFields;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_current = -1;
    bool m_active = false;
};
