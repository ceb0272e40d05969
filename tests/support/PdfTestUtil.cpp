#include "PdfTestUtil.h"

#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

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

QStringList PdfOverlappingWords(const QString &file, int page)
{
    // half a point: boxes that only touch, or share an edge, do not count
    constexpr double Hair = 0.5 / 72.0;
    const auto box = [](const TPdfWord &w) {
        return QStringLiteral("'%1' [%2, %3 - %4, %5]")
            .arg(w.text)
            .arg(w.left, 0, 'f', 3)
            .arg(w.top, 0, 'f', 3)
            .arg(w.right, 0, 'f', 3)
            .arg(w.bottom, 0, 'f', 3);
    };
    QStringList found;
    const int first = page > 0 ? page : 1;
    const int last = page > 0 ? page : PdfPageCount(file);
    for (int p = first; p <= last; ++p) {
        const QList<TPdfWord> words = PdfWords(file, p);
        for (qsizetype i = 0; i < words.size(); ++i)
            for (qsizetype j = i + 1; j < words.size(); ++j) {
                const TPdfWord &a = words.at(i), &b = words.at(j);
                const double across = std::min(a.right, b.right) - std::max(a.left, b.left);
                const double down = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
                if (across > Hair && down > Hair)
                    found << QStringLiteral("page %1: %2 over %3").arg(p).arg(box(a), box(b));
            }
    }
    return found;
}
