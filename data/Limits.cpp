// Contribution limits: the limit of a contributor class, the per-contributor
// checks made at entry, and the scan of a whole committee for violations.
#include "DataModule.h"
#include "DateUtil.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "FbRows.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <unordered_map>

namespace {

struct TClassRule
{
    // The contributor's name row, as an SQL condition on the alias N.
    const char *condition;
    // The contribution account of the class (210 individuals, 220 committees).
    int account;
    int limitType;
};

// A blank-padded "SPAC" still marks a super PAC: the check at entry reads the
// name's USER4 trimmed as well, so the two always agree. Letter case counts.
TClassRule ruleOf(TContributorClass cls)
{
    switch (cls) {
    case TContributorClass::Individual:
        return {"(N.NameTypeID = 1 and N.USER4 <> 'FAM')", 210, LimitTypeIndividual};
    case TContributorClass::PAC:
        return {"(N.NameTypeID = 2 and trim(N.USER4) <> 'SPAC')", 220, LimitTypeCommittee};
    case TContributorClass::SuperPAC:
        break;
    }
    return {"(N.NameTypeID = 2 and trim(N.USER4) = 'SPAC')", 220, LimitTypeCertifiedCommittee};
}

// Contributions received (account -> bank, in-kind -> bank) and refunded (the reverse).
QString receivedCondition(int account)
{
    return QStringLiteral("(T.CreditAccountID = 100 and (T.DebitAccountID = %1 or "
                          "T.DebitAccountID = 500))")
        .arg(account);
}

QString refundedCondition(int account)
{
    return QStringLiteral("((T.CreditAccountID = %1 or T.CreditAccountID = 500) and "
                          "T.DebitAccountID = 100)")
        .arg(account);
}

// The two sums of a class, received first: "sum(case ...), sum(case ...)".
QString receivedAndRefundedSums(int account)
{
    return QStringLiteral("sum(case when %1 then T.Amount else 0 end),\n"
                          "sum(case when %2 then T.Amount else 0 end)")
        .arg(receivedCondition(account), refundedCondition(account));
}

Money moneyOf(const QVariant &sum)
{
    return sum.isNull() ? Money() : Money::fromDouble(sum.toDouble());
}

// "$0.00": a dollar sign, no thousands separators, two decimals.
QString formatPlainDollars(Money amount)
{
    const QString plain = amount.toPlainString();
    return plain.startsWith(QLatin1Char('-')) ? QStringLiteral("-$") + plain.mid(1)
                                              : QStringLiteral("$") + plain;
}

// The engine's order of two WIN1252 texts, "ORDER BY N.Name" without a collation of
// its own: their bytes without the trailing blanks, a text before its longer ones.
int compareNameBytes(const QByteArray &a, const QByteArray &b)
{
    qsizetype na = a.size(), nb = b.size();
    while (na > 0 && a.at(na - 1) == ' ')
        --na;
    while (nb > 0 && b.at(nb - 1) == ' ')
        --nb;
    const int c = std::memcmp(a.constData(), b.constData(), size_t(std::min(na, nb)));
    if (c != 0)
        return c;
    return na < nb ? -1 : na > nb ? 1 : 0;
}

// The class of the name row N (0 individual, 1 PAC, 2 super PAC), null for any other.
QString classOfCase()
{
    static const TContributorClass classes[] = {
        TContributorClass::Individual, TContributorClass::PAC, TContributorClass::SuperPAC};
    QString classOf = QStringLiteral("case");
    for (int c = 0; c < int(std::size(classes)); ++c)
        classOf += QStringLiteral(" when %1 then %2")
                       .arg(QString::fromLatin1(ruleOf(classes[c]).condition))
                       .arg(c);
    classOf += QStringLiteral(" end");
    return classOf;
}

bool withinLimit(Money limit, Money total, Money &excess)
{
    if (limit >= total) {
        excess = Money();
        return true;
    }
    excess = total - limit;
    return false;
}

} // namespace

int OfficeClassOfOffice(int candOfficeId)
{
    if (candOfficeId >= 1000 && candOfficeId <= 1999)
        return 0;
    if (candOfficeId >= 2000 && candOfficeId <= 2999)
        return 1;
    if (candOfficeId >= 3000 && candOfficeId <= 3999)
        return 2;
    return 3;
}

QString TLimits::ListSql()
{
    return QStringLiteral("select *\nfrom Limits\norder by Cycle, ContributionType");
}

int TLimits::GetOfficeClass() const
{
    return OfficeClassOfOffice(org()->FieldByName(QStringLiteral("CANDOFFICEID")).toInt());
}

bool TLimits::IsParticipatingCommittee() const
{
    return !org()->FieldByName(QStringLiteral("CECDATE")).isNull();
}

namespace {
// Of LOCALLIMIT, STATEWIDELIMIT, LEGLIMIT, CCECLEGLIMIT, CCECSTATEWIDELIMIT (in that
// order), the one of the office class and of a participating committee.
int limitColumn(int officeClass, bool participating)
{
    if (officeClass == 1)
        return participating ? 4 : 1;
    if (officeClass == 2)
        return participating ? 3 : 2;
    return 0;
}

// A limit as stored (whole dollars); none when empty.
Money limitMoney(const QVariant &value)
{
    return value.isNull() ? Money() : Money::fromDollars(std::llround(value.toDouble()));
}
} // namespace

Money TLimits::GetContributionLimit(int cycle, int contributionType, int officeClass,
                                    bool participating) const
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    DbPrepare(q, QStringLiteral("select LOCALLIMIT, STATEWIDELIMIT, LEGLIMIT, CCECLEGLIMIT, "
                                "CCECSTATEWIDELIMIT\nfrom Limits\nwhere Cycle = ?\n"
                                "and ContributionType = ?"));
    q.bindValue(0, cycle);
    q.bindValue(1, contributionType);
    DbExec(q);
    QVariant value;
    if (q.next())
        value = q.value(limitColumn(officeClass, participating));
    q.finish();
    return limitMoney(value);
}

bool TLimits::HasContributionLimits(int cycle) const
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    DbPrepare(q, QStringLiteral("select 1 from RDB$DATABASE\n"
                                "where exists (select 1 from Limits where Cycle = ?)"));
    q.bindValue(0, cycle);
    DbExec(q);
    const bool found = q.next();
    q.finish();
    return found;
}

QString TLimits::NoLimitsText(int cycle)
{
    // no cycle at all (today past the calendar's last period) is the current one
    return QStringLiteral("No contribution limits are known for the %1 election cycle: "
                          "contributions are not checked against a limit.")
        .arg(cycle > 0 ? QString::number(cycle) : QStringLiteral("current"));
}

TResultOf<TLimitFigures> TLimits::CheckContributorLimit(TContributorClass cls, int nameId,
                                                        Money newAmount) const
{
    Money total;
    // One read transaction for the calendar, the sum and the limit.
    TDbTransaction transaction(m_db);
    const TClassRule rule = ruleOf(cls);
    const bool participating = IsParticipatingCommittee();
    const int officeClass = GetOfficeClass();
    const int cycle = m_opt->CurrentCycle;
    QDateTime begin, endExclusive;
    m_calendar.GetElectionCycleRange(cycle, begin, endExclusive);

    // The contributor's own rows in the window (by the index on the name): a row that
    // is neither received nor refunded adds nothing to either sum, so no condition of
    // its own picks them, which halves what the engine has to compile.
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    DbPrepare(q,
              QStringLiteral("select %1\n"
                             "from Transact T left join Namelist N\n"
                             "on T.Filerid=N.Filerid and T.Nameid=N.Nameid\n"
                             "where T.FilerID = ? and T.NameID = ?\n"
                             "and %2\n"
                             "and (T.TransDate >= ?\n"
                             "and T.Transdate < ?)")
                  .arg(receivedAndRefundedSums(rule.account), QString::fromLatin1(rule.condition)));
    q.bindValue(0, m_opt->GetLastOrg());
    q.bindValue(1, nameId);
    q.bindValue(2, begin);
    q.bindValue(3, endExclusive);
    DbExec(q);
    if (q.next())
        total = moneyOf(q.value(0)) - moneyOf(q.value(1));
    q.finish();

    // Whether the cycle has limits at all, and the limit row of the class: one statement.
    DbPrepare(q, QStringLiteral("select case when exists (select 1 from Limits where Cycle = ?) "
                                "then 1 else 0 end,\n"
                                "L.LOCALLIMIT, L.STATEWIDELIMIT, L.LEGLIMIT, L.CCECLEGLIMIT, "
                                "L.CCECSTATEWIDELIMIT\n"
                                "from RDB$DATABASE left join Limits L\n"
                                "on L.Cycle = ? and L.ContributionType = ?"));
    q.bindValue(0, cycle);
    q.bindValue(1, cycle);
    q.bindValue(2, rule.limitType);
    DbExec(q);
    bool known = false;
    QVariant limitValue;
    if (q.next()) {
        known = q.value(0).toInt() != 0;
        limitValue = q.value(1 + limitColumn(officeClass, participating));
    }
    q.finish();
    transaction.Commit();
    const Money limit = limitMoney(limitValue);
    total += newAmount;
    Money excess;
    if (known && !withinLimit(limit, total, excess))
        return {TResult::refused(QStringLiteral("Over limit contribution")), {total, excess}};
    return TResultOf<TLimitFigures>::done({total, Money()}, TResult::TWritten::Nothing);
}

TResultOf<TLimitFigures> TLimits::CheckIndividualLimit(int nameId, Money newAmount) const
{
    return CheckContributorLimit(TContributorClass::Individual, nameId, newAmount);
}

TResultOf<TLimitFigures> TLimits::CheckPACLimit(int nameId, Money newAmount) const
{
    return CheckContributorLimit(TContributorClass::PAC, nameId, newAmount);
}

TResultOf<TLimitFigures> TLimits::CheckSuperPACLimit(int nameId, Money newAmount) const
{
    return CheckContributorLimit(TContributorClass::SuperPAC, nameId, newAmount);
}

TResultOf<TLimitFigures> TLimits::CheckCommitteeLimit(int nameId, Money newAmount) const
{
    QString user4;
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        DbPrepare(q,
                  QStringLiteral("select USER4\nfrom Namelist\nwhere FilerID = ? and NameID = ?"));
        q.addBindValue(m_opt->GetLastOrg());
        q.addBindValue(nameId);
        DbExec(q);
        if (q.next())
            user4 = q.value(0).toString();
    }
    if (user4.trimmed() == QLatin1String("SPAC"))
        return CheckSuperPACLimit(nameId, newAmount);
    return CheckPACLimit(nameId, newAmount);
}

bool TLimits::OverLimitWarningApplies() const
{
    if (m_opt->DisableOverlimitWarning)
        return false;
    return IsCandidateCommitteeType(org()->FieldByName(QStringLiteral("COMMITTEETYPEID")).toInt());
}

void TLimits::ScanStatement(QString &sql, QVariantList &values) const
{
    // Every name of a limited class with any transaction in the window, with its
    // contributions received and refunded there, by name: one pass over the
    // window grouped by NAMEID, the names joined to the (far fewer) groups.
    QString sums;
    SumsStatement(sums, values);
    const QString classOf = classOfCase();
    sql = QStringLiteral("select N.NameId, N.Name, %1,\n"
                         "G.R1, G.F1, G.R2, G.F2\n"
                         "from (%2) G (NameId, R1, F1, R2, F2)\n"
                         "join Namelist N on N.FilerID = ? and N.NameId = G.NameId\n"
                         "where %1 is not null\n"
                         "order by N.Name, N.NameId")
              .arg(classOf, sums);
    values << m_opt->GetLastOrg();
}

void TLimits::SumsStatement(QString &sql, QVariantList &values) const
{
    const int cycle = m_opt->CurrentCycle;
    const QDateTime begin = TlvDate::startOf(m_calendar.GetElectionCycleBegin(cycle).date());
    const QDateTime endExclusive = TlvDate::rangeEnd(m_calendar.GetElectionCycleEnd(cycle).date());
    const int individual = ruleOf(TContributorClass::Individual).account;
    const int committee = ruleOf(TContributorClass::PAC).account;
    sql = QStringLiteral("select T.NameId,\n%1,\n%2\n"
                         "from Transact T\n"
                         "where T.FilerID = ?\n"
                         "and (T.TransDate >= ?\n"
                         "and T.Transdate < ?)\n"
                         "group by T.NameId")
              .arg(receivedAndRefundedSums(individual), receivedAndRefundedSums(committee));
    values = {m_opt->GetLastOrg(), begin, endExclusive};
}

void TLimits::readScanRows(TFbRows &direct, QList<TScanRow> *rows) const
{
    const QString filerId = m_opt->GetLastOrg();
    // The rows of ScanStatement() as two statements joined and ordered here: the
    // names of the limited classes, with the bytes of the name the engine orders by,
    // and the sums of the window grouped by NAMEID (the engine would look up a
    // name for every group and sort the joined rows).
    struct TName
    {
        QByteArray key;
        QString name;
        int nameId = 0;
        int cls = 0;
        Money total;
    };
    std::vector<TName> names;
    std::unordered_map<int, size_t> byId;
    // the bytes at the column's own width: a wider text costs the engine its width
    // on every row
    static const int width = [this] {
        const int length =
            int(m_db.record(QStringLiteral("NAMELIST")).field(QStringLiteral("NAME")).length());
        return length > 0 ? length : 1000;
    }();
    direct.Execute(QStringLiteral("select N.NameId, N.Name,\n"
                                  "cast(N.Name as varchar(%2) character set octets), %1\n"
                                  "from Namelist N\n"
                                  "where N.FilerID = ?\n"
                                  "and %1 is not null")
                       .arg(classOfCase())
                       .arg(width),
                   {filerId});
    while (direct.Next()) {
        TName n;
        n.nameId = int(direct.Integer(0));
        const QByteArrayView text = direct.TextBytes(1);
        n.name = QString::fromUtf8(text.data(), text.size());
        n.key = direct.TextBytes(2).toByteArray();
        n.cls = int(direct.Integer(3));
        byId.emplace(n.nameId, names.size());
        names.push_back(std::move(n));
    }
    QString sums;
    QVariantList sumValues;
    SumsStatement(sums, sumValues);
    direct.Execute(sums, sumValues);
    const auto sum = [&direct](int column) {
        if (direct.IsNull(column))
            return Money();
        return Money::fromDouble(direct.Type(column) == TFbRows::TType::Float
                                     ? direct.Float(column)
                                     : direct.Value(column).toDouble());
    };
    std::vector<TName *> summed;
    while (direct.Next()) {
        if (direct.IsNull(0))
            continue;
        const auto found = byId.find(int(direct.Integer(0)));
        if (found == byId.end())
            continue;
        TName &n = names[found->second];
        const int received = n.cls == 0 ? 1 : 3; // the individual account, else the committee one
        n.total = sum(received) - sum(received + 1);
        summed.push_back(&n);
    }
    direct.Close();
    // "order by N.Name, N.NameId"
    std::sort(summed.begin(), summed.end(), [](const TName *a, const TName *b) {
        const int c = compareNameBytes(a->key, b->key);
        return c != 0 ? c < 0 : a->nameId < b->nameId;
    });
    for (const TName *n : summed)
        rows[n->cls].append({n->name, n->total});
}

bool TLimits::ScanLimitViolations(const TLimitScanOutput &output) const
{
    const auto line = [&](quint32 color, const QString &text) {
        if (output)
            output(LimitScanLine, color, text);
    };
    const auto status = [&](const QString &text) {
        if (output)
            output(LimitScanStatus, TLimitColor::Black, text);
    };

    struct TPhase
    {
        TContributorClass cls;
        const char *heading;
        const char *violation;
        bool counterFirst; // "Scanning: (i of N) Name" rather than "Scanning: Name (i of N)"
    };
    static const TPhase phases[] = {
        {TContributorClass::Individual, "Checking individual contribution limits",
         "Individual Contribution Limit Violation: ", true},
        {TContributorClass::PAC, "Checking PAC contribution limits",
         "PAC Contribution Limit Violation: ", false},
        {TContributorClass::SuperPAC, "Checking Super PAC contribution limits",
         "Super PAC Contribution Limit Violation: ", false},
    };

    const int cycle = m_opt->CurrentCycle;
    const bool participating = IsParticipatingCommittee();
    const int officeClass = GetOfficeClass();

    if (!HasContributionLimits(cycle)) {
        line(TLimitColor::Blue, NoLimitsText(cycle));
        return false;
    }

    line(TLimitColor::Black, QString::fromLatin1(phases[0].heading));
    QList<TScanRow> rows[std::size(phases)];
    if (const std::unique_ptr<TFbRows> direct = TFbRows::Open(m_db)) {
        readScanRows(*direct, rows);
    } else {
        QString sql;
        QVariantList values;
        ScanStatement(sql, values);
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        DbPrepare(q, sql);
        for (const QVariant &v : std::as_const(values))
            q.addBindValue(v);
        DbExec(q);
        while (q.next()) {
            const int c = q.value(2).toInt();
            const int received = c == 0 ? 3 : 5; // the individual account, else the committee one
            rows[c].append({q.value(1).toString(),
                            moneyOf(q.value(received)) - moneyOf(q.value(received + 1))});
        }
    }

    bool found = false;
    for (int c = 0; c < int(std::size(phases)); ++c) {
        const TPhase &phase = phases[c];
        if (c > 0)
            line(TLimitColor::Black, QString::fromLatin1(phase.heading));
        const TClassRule rule = ruleOf(phase.cls);
        const Money limit = GetContributionLimit(cycle, rule.limitType, officeClass, participating);

        const QString count = QString::number(rows[c].size());
        for (int i = 0; i < rows[c].size(); ++i) {
            const TScanRow &row = rows[c].at(i);
            const QString counter = QString::number(i + 1) + QLatin1String(" of ") + count;
            if (output)
                status(phase.counterFirst ? QStringLiteral("Scanning: (") + counter +
                                                QLatin1String(") ") + row.name
                                          : QStringLiteral("Scanning: ") + row.name +
                                                QLatin1String(" (") + counter + QLatin1Char(')'));
            Money excess;
            if (!withinLimit(limit, row.total, excess)) {
                line(TLimitColor::Red, QString::fromLatin1(phase.violation) + row.name +
                                           QLatin1Char(' ') + formatPlainDollars(excess));
                found = true;
            }
        }
    }

    status(QString());
    if (!found)
        line(TLimitColor::Blue, QStringLiteral("No limit violations found"));
    line(TLimitColor::Black, QString());
    line(TLimitColor::Black,
         QStringLiteral("The limit checks are the baseline limits established by statute and may "
                        "not account for special circumstances of the contributions.  It is the "
                        "committee's treasurer who must make the final determination if a limit "
                        "is exceeded."));
    return found;
}
