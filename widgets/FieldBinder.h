#pragma once
#include "EditRow.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

// How a masked edit's text is stored: zip codes and phone numbers are typed into
// a mask holding their dash and parentheses; some tables keep them, others keep
// the digits only. The digits typed fill the mask from left to right.
enum class TMaskKind {
    None,
    ZipDigits,     // "12345-6789" shown, "123456789" stored
    ZipWithDash,   // "12345-6789" shown and stored; five digits alone stay "12345"
    PhoneDigits,   // "(502)555-1234" shown, "5025551234" stored
    PhoneLiterals, // "(502)555-1234" shown and stored; seven digits "555-1234"
    FilerID,       // "123-4567" shown and stored
};

namespace TEditMask {
// The edit's input mask: five digits and an optional four; an optional area code
// and seven digits; three digits, a dash and four.
QString InputMask(TMaskKind kind);
QString ToStored(TMaskKind kind, const QString &text);
QString ToDisplay(TMaskKind kind, const QString &stored);
// Some digits typed, but not the whole of the mask's required part (or a zip
// extension of fewer than four digits); an empty text is not partial.
bool IsPartial(TMaskKind kind, const QString &text);
// What a partial text is told: "Zip must be ..." with the field's caption.
QString PartialText(TMaskKind kind, const QString &caption);
} // namespace TEditMask

// Binds a window's edits, boxes and check boxes to the fields of one TEditRow:
// what the user types reaches the field at once (a row at rest goes into edit
// mode), and a field changed by code is shown in its widget.
class TFieldBinder : public QObject
{
    Q_OBJECT
public:
    explicit TFieldBinder(TEditRow *row, QObject *parent = nullptr);

    // upper: typed letters become capitals. The edit's maximum length is the
    // field's width unless maxLength is given.
    void BindEdit(QLineEdit *edit, const QString &field, bool upper = false,
                  TMaskKind mask = TMaskKind::None, int maxLength = -1);
    // A list box whose items carry the stored value as their data; an editable
    // box stores its text (as a number when numeric is set).
    void BindCombo(QComboBox *box, const QString &field, bool numeric = false);
    // Ticking stores checkedValue, clearing uncheckedValue; any value of
    // checkedShown shows as ticked.
    void BindCheck(QCheckBox *box, const QString &field, const QString &checkedValue,
                   const QString &uncheckedValue, const QStringList &checkedShown);

    // A group of radio buttons, each standing for one stored value.
    void BindRadios(const QList<QAbstractButton *> &buttons, const QStringList &values,
                    const QString &field);

    QWidget *WidgetFor(const QString &field) const;
    // The first enabled zip or phone edit holding a partly typed number, with the
    // message that names it (by its label); nullptr when every one is whole or empty.
    QWidget *FirstPartialMask(QString *message) const;
    // Shows every field's value again.
    void LoadAll();

private:
    struct TBinding
    {
        QPointer<QWidget> widget;
        QString field;
        enum { Edit, Combo, EditableCombo, Check, Radio } kind = Edit;
        bool upper = false;
        bool numeric = false;
        TMaskKind mask = TMaskKind::None;
        QString checkedValue, uncheckedValue;
        QStringList checkedShown;
        QList<QPointer<QAbstractButton>> buttons;
        QStringList values;
    };
    void load(const TBinding &b);
    void store(const TBinding &b);
    void onFieldChanged(const QString &field);

    TEditRow *m_row;
    QList<TBinding> m_bindings;
    int m_loading = 0;
    QString m_storing; // the field whose widget is handing its value over
};
