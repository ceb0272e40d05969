#pragma once
#include <QMetaType>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

// Fixed-point currency: a 64-bit count of ten-thousandths of a dollar.
// The database keeps doubles; they are read with llround(x * 10000).
class Money
{
public:
    constexpr Money() = default;
    static constexpr Money fromRaw(int64_t raw) { return Money(raw); }
    static constexpr Money fromCents(int64_t cents) { return Money(cents * 100); }
    static constexpr Money fromDollars(int64_t dollars) { return Money(dollars * 10000); }
    static Money fromDouble(double value);

    constexpr int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / 10000.0; }
    constexpr bool isZero() const { return m_raw == 0; }
    constexpr bool isNegative() const { return m_raw < 0; }
    constexpr bool isPositive() const { return m_raw > 0; }

    // "$,0.00": $1,234.50 and -$1,234.50, rounded half away from zero.
    QString format() const;
    // Plain "1234.50" (no sign of currency, no grouping), for edit fields and files.
    QString toPlainString() const;
    // Accepts "1234.5", "$1,234.50", "-$3", "(12.00)"; nullopt when not a number.
    static std::optional<Money> parse(const QString &text);

    constexpr Money operator-() const { return Money(-m_raw); }
    constexpr Money operator+(Money o) const { return Money(m_raw + o.m_raw); }
    constexpr Money operator-(Money o) const { return Money(m_raw - o.m_raw); }
    constexpr Money &operator+=(Money o)
    {
        m_raw += o.m_raw;
        return *this;
    }
    constexpr Money &operator-=(Money o)
    {
        m_raw -= o.m_raw;
        return *this;
    }
    constexpr auto operator<=>(const Money &) const = default;

private:
    constexpr explicit Money(int64_t raw) : m_raw(raw) {}
    int64_t m_raw = 0;
};

Q_DECLARE_METATYPE(Money)
