#pragma once
#include "EditRow.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The one check every text passes before it is written, whoever gives it (a window,
// an import file): the database keeps text as Windows-1252, one byte a character, in
// columns of a fixed width, and the backup and export files are tab-delimited lines.
namespace TextCheck {

struct TChecked
{
    QString text;    // the value as it is to be stored (normalised to NFC)
    QString refusal; // why it cannot be stored, in the user's words; empty when it can
    bool Ok() const { return refusal.isEmpty(); }
};

// Normalises the value to NFC (a letter typed as a base letter and a combining accent
// becomes the one accented letter), then refuses a control character (in a one-line
// field any, in a longer text any but TAB, CR and LF), a character that Windows-1252
// does not have, and a value longer than width characters (no limit when width is 0).
// The refusal names the field by label.
TChecked Check(const QString &value, const QString &label, int width, bool oneLine = true);

// The character has a Windows-1252 form.
bool InWin1252(char32_t code);

// Capital letters the database can hold: each character that has a capital inside
// Windows-1252 takes it ("ÿ" becomes "Ÿ"); one whose capital lies outside it ("µ",
// whose capital is Greek) or is more than one letter ("ß") stays as it is.
QString UpperWin1252(const QString &text);

struct TRowRefusal
{
    QString field;   // the field refused, as the row spells it
    QString message; // the refusal, naming the field by its label
};

// Checks the text fields of a row (all of them, or those named), in field order, with
// their widths; a value normalisation changes is put back into the row. The first
// refusal is returned; nothing when every field may be stored. label gives a field's
// label for the message (the field's own name when it gives an empty text).
std::optional<TRowRefusal> CheckRow(TEditRow &row,
                                    const std::function<QString(const QString &)> &label,
                                    const QStringList &only = {});

// The same for values about to be written to a table whose columns are given: the
// refusal names the column and its width. Values are normalised in place.
std::optional<TRowRefusal> CheckColumns(QVariantMap &values,
                                        const QList<TEditRow::TFieldDef> &columns);

} // namespace TextCheck
