#pragma once
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// One record being entered or changed in a window: its values by field name
// (case-insensitive), the values it started with, and whether it is a new row,
// a row being changed or a row at rest. Windows bind their edits to the fields;
// the repositories write the row.
class TEditRow : public QObject
{
    Q_OBJECT
public:
    enum class TState { Browse, Insert, Edit };

    struct TFieldDef
    {
        QString name;
        int size = 0; // text width; 0 for numbers and dates
        bool required = false;
    };

    explicit TEditRow(const QList<TFieldDef> &fields, QObject *parent = nullptr);

    // A row read from the table: at rest until a value changes.
    void Load(const QVariantMap &values);
    // A new row with these starting values.
    void Append(const QVariantMap &defaults);
    // Puts a row at rest into edit mode (nothing when already editing or inserting).
    void Edit();
    // Drops every change: a new row empties, a changed row takes its old values.
    void Cancel();
    // The row is written: its values become the old ones, the state is Browse.
    void Posted();

    TState State() const { return m_state; }
    bool Inserting() const { return m_state == TState::Insert; }
    bool Editing() const { return m_state == TState::Edit; }
    // A value differs from the one the row started with.
    bool Modified() const;
    QStringList ChangedFields() const;

    QVariant Value(const QString &field) const;
    QString Text(const QString &field) const { return Value(field).toString(); }
    bool IsNull(const QString &field) const;
    // Sets a value (empty text counts as null); a row at rest goes into edit mode.
    void SetValue(const QString &field, const QVariant &value);
    QVariantMap Values() const { return m_values; }

    const QList<TFieldDef> &Fields() const { return m_fields; }
    bool HasField(const QString &field) const { return !canonical(field).isEmpty(); }
    // The first required field that is empty, in field order; empty when none.
    QString FirstMissingRequired(const QStringList &except = {}) const;

signals:
    // A field changed its value (by a window or by code); an empty name after Load,
    // Append and Cancel, when every field may have changed.
    void fieldChanged(const QString &field);
    void stateChanged();

private:
    QString canonical(const QString &field) const;
    static bool same(const QVariant &a, const QVariant &b);

    QList<TFieldDef> m_fields;
    QVariantMap m_values; // by canonical (table) name
    QVariantMap m_original;
    TState m_state = TState::Browse;
};
