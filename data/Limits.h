#pragma once
#include "DataPart.h"
#include "Money.h"
#include "Result.h"

#include <QString>
#include <QtGlobal>
#include <functional>

// Contribution types of the LIMITS table that the limit checks use.
constexpr int LimitTypeIndividual = 1;
constexpr int LimitTypeCommittee = 2;          // political committees other than super PACs
constexpr int LimitTypeCertifiedCommittee = 3; // super PACs

// The three classes of limited contributors.
enum class TContributorClass { Individual, PAC, SuperPAC };

// Office class of a committee by its candidate's office: 0 local (1000-1999),
// 1 statewide (2000-2999), 2 legislative (3000-3999), 3 anything else.
int OfficeClassOfOffice(int candOfficeId);

// Colours of the scan's lines: red in the low byte, blue in the high byte.
namespace TLimitColor {
constexpr quint32 Black = 0x000000;
constexpr quint32 Red = 0x0000FF;
constexpr quint32 Blue = 0xFF0000;
} // namespace TLimitColor

// What the violation scan writes: kind 1 appends `text` as a result line in
// `color`, kind 2 sets the status text (empty clears it).
constexpr int LimitScanLine = 1;
constexpr int LimitScanStatus = 2;
using TLimitScanOutput = std::function<void(int kind, quint32 color, const QString &text)>;

class TCalendar;
class TFbRows;

// What a limit check found: the contributor's cycle total with the new amount, and
// the part of it above the limit (0 when within).
struct TLimitFigures
{
    Money total;
    Money excess;
};

// Contribution limits: the limit of a contributor class, the per-contributor
// checks made at entry, and the scan of a whole committee for violations.
class TLimits : public TDataPart
{
public:
    TLimits(const TDataContext &context, const TCalendar &calendar)
        : TDataPart(context), m_calendar(calendar)
    {}

    // Every row of LIMITS by cycle and contribution type: the list of campaign limits.
    static QString ListSql();
    // Office class (0 to 3) of the open committee, by its CANDOFFICEID.
    int GetOfficeClass() const;
    // The open committee takes part in public funding (CECDATE set).
    bool IsParticipatingCommittee() const;
    // The limit of a cycle and contribution type for an office class; 0 when the
    // LIMITS row or its column is missing.
    Money GetContributionLimit(int cycle, int contributionType, int officeClass,
                               bool participating) const;
    // The LIMITS table has rows for the cycle. A cycle without them (one after the
    // last the program was delivered with) has no known limits, not limits of $0.00.
    bool HasContributionLimits(int cycle) const;
    // What the entry check and the scan say of such a cycle.
    static QString NoLimitsText(int cycle);
    // A contributor's total over the election cycle of the current cycle, plus
    // newAmount, against the limit of its class: Done when within it (equal passes)
    // or when the cycle has no known limits, Refused (nothing shown) when above it.
    // Either way the figures carry that total and the excess (0 when within).
    // Nothing is written; database errors pass on as TDbError.
    TResultOf<TLimitFigures> CheckIndividualLimit(int nameId, Money newAmount) const;
    TResultOf<TLimitFigures> CheckPACLimit(int nameId, Money newAmount) const;
    TResultOf<TLimitFigures> CheckSuperPACLimit(int nameId, Money newAmount) const;
    // Super PAC ("SPAC", blanks around it ignored) or PAC by the name's USER4.
    TResultOf<TLimitFigures> CheckCommitteeLimit(int nameId, Money newAmount) const;
    TResultOf<TLimitFigures> CheckContributorLimit(TContributorClass cls, int nameId,
                                                   Money newAmount) const;
    // The over-limit refusal applies: candidate committees, unless switched off.
    bool OverLimitWarningApplies() const;
    // Checks every limited contributor of the open committee; true when at least
    // one violation was written. A cycle without known limits is said instead.
    bool ScanLimitViolations(const TLimitScanOutput &output) const;
    // The rows the scan reads, as one statement: every name of a limited class with a
    // transaction in the cycle, its class (0 individual, 1 PAC, 2 super PAC) and
    // its contributions received and refunded, ordered by name. The scan reads them
    // through it when the client library cannot be read directly (a change open on
    // the connection); otherwise as two statements it joins and orders itself.
    void ScanStatement(QString &sql, QVariantList &values) const;
    // The statement the scan runs beside the names when it reads them itself: every
    // NAMEID with a transaction in the cycle, with the contributions received and
    // refunded of the individual account, then of the committee one, unordered.
    void SumsStatement(QString &sql, QVariantList &values) const;

private:
    // One row of the scan: a contributor and its total over the cycle.
    struct TScanRow
    {
        QString name;
        Money total;
    };
    // The scan's rows of each class, in the order of ScanStatement().
    void readScanRows(TFbRows &direct, QList<TScanRow> *rows) const;

    const TCalendar &m_calendar;
};
