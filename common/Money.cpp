/*
 * Converts amounts between doubles, text and whole ten-thousandths of a dollar. Input that is not
 * an amount gives nullopt, except in fromDouble, which throws. Both text forms round to cents on
 * the unsigned size and put the sign back last, so positive and negative amounts round alike.
 */
#include "Money.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdlib>

bool Money::isAmount(double value)
{
    // 10^18 ten-thousandths is the first amount beyond the range
    return std::isfinite(value) && std::fabs(std::round(value * 10000.0)) < 1e18;
}

std::optional<Money> Money::fromDoubleChecked(double value)
{
    if (!isAmount(value))
        return std::nullopt;
    // The range check comes first because llround has no defined result for NaN or a value beyond
    // 64 bits. 1234.5 becomes 12345000.
    return Money(static_cast<int64_t>(std::llround(value * 10000.0)));
}

Money Money::fromDouble(double value)
{
    const std::optional<Money> m = fromDoubleChecked(value);
    if (!m)
        throw TMoneyOverflow("An amount in the books is not a valid number.");
    return *m;
}

QString GroupThousands(const QString &digits)
{
    QString out;
    const int n = int(digits.size());
    out.reserve(n + n / 3);
    for (int i = 0; i < n; ++i) {
        // n - i digits are still to come: for "1234567" commas go in at i = 1 (six left) and i = 4
        // (three left). A sign would be counted as a digit, so callers pass digits only.
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

// The size of a raw value, without the sign (the most negative one has no
// positive counterpart in 64 bits).
static uint64_t magnitude(int64_t raw)
{
    // Unsigned subtraction wraps by definition, so the most negative value gives 2^63 without
    // signed overflow.
    return raw < 0 ? 0 - uint64_t(raw) : uint64_t(raw);
}

QString Money::format() const
{
    const bool negative = m_raw < 0;
    const uint64_t cents = (magnitude(m_raw) + 50) / 100; // half away from zero
    const QString text = QStringLiteral("$") + GroupThousands(QString::number(cents / 100)) +
                         QLatin1Char('.') +
                         QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    // Raw -50 rounds to one cent and gives "-$0.01"; raw -49 rounds to zero and loses its sign.
    return negative && cents != 0 ? QLatin1Char('-') + text : text;
}

QString Money::toPlainString() const
{
    const bool negative = m_raw < 0;
    const uint64_t cents = (magnitude(m_raw) + 50) / 100;
    QString text = QString::number(cents / 100) + QLatin1Char('.') +
                   QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    return negative && cents != 0 ? QLatin1Char('-') + text : text;
}

std::optional<Money> Money::parse(const QString &input)
{
    QString text = input.trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')'))) {
        negative = true;
        text = text.mid(1, text.size() - 2).trimmed();
    }
    if (text.startsWith(QLatin1Char('-'))) {
        // Each mark flips the sign, so "(-5)" is positive 5. The second test, after the dollar
        // sign, admits "$-3" as well as "-$3".
        negative = !negative;
        text = text.mid(1).trimmed();
    }
    if (text.startsWith(QLatin1Char('$')))
        text = text.mid(1).trimmed();
    if (text.startsWith(QLatin1Char('-'))) {
        negative = !negative;
        text = text.mid(1).trimmed();
    }
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,3}(?:,\\d{3})+|\\d*)(?:\\.(\\d{0,4}))?$"));
    const auto m = re.match(text);
    // The pattern lets both parts be missing, so empty text and a lone point are refused here;
    // "5." and ".5" pass.
    if (!m.hasMatch() || text.isEmpty() || text == QLatin1String("."))
        return std::nullopt;
    QString whole = m.captured(1);
    whole.remove(QLatin1Char(','));
    // Fourteen digits, leading zeros included, keep the result within MaxRaw and the
    // multiplication below within 64 bits.
    if (whole.size() > 14)
        return std::nullopt;
    QString frac = m.captured(2);
    // Padding makes the fraction ten-thousandths: "5" becomes "5000". A fifth decimal has already
    // failed the pattern, so nothing is rounded.
    while (frac.size() < 4)
        frac += QLatin1Char('0');
    const int64_t raw = (whole.isEmpty() ? 0 : whole.toLongLong()) * 10000 + frac.toLongLong();
    return Money::fromRaw(negative ? -raw : raw);
}
