#pragma once
#include <QMetaType>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>

// Fixed-point currency: a 64-bit count of ten-thousandths of a dollar.
// The database keeps doubles; they are read with llround(x * 10000).
//
// An amount lies in the money range: less than 10^14 dollars either way (14 digits
// before the point, as an amount field takes them). Arithmetic never wraps: a
// result that leaves the 64-bit range throws TMoneyOverflow.
class TMoneyOverflow : public std::overflow_error
{
public:
    explicit TMoneyOverflow(const char *what = "The amount is too large to be computed.")
        : std::overflow_error(what)
    {}
};

class Money
{
public:
    // The largest amount in ten-thousandths: 99,999,999,999,999.9999.
    static constexpr int64_t MaxRaw = 999'999'999'999'999'999;

    constexpr Money() = default;
    static constexpr Money fromRaw(int64_t raw) { return Money(raw); }
    static constexpr Money fromCents(int64_t cents) { return Money(checkedMul(cents, 100)); }
    static constexpr Money fromDollars(int64_t dollars)
    {
        return Money(checkedMul(dollars, 10000));
    }
    // A number read from the database; throws TMoneyOverflow when it is not an
    // amount (not finite, or beyond the money range).
    static Money fromDouble(double value);
    // The same for a number read from a file or typed: nothing when it is not an amount.
    static std::optional<Money> fromDoubleChecked(double value);
    // The number is finite and within the money range.
    static bool isAmount(double value);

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

    constexpr Money operator-() const { return Money(checkedSub(0, m_raw)); }
    constexpr Money operator+(Money o) const { return Money(checkedAdd(m_raw, o.m_raw)); }
    constexpr Money operator-(Money o) const { return Money(checkedSub(m_raw, o.m_raw)); }
    constexpr Money &operator+=(Money o)
    {
        m_raw = checkedAdd(m_raw, o.m_raw);
        return *this;
    }
    constexpr Money &operator-=(Money o)
    {
        m_raw = checkedSub(m_raw, o.m_raw);
        return *this;
    }
    constexpr auto operator<=>(const Money &) const = default;

private:
    constexpr explicit Money(int64_t raw) : m_raw(raw) {}

    static constexpr int64_t checkedAdd(int64_t a, int64_t b)
    {
        int64_t r = 0;
        if (__builtin_add_overflow(a, b, &r))
            throw TMoneyOverflow();
        return r;
    }
    static constexpr int64_t checkedSub(int64_t a, int64_t b)
    {
        int64_t r = 0;
        if (__builtin_sub_overflow(a, b, &r))
            throw TMoneyOverflow();
        return r;
    }
    static constexpr int64_t checkedMul(int64_t a, int64_t b)
    {
        int64_t r = 0;
        if (__builtin_mul_overflow(a, b, &r))
            throw TMoneyOverflow();
        return r;
    }

    int64_t m_raw = 0;
};

Q_DECLARE_METATYPE(Money)

// Digits with a comma before each group of three from the right: "1234567" gives
// "1,234,567" (the "$,0.00" of amounts and the "," of number formats).
QString GroupThousands(const QString &digits);
