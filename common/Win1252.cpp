/*
 * Converts text between Unicode and Windows-1252 with iconv and makes values fit for one field of
 * a tab-delimited line. Encoding goes character by character, so that one without a Windows-1252
 * form costs only itself; decoding converts the whole run and steps over single bytes that iconv
 * refuses. decodeTextFile() picks the encoding from the first bytes and falls back to toUnicode()
 * when the bytes are not valid UTF-8. Each conversion opens its own iconv descriptor, so no state
 * passes from one call to the next.
 */
#include "Win1252.h"

#include <QList>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {
struct Iconv
{
    iconv_t cd;
    Iconv(const char *to, const char *from) : cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        // iconv_open() reports failure as -1, which must not be closed.
        if (cd != iconv_t(-1))
            iconv_close(cd);
    }
};
} // namespace

namespace Win1252 {

QByteArray fromUnicode(const QString &text, bool *ok)
{
    if (ok)
        *ok = true;
    // ASCII is the same bytes in Windows-1252: most texts need no converter
    const bool ascii =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return text.toLatin1();
    Iconv conv("WINDOWS-1252", "UTF-32LE");
    QByteArray out;
    if (conv.cd == iconv_t(-1)) {
        if (ok)
            *ok = false;
        return text.toLatin1();
    }
    out.reserve(text.size());
    const QList<uint> codes = text.toUcs4();
    for (uint code : codes) {
        // The lowest byte goes first, as UTF-32LE asks, whatever the machine's own order: U+20AC
        // becomes AC 20 00 00.
        char in[4] = {char(code & 0xff), char((code >> 8) & 0xff), char((code >> 16) & 0xff),
                      char((code >> 24) & 0xff)};
        char buf[8];
        char *inp = in;
        size_t inLeft = 4;
        char *outp = buf;
        size_t outLeft = sizeof buf;
        if (iconv(conv.cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1)) {
            iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
            out += '?';
            if (ok)
                *ok = false;
        } else {
            out.append(buf, int(sizeof buf - outLeft));
        }
    }
    return out;
}

QString toUnicode(const QByteArray &bytes)
{
    Iconv conv("UTF-8", "WINDOWS-1252");
    if (conv.cd == iconv_t(-1))
        return QString::fromLatin1(bytes);
    QByteArray out;
    // A Windows-1252 byte takes at most three bytes in UTF-8 (the euro sign does), so four for
    // each byte leaves room and the output cannot run full.
    out.resize(bytes.size() * 4 + 4);
    QByteArray in = bytes;
    char *inp = in.data();
    size_t inLeft = size_t(in.size());
    char *outp = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(conv.cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1)) {
            // iconv stops with inp at the refused byte and what came before it already written.
            // Byte 0x81 goes out as U+0081, the two bytes C2 81, and the loop goes on behind it.
            if (errno == EILSEQ || errno == EINVAL) {
                // the five undefined code points of Windows-1252: keep them as Latin-1
                const QByteArray keep = QString(QChar(uchar(*inp))).toUtf8();
                memcpy(outp, keep.constData(), size_t(keep.size()));
                outp += keep.size();
                outLeft -= size_t(keep.size());
                ++inp;
                --inLeft;
                continue;
            }
            break;
        }
    }
    out.resize(int(out.size() - int(outLeft)));
    return QString::fromUtf8(out);
}

QString oneLineField(QString text)
{
    // most fields hold none: the text is then handed back without a copy
    const auto lineBreaking = [](QChar c) {
        return c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    };
    if (std::none_of(text.cbegin(), text.cend(), lineBreaking))
        return text;
    for (QChar &c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return text;
}

bool appendAsciiOneLine(QByteArray &line, QByteArrayView bytes)
{
    if (!std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return false;
    const qsizetype at = line.size();
    line.append(bytes.data(), bytes.size());
    // Taken after the append, which may move the buffer. Only the new bytes are changed, so tabs
    // already in the line stay as separators.
    char *p = line.data() + at;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (p[i] == '\t' || p[i] == '\r' || p[i] == '\n')
            p[i] = ' ';
    return true;
}

QString decodeTextFile(const QByteArray &bytes)
{
    const auto decode = [](QStringDecoder::Encoding encoding, QByteArrayView body) {
        QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
        return QString(decoder.decode(body));
    };
    const QByteArrayView view(bytes);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decode(QStringDecoder::Utf8, view.sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return decode(QStringDecoder::Utf16LE, view.sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return decode(QStringDecoder::Utf16BE, view.sliced(2));
    // Plain ASCII passes as UTF-8 too. A lone E9 before a plain letter does not, and the bytes are
    // then read as Windows-1252, where it is an e with an acute accent.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(view);
    if (!utf8.hasError())
        return text;
    return toUnicode(bytes);
}

} // namespace Win1252
