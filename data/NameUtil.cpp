/*
 * Turns dates, names, name types and addresses into the text used in SQL, on screen and in
 * exports, and checks e-mail addresses. The functions keep no state between calls beyond constant
 * tables and one compiled pattern. ProperCaseName walks a name character by character, while
 * SplitName cuts it at its commas and first blank. The name type functions share one range check
 * before they index their tables by id, so those tables must stay in the same order.
 * FormatCityStateZip uses FormatZip, and its result suits the last argument of JoinAddress.
 */
#include "NameUtil.h"

#include "DateUtil.h"
#include "TypeCodes.h"

#include <QLocale>
#include <QRegularExpression>

QString QuotedDate(const QDate &date)
{
    return QLatin1Char('\'') + TlvDate::formatDate(date) + QLatin1Char('\'');
}

QString QuotedDate(const QDateTime &dateTime)
{
    return QuotedDate(dateTime.date());
}

QString QuotedDateTime(const QDateTime &dateTime)
{
    return QLatin1Char('\'') + TlvDate::formatDateTime(dateTime) + QLatin1Char('\'');
}

namespace {
// Only a to z change ("a" is 97, less 32 gives 65, "A"); other characters come back as they are,
// which is enough for comparing with the plain capitals used here.
QChar asciiUpper(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - 32)) : c;
}

// The piece of `length` characters at `pos` (shorter at the end of the text), in
// capitals, is `capitals`: compared in place, a name has many words.
bool pieceIs(const QString &text, qsizetype pos, qsizetype length, QLatin1StringView capitals)
{
    // Near the end of the text the piece shrinks. Asking for 3 characters can therefore match "II"
    // only when exactly two are left, which ProperCaseName relies on.
    const qsizetype n = std::min(length, text.size() - pos);
    if (n != capitals.size())
        return false;
    for (qsizetype k = 0; k < n; ++k)
        if (asciiUpper(text.at(pos + k)) != QLatin1Char(capitals.at(k)))
            return false;
    return true;
}
} // namespace

// startOfWord carries the state: a letter clears it, any other character sets it. In "O'BRIEN" the
// apostrophe sets it again, so the B stays a capital and the result is "O'Brien".
QString ProperCaseName(const QString &name)
{
    const qsizetype length = name.size();
    QString out;
    out.reserve(length);
    bool startOfWord = true;
    qsizetype i = 0;
    while (i < length) {
        if (startOfWord) {
            if (length > 1 && pieceIs(name, i, 2, QLatin1StringView("MC"))) {
                out += QLatin1String("Mc");
                // startOfWord stays true, so the next letter is a capital too: "MCDONALD" gives
                // "McDonald". The same holds after "Mac".
                i += 2;
                continue;
            }
            if (length > 2) {
                if (pieceIs(name, i, 3, QLatin1StringView("MAC"))) {
                    out += QLatin1String("Mac");
                    i += 3;
                    continue;
                }
                if (pieceIs(name, i, 3, QLatin1StringView("VAN"))) {
                    out += QLatin1String("Van");
                    i += 3;
                    // Unlike "Mc" and "Mac", the word goes on in small letters: "VANCE" gives
                    // "Vance". In "VAN DYKE" the blank sets the flag again, giving "Van Dyke".
                    startOfWord = false;
                    continue;
                }
                if (pieceIs(name, i, 3, QLatin1StringView("III"))) {
                    out += QLatin1String("III");
                    i += 3;
                    continue;
                }
                // "II" and "IV" only as the last two characters of the text.
                for (const char *last : {"II", "IV"})
                    if (pieceIs(name, i, 3, QLatin1StringView(last))) {
                        out += QLatin1String(last);
                        i += 2;
                        break;
                    }
                // After a closing "II" or "IV", i equals length, and name.at(i) below would read
                // past the end.
                if (i >= length)
                    continue;
            }
        }
        const QChar c = name.at(i);
        // Every letter is a letter, accented ones included: "PEÑA" gives "Peña".
        if (c.isLetter()) {
            out += startOfWord ? c.toUpper() : c.toLower();
            startOfWord = false;
        } else {
            out += c;
            startOfWord = true;
        }
        ++i;
    }
    return out;
}

// "Smith, John Allen, Jr" gives last "Smith", then first "John Allen" and suffix "Jr", and finally
// first "John" and middle "Allen". The outputs are cleared before name is read, so name must not
// be the same object as one of them.
void SplitName(const QString &name, QString &first, QString &middle, QString &last, QString &suffix)
{
    first.clear();
    middle.clear();
    last.clear();
    suffix.clear();
    const QString trimmed = name.trimmed();
    const qsizetype comma = trimmed.indexOf(QLatin1Char(','));
    if (comma < 0) {
        // Without a comma nothing is guessed: "John Smith" goes whole into last, and the other
        // parts stay empty.
        last = trimmed;
    } else {
        last = trimmed.left(comma).trimmed();
        const QString rest = trimmed.mid(comma + 1).trimmed();
        const qsizetype second = rest.indexOf(QLatin1Char(','));
        if (second >= 0) {
            first = rest.left(second).trimmed();
            // Later commas are not cut: "Smith, John, Jr, MD" has the suffix "Jr, MD".
            suffix = rest.mid(second + 1).trimmed();
        } else {
            first = rest;
        }
    }
    const qsizetype blank = first.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        // Middle must be taken before first is shortened. Everything after the first blank belongs
        // to it, so "John A B" gives "A B".
        middle = first.mid(blank + 1).trimmed();
        first = first.left(blank).trimmed();
    }
}

TNameParts SplitName(const QString &name)
{
    TNameParts parts;
    SplitName(name, parts.first, parts.middle, parts.last, parts.suffix);
    return parts;
}

bool IsValidEmail(const QString &text)
{
    // \z rather than $: "$" would also match before a final line break.
    static const QRegularExpression pattern(
        QStringLiteral("^[a-zA-Z][\\w\\.-]*[a-zA-Z0-9]@[a-zA-Z0-9][\\w\\.-]*[a-zA-Z0-9]\\.[a-zA-Z]"
                       "[a-zA-Z\\.]*[a-zA-Z]\\z"));
    return pattern.match(text).hasMatch();
}

const char *const NameTypeCodes[LastNameTypeID + 1] = {"",  "I", "P",  "B", "V",
                                                       "C", "O", "QC", "QS"};
const char *const NameTypeNames[LastNameTypeID + 1] = {"",
                                                       "Individual",
                                                       "Political Committee",
                                                       "Bank",
                                                       "Vendor",
                                                       "Candidate",
                                                       "Other",
                                                       "CEC Qualifying Contributor",
                                                       "CEC Qualifying Solicitor"};

namespace {
// The tables have entries for 0 to 8, so this check must come before each read by id. It also
// keeps out the empty slot 0.
bool validNameType(int id)
{
    return id >= FirstNameTypeID && id <= LastNameTypeID;
}
} // namespace

QString NameTypeCode(int nameTypeId)
{
    return validNameType(nameTypeId) ? QString::fromLatin1(NameTypeCodes[nameTypeId])
                                     : QStringLiteral("U");
}

QString NameTypeName(int nameTypeId)
{
    return validNameType(nameTypeId) ? QString::fromLatin1(NameTypeNames[nameTypeId]) : QString();
}

QString DefaultContributorClass(int nameTypeId)
{
    if (nameTypeId == TNameType::Individual)
        return QStringLiteral("IND");
    if (nameTypeId == TNameType::Committee)
        return QStringLiteral("PAC");
    return QString();
}

// The search starts at 1, so an empty text does not find slot 0. "QC" gives 7, while the "U" of
// NameTypeCode gives -1.
int NameTypeCodeToID(const QString &code)
{
    for (int id = FirstNameTypeID; id <= LastNameTypeID; ++id)
        if (code == QLatin1String(NameTypeCodes[id]))
            return id;
    return -1;
}

// These differ from NameTypeNames: type 2 is "Committee Contributor" here and "Political
// Committee" there. OfferAddName puts the caption into its question.
QString NameTypeCaption(int nameTypeId)
{
    static const char *const captions[LastNameTypeID + 1] = {
        "",      "Individual Contributor", "Committee Contributor", "Bank", "Vendor", "Candidate",
        "Other", "Qualifying Contributor", "Qualifying Solicitor"};
    if (nameTypeId == -1)
        return QStringLiteral("Name");
    return validNameType(nameTypeId) ? QString::fromLatin1(captions[nameTypeId]) : QString();
}

// "123456789" leaves "6789" after the first five, and "12345-6789" leaves "-6789", which loses its
// dash. A shorter text such as "123" comes back unchanged; digits are not checked.
QString FormatZip(const QString &zip)
{
    QString extension = zip.mid(5);
    if (extension.startsWith(QLatin1Char('-')))
        extension.remove(0, 1);
    // Done after the dash is removed, so that the dash does not use up one of the four places.
    extension.truncate(4);
    return extension.isEmpty() ? zip.left(5) : zip.left(5) + QLatin1Char('-') + extension;
}

// Gives "Salem, OR  97301". The separators are written even when a part is empty.
QString FormatCityStateZip(const QString &city, const QString &state, const QString &zip)
{
    return city + QLatin1String(", ") + state + QLatin1String("  ") + FormatZip(zip);
}

QString JoinAddress(const QString &line1, const QString &line2, const QString &cityLine)
{
    QString address = line1;
    if (!line2.isEmpty())
        address += QLatin1String(", ") + line2;
    return address + QLatin1String(", ") + cityLine;
}
