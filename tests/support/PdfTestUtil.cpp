#include "PdfTestUtil.h"

#include <QProcess>
#include <QRegularExpression>

namespace {
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

int PdfPageCount(const QString &file)
{
    const QString pages = PdfInfo(file, QStringLiteral("Pages"));
    bool ok = false;
    const int n = pages.toInt(&ok);
    return ok ? n : -1;
}

QString PdfInfo(const QString &file, const QString &field)
{
    const QString out = run(QStringLiteral("pdfinfo"), {file});
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    return QString();
}

QString PdfText(const QString &file, int page)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << file << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args);
}

QString PdfRawText(const QString &file, int page)
{
    QStringList args{QStringLiteral("-raw")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << file << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args);
}

QList<TPdfWord> PdfWords(const QString &file, int page)
{
    const QString out =
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
             QStringLiteral("-l"), QString::number(page), file, QStringLiteral("-")});
    static const QRegularExpression re(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<TPdfWord> words;
    auto it = re.globalMatch(out);
    while (it.hasNext()) {
        const auto m = it.next();
        TPdfWord w;
        w.left = m.captured(1).toDouble() / 72.0;
        w.top = m.captured(2).toDouble() / 72.0;
        w.right = m.captured(3).toDouble() / 72.0;
        w.bottom = m.captured(4).toDouble() / 72.0;
        w.text = m.captured(5)
                     .replace(QLatin1String("&amp;"), QLatin1String("&"))
                     .replace(QLatin1String("&quot;"), QLatin1String("\""))
                     .replace(QLatin1String("&apos;"), QLatin1String("'"))
                     .replace(QLatin1String("&lt;"), QLatin1String("<"))
                     .replace(QLatin1String("&gt;"), QLatin1String(">"));
        words << w;
    }
    return words;
}

TPdfWord FindPdfWord(const QList<TPdfWord> &words, const QString &text, int occurrence)
{
    for (const TPdfWord &w : words)
        if (w.text == text && occurrence-- == 0)
            return w;
    TPdfWord none;
    none.left = -1;
    return none;
}
