#pragma once
#include "Result.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The package of an electronic filing, without a window: the file names, the
// description file, the password-protected archive, and the reading of the
// server's name=value replies.
namespace TlvFiling {

// MD5 of the text's Windows-1252 bytes as 32 upper-case hexadecimal characters.
QString MD5HexDigest(const QString &text);

// filer id + "_" + yyyyMMddHHmmss + extension (".PDF", ".INI", ".ZIP").
QString PackageFileName(const QString &filerId, const QDateTime &at, const QString &extension);

struct TDescription
{
    QString committeeName;
    QString filerId;
    QString email;
    bool customReport = false;
    QString reportName;
    int cycle = 0;
    int period = 0;
    QDate startDate;
    QDate endDate;
};
// The description file's text, key by key in order (CR LF line ends).
QString DescriptionText(const TDescription &d);
// Writes it as Windows-1252; Failed with the reason when it cannot (nothing shown).
TResult WriteDescription(const QString &fileName, const TDescription &d);

// Packs the files (bare names, in order) into a new archive, replacing an old one:
// deflate level 6, each entry encrypted with the traditional ZIP password
// encryption. Done carries the number of files packed; Failed carries the reason
// (nothing shown).
TResultOf<int> PackFiles(const QString &zipName, const QStringList &files, const QString &password);

// A reply split into its lines (CR LF, LF or CR).
QStringList SplitReply(const QByteArray &body);
// The value of the first line named key (any case): what follows its first "=";
// empty when there is none.
QString ReplyValue(const QStringList &lines, const QString &key);
// The reply's status is "ok" in any case.
bool ReplyAccepted(const QStringList &lines);

} // namespace TlvFiling
