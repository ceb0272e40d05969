#pragma once
#include <QAbstractTableModel>
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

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
    // A column that depends on the order (a running balance): the value of a
    // record from the record before it in the visible order (null for the first).
    using TRunningFunc =
        std::function<QVariant(const TRecordSet &set, int source, const QVariant &previous)>;
    // A running sum held as numbers: what a record adds to the sum of the records
    // before it, and how a sum is shown.
    using TStepFunc = std::function<qint64(const TRecordSet &set, int source)>;
    using TSumValueFunc = std::function<QVariant(qint64 sum)>;

    explicit TRecordSet(QObject *parent = nullptr);

    // The statement and its values (positional "?" or named ":x" placeholders).
    void SetConnection(const QSqlDatabase &db) { m_db = db; }
    void SetSQL(const QString &sql) { m_sql = sql; }
    QString SQL() const { return m_sql; }
    void SetParams(const QVariantList &values) { m_params = values; }
    void SetParam(const QString &name, const QVariant &value);
    // The fields that identify a record; Refresh keeps the current record by them.
    void SetKeyFields(const QStringList &fields) { m_keyFields = fields; }
    // The statement that reads the records of one key (a single key field): the
    // same columns as SQL(), its values being the set's positional values followed
    // by the key. With it RefreshRecords reads only the records named.
    void SetRecordSQL(const QString &sql) { m_recordSql = sql; }

    // Reads the records (throws TDbError); the first record becomes current.
    void Open();
    void Close();
    bool Active() const { return m_active; }
    // Reads again, keeping the current record by key when it is still there.
    void Refresh();
    // Brings the records of these keys up to date: read again when still there,
    // added when new, dropped when gone. Without a record statement (or with
    // more than one key field), the same as Refresh().
    void RefreshRecords(const QVariantList &keys);
    // Fills the set from given rows (used by tests and by sets not read from SQL).
    void SetRows(const QStringList &fields, const QList<QVariantList> &rows);

    // Calculated columns, evaluated on demand from the stored ones.
    void AddCalculatedField(const QString &name, TCalcFunc func);
    // A calculated column showing a date column as "MM/dd/yyyy", without the time
    // of day; empty where the date is null.
    static void AddDateText(TRecordSet &set, const QString &name, const QString &field);
    // Which records a running column runs over: the visible ones, or every record
    // read in the set's sort order whatever the filter hides (a running balance
    // that counts hidden rows).
    enum class TRunningScope { Visible, AllRecords };
    // A calculated column that depends on the order, computed once in order
    // whenever the records, the filter or the sort change.
    void AddRunningField(const QString &name, TRunningFunc func,
                         TRunningScope scope = TRunningScope::Visible);
    // A running column that sums a step per record: the step is taken once when a
    // record is read or changed, and the sums run again in order as numbers (a
    // change costs the records that changed, not a call per record).
    void AddRunningSum(const QString &name, TStepFunc step, TSumValueFunc value,
                       TRunningScope scope = TRunningScope::Visible);
    // A sum of a step over every record read, whatever the filter: kept up to date
    // as records are read, changed and dropped. Returns its number for Total().
    int AddTotal(TStepFunc step);
    qint64 Total(int total) const { return m_totals.at(size_t(total)).total; }

    // What a column gives for a role other than its value (the colour of its text
    // as Qt::ForegroundRole, say), from a record's source position; an invalid
    // QVariant for none. The field may be one the statement reads or a calculated one.
    void SetRoleFunc(const QString &field, int role, TCalcFunc func);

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
    // The same by field index (FieldIndex), for calculated columns run over many records.
    QVariant SourceValue(int source, int fieldIndex) const { return stored(source, fieldIndex); }
    int SourceCount() const { return int(m_rowAt.size()); }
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
    // How a column's values compare: numbers and dates by value (as one 64-bit
    // key), text without regard to case, anything mixed value by value.
    enum class TKind { Integer, Real, DateTime, Date, Text, Mixed };
    // The keys of one field for every record read: numbers and dates as one
    // 64-bit key of the same order, text case-folded, anything mixed as it is.
    struct TKeyColumn
    {
        TKind kind = TKind::Integer;
        std::vector<qint64> number;  // Integer, Real, DateTime, Date; NullKey when null
        std::vector<QString> text;   // Text, case-folded
        std::vector<QVariant> value; // Mixed
        std::vector<char> null;      // Text

        bool numeric() const { return kind != TKind::Text && kind != TKind::Mixed; }
        int compare(int a, int b) const; // by source position
        // Sets the key of a source; false when the value is not of the column's kind.
        bool set(int source, const QVariant &v);
    };

    void rebuild(); // filter + sort into m_visible, then the running columns
    void sortVisible();
    void computeRunning(TRunningScope scope);
    // After RefreshRecords: the records at these sources (new or read again) put in
    // their places in the unfiltered order, the running columns run again; false
    // when that cannot be done without a rebuild (a calculated sort field).
    bool placeRecords(const QList<int> &sources);
    // The steps of the running sums and totals: of every record, of one record
    // read or changed, and without a record dropped.
    void takeAllSteps();
    void takeSteps(int source);
    void dropSteps(int source);
    QVariant stored(int source, int fieldIndex) const;
    const QVariant &cell(int source, int fieldIndex) const
    {
        return m_values[m_rowAt[size_t(source)] + size_t(fieldIndex)];
    }
    // The records read replace the set's: values by record, each m_storedCount long.
    class TValueStore;
    void takeRows(const QStringList &fields, TValueStore &&values, std::vector<size_t> &&rowAt);
    void putRow(int source, const QVariantList &row); // a record's values read again
    void compact(); // drops the values of dropped records once they are many
    TKind kindOf(int fieldIndex, const QList<int> &sources) const;
    // The keys of a field: kept for stored fields until the records change,
    // taken out of the given sources each time for calculated ones.
    const TKeyColumn &keyColumn(int fieldIndex, const QList<int> &sources,
                                TKeyColumn &scratch) const;
    // The key of a value looked for in a column of this kind (as TKeyColumn::set
    // makes it); false when no value of that kind can equal it.
    static bool numberKeyOf(TKind kind, const QVariant &v, qint64 &key);
    QString lookupKey(const QList<int> &columns, const QList<TKind> &kinds,
                      const QVariantList &values) const;
    int findByScan(const QList<int> &columns, const QVariantList &values) const;
    void dropIndexes();        // the locate indexes (the records' order changed)
    void recordsChanged();     // the locate indexes and every kept key column
    void keepKeys(int source); // the kept key columns of one changed or new record

    QSqlDatabase m_db;
    QString m_sql;
    QVariantList m_params;
    QList<QPair<QString, QVariant>> m_named;
    QStringList m_keyFields;
    QString m_recordSql;
    QStringList m_fields; // stored, then calculated
    int m_storedCount = 0;
    QList<TCalcFunc> m_calc;                // empty for a running column
    QList<TRunningFunc> m_running;          // empty for an ordinary calculated column
    QList<TRunningScope> m_runningScope;    // by calculated column
    QList<QList<QVariant>> m_runningValues; // by calculated column, then source
    struct TSumColumn
    {
        TStepFunc step;
        TSumValueFunc value;
        std::vector<qint64> steps; // by source
        std::vector<qint64> sums;  // by source; NullSum where the record is not in the order
    };
    std::vector<std::shared_ptr<TSumColumn>> m_sums; // by calculated column; null for others
    struct TTotal
    {
        TStepFunc step;
        std::vector<qint64> steps; // by source
        qint64 total = 0;
    };
    std::vector<TTotal> m_totals;
    QStringList m_calcNames;
    QHash<QPair<QString, int>, TCalcFunc> m_roleFuncs; // by (field name in capitals, role)
    // Values one after another in blocks of a fixed size: filling it moves no value,
    // and the blocks of a set read again come from memory just freed.
    class TValueStore
    {
    public:
        size_t size() const { return m_size; }
        const QVariant &operator[](size_t at) const { return m_blocks[at / Block][at % Block]; }
        QVariant &operator[](size_t at) { return m_blocks[at / Block][at % Block]; }
        void push_back(QVariant value)
        {
            if (m_size == m_blocks.size() * Block)
                m_blocks.push_back(std::make_unique<QVariant[]>(Block));
            (*this)[m_size++] = std::move(value);
        }
        void grow(size_t size) // by null values
        {
            while (m_size < size)
                push_back(QVariant());
        }

    private:
        static constexpr size_t Block = 1024;
        std::vector<std::unique_ptr<QVariant[]>> m_blocks;
        size_t m_size = 0;
    };
    // The stored values of every record read, one record's after another; a
    // record's values start at m_rowAt[source] (a dropped record's stay behind
    // until compact() or the next read).
    TValueStore m_values;
    std::vector<size_t> m_rowAt;
    QList<int> m_visible; // sources, filtered and sorted
    TFilterFunc m_filter;
    QStringList m_sortFields;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_current = -1;
    bool m_active = false;
    // Locate's indexes over the visible records, one per list of fields, made on
    // first use and dropped when the records or their order change.
    struct TLocateIndex
    {
        QList<int> columns;
        QList<TKind> kinds;
        bool scan = false;           // mixed values: found by a scan
        QHash<qint64, int> byNumber; // one numeric column: key -> first record number
        QHash<QString, int> byText;  // otherwise: the lookup key -> first record number
        int nullRecord = -1;         // one numeric column: the first null
    };
    mutable QHash<QString, TLocateIndex> m_locate;
    mutable QHash<int, TKeyColumn> m_keys; // by stored field
};
