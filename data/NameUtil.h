#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

// Name, date and address helpers that need no data module.

// A date as the books write it in SQL text: 'MM/dd/yyyy' with the quotes; the time
// of day is dropped.
QString QuotedDate(const QDate &date);
QString QuotedDate(const QDateTime &dateTime);
// 'MM/dd/yyyy HH:mm:ss' with the quotes (24-hour time).
QString QuotedDateTime(const QDateTime &dateTime);

// Capitalises a name word by word: "MCDONALD" -> "McDonald", "O'BRIEN" -> "O'Brien",
// "SMITH III" -> "Smith III".
QString ProperCaseName(const QString &name);

// The parts of a name written "LAST, FIRST MIDDLE, SUFFIX".
struct TNameParts
{
    QString first;
    QString middle;
    QString last;
    QString suffix;
};
void SplitName(const QString &name, QString &first, QString &middle, QString &last,
               QString &suffix);
TNameParts SplitName(const QString &name);

// True when the whole text is a plausible e-mail address (checked before filing).
// A trailing line break does not pass.
bool IsValidEmail(const QString &text);

// ---- name types ----------------------------------------------------------------------
constexpr int FirstNameTypeID = 1;
constexpr int LastNameTypeID = 8;
// Codes and long names of the name types, indexed by NAMETYPEID (slot 0 unused).
extern const char *const NameTypeCodes[LastNameTypeID + 1];
extern const char *const NameTypeNames[LastNameTypeID + 1];
// The code of a name type ("I" ... "QS"); "U" outside 1..8.
QString NameTypeCode(int nameTypeId);
// The long name of a name type ("Individual" ...); empty outside 1..8.
QString NameTypeName(int nameTypeId);
// The id whose code equals the text exactly (case-sensitive); -1 when none.
int NameTypeCodeToID(const QString &code);
// The contributor class (USER4) a name of the type has unless it is given one:
// "IND" (unrelated individual) for an individual, "PAC" for a political
// committee, empty for every other type. The limit checks count only names
// with a class, so no individual or committee may be left without one.
QString DefaultContributorClass(int nameTypeId);
// Captions of the name types: "Individual Contributor" ...; "Name" for -1; empty
// for any other id.
QString NameTypeCaption(int nameTypeId);

// ---- committee addresses ----------------------------------------------------------------
// A ZIP as printed: the first five digits, then "-" and the next four when there
// are more; a ZIP stored with its dash reads the same ("12345-6789" and
// "123456789" give "12345-6789", "12345-" gives "12345").
QString FormatZip(const QString &zip);
// City + ", " + state + two blanks + FormatZip(zip).
QString FormatCityStateZip(const QString &city, const QString &state, const QString &zip);
// Line one, then ", " + line two when it is not empty, then ", " + the city line.
QString JoinAddress(const QString &line1, const QString &line2, const QString &cityLine);
