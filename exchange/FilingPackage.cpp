/*
 * Prepares the files of an electronic filing and interprets the text replies, holding no state
 * between calls. The description is composed as text, then encoded and written; the archive is
 * filled from paths on disk, which must stay there until PackFiles returns. A reply goes through
 * SplitReply first, and its lines are then searched by key, the acceptance check being one such
 * search.
 */
#include "FilingPackage.h"

#include "Win1252.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <zip.h>

namespace TlvFiling {

// The encoding decides the digest: é is hashed as the single byte E9, where UTF-8 would give C3 A9
// and another result.
QString MD5HexDigest(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(Win1252::fromUnicode(text), QCryptographicHash::Md5)
            .toHex()
            .toUpper());
}

// The extension brings its own dot: "12", 5 March 2024 14:07:09 and ".ZIP" give
// "12_20240305140709.ZIP".
QString PackageFileName(const QString &filerId, const QDateTime &at, const QString &extension)
{
    return filerId + QLatin1Char('_') + at.toString(QStringLiteral("yyyyMMddHHmmss")) + extension;
}

// Name occurs in both sections, so only the section tells the two apart. An invalid date leaves
// its value empty.
QString DescriptionText(const TDescription &d)
{
    const auto date = [](const QDate &day) { return day.toString(QStringLiteral("MM/dd/yyyy")); };
    const QStringList lines = {
        QStringLiteral("[Committee]"),
        QStringLiteral("Name=") + d.committeeName,
        QStringLiteral("FilerID=") + d.filerId,
        QStringLiteral("EmailAddress=") + d.email,
        QString(),
        QStringLiteral("[Report]"),
        QStringLiteral("CustomReport=") + (d.customReport ? QLatin1Char('1') : QLatin1Char('0')),
        QStringLiteral("Name=") + d.reportName,
        QStringLiteral("Cycle=") + QString::number(d.cycle),
        QStringLiteral("Period=") + QString::number(d.period),
        QStringLiteral("StartDate=") + date(d.startDate),
        QStringLiteral("EndDate=") + date(d.endDate),
    };
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

TResult WriteDescription(const QString &fileName, const TDescription &d)
{
    QFile file(fileName);
    const QByteArray bytes = Win1252::fromUnicode(DescriptionText(d));
    // Opened without the Text flag, so the CR LF pairs go out unchanged. The flush brings errors
    // of the buffered write to light before success is reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush())
        return TResult::failed(file.errorString());
    return TResult::done();
}

TResultOf<int> PackFiles(const QString &zipName, const QStringList &files, const QString &password)
{
    const auto fail = [](const QString &why) { return TResultOf<int>(TResult::failed(why), 0); };
    // libzip writes the archive only in zip_close, so the old file is removed now to keep a failed
    // run from leaving it in place.
    QFile::remove(zipName);
    int code = 0;
    zip_t *archive =
        zip_open(QFile::encodeName(zipName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        const QString why = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        return fail(why);
    }
    const QByteArray secret = Win1252::fromUnicode(password);
    int packed = 0;
    for (const QString &path : files) {
        zip_source_t *source = zip_source_file(archive, QFile::encodeName(path).constData(), 0, -1);
        if (!source) {
            // The error text belongs to the archive, so it is copied before zip_discard frees it.
            const QString why = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            return fail(why);
        }
        const QByteArray name = QFileInfo(path).fileName().toUtf8();
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_OVERWRITE);
        if (index < 0) {
            // Only a successful zip_file_add takes over the source; after a failure it must be
            // freed here.
            zip_source_free(source);
            const QString why = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            return fail(why);
        }
        if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6) < 0 ||
            zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE,
                                    secret.constData()) < 0) {
            const QString why = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            return fail(why);
        }
        ++packed;
    }
    // The files' contents are read and compressed here, so a read error may first show up now. A
    // failed close leaves the archive open, hence the discard.
    if (zip_close(archive) < 0) {
        const QString why = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return fail(why);
    }
    return TResultOf<int>::done(packed);
}

QStringList SplitReply(const QByteArray &body)
{
    QString text = QString::fromUtf8(body);
    // CR LF must go first, or each pair would become two line ends with an empty line between
    // them.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Nothing is trimmed: "url=a=b" yields "a=b" for url, while "url =x" does not match. A missing key
// and an empty value look the same to the caller.
QString ReplyValue(const QStringList &lines, const QString &key)
{
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (line.left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

// A reply without a status line counts as not accepted, since the empty value differs from "ok".
bool ReplyAccepted(const QStringList &lines)
{
    return ReplyValue(lines, QStringLiteral("status"))
               .compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0;
}

} // namespace TlvFiling
