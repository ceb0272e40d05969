/*
 * Computes a period report from sums and rows read through m_repo: two-column summary lines, and
 * schedule rows with their totals. Compute drives the run: it lists the schedules, fills the
 * summary when asked, then points CurrentSchedule at one definition after another and fetches its
 * rows. F-3 has its own path through cdsF3Trans, while the rest go through cdsTrans. Both leave
 * their sum in RunningTotal, a shared member that has to be read before the next schedule resets
 * it. The run dates must be set first, since the queries take them.
 */
#include "TLVReport.h"

#include "NameUtil.h"
#include "TypeCodes.h"

#include <algorithm>
#include <numeric>

namespace {

// Limit for AddressML in QString characters; the CR LF between two lines counts as two of them.
constexpr int kAddressMLWidth = 240;
const QString kCrLf = QStringLiteral("\r\n");

// Which range of the pair sums a value is taken over.
enum class TRange { BeforeCycle, CycleToBegin, Period, CycleToEnd };

Money bucket(const TReportPairSums &p, TRange range)
{
    switch (range) {
    case TRange::BeforeCycle:
        return p.BeforeCycle;
    case TRange::CycleToBegin:
        return p.CycleToBegin;
    case TRange::Period:
        return p.Period;
    case TRange::CycleToEnd:
        return p.CycleToEnd;
    }
    // Reached only by a value outside the enum; it then adds nothing to a sum.
    return Money();
}

// S(debit, credit) over a range: the sum of the matching pairs, 0 = any account.
Money pairSum(const std::vector<TReportPairSums> &sums, int debit, int credit, TRange range)
{
    Money total;
    for (const TReportPairSums &p : sums)
        if ((debit == 0 || p.Debit == debit) && (credit == 0 || p.Credit == credit))
            total += bucket(p, range);
    return total;
}

} // namespace

// The definitions are loaded here, so ReportSetup() and current() have them before any computing
// starts.
TTLVReport::TTLVReport(const QSqlDatabase &db, const QString &filerId)
    : m_repo(db, filerId), m_filerId(filerId)
{
    BuildReportSetup();
}

void TTLVReport::BuildReportSetup()
{
    m_setup = ReportSetupTable();
}

void TTLVReport::pump() const
{
    // An empty std::function throws when called, so a run without a window may leave PumpMessages
    // unset.
    if (PumpMessages)
        PumpMessages();
}

void TTLVReport::FillSchedules()
{
    cdsSchedules.clear();
    for (size_t i = 0; i < m_setup.size(); ++i) {
        // The index i is stored as the row's Def. It still finds the definition after Compute has
        // sorted a copy of the list by name.
        const TReportSetupItem &item = m_setup[i];
        cdsSchedules.push_back(
            {item.Name, item.Title, int(i), item.NumColumns, item.ColumnADesc, item.TotalLine});
    }
}

void TTLVReport::ComputeSummary(const QDate &cycleStart, const QDate &beginDate,
                                const QDate &endDate)
{
    const std::vector<TReportPairSums> sums = m_repo.PairSums(cycleStart, beginDate, endDate);
    auto S = [&sums](int debit, int credit, TRange range) {
        return pairSum(sums, debit, credit, range);
    };
    // A line's two columns: the formula over the period and over the cycle.
    auto line = [&](const std::function<Money(TRange)> &formula) {
        return TSummaryLine{formula(TRange::Period), formula(TRange::CycleToEnd)};
    };
    auto add = [](std::initializer_list<TSummaryLine> lines) {
        TSummaryLine total;
        for (const TSummaryLine &l : lines) {
            total.ColumnA += l.ColumnA;
            total.ColumnB += l.ColumnB;
        }
        return total;
    };
    auto sub = [](const TSummaryLine &a, const TSummaryLine &b) {
        return TSummaryLine{a.ColumnA - b.ColumnA, a.ColumnB - b.ColumnB};
    };

    // Needed for the cycle only: it ends up in column B of L[4], whose column A stays zero.
    const Money V = S(630, 1, TRange::CycleToEnd) - S(100, 630, TRange::CycleToEnd);

    auto &R = ReceiptLines;
    R[0] = line([&](TRange r) { return S(210, 100, r); });
    pump();
    R[1] = line([&](TRange r) { return S(200, 100, r); });
    pump();
    R[2] = line([&](TRange r) { return S(220, 100, r); });
    R[3] = add({R[0], R[1], R[2]});
    // The pairs of R[0] and R[2] with debit and credit swapped. The line itself is kept as a plain
    // sum, and R[5] does the subtracting.
    R[4] = line([&](TRange r) { return S(100, 210, r) + S(100, 220, r); });
    R[5] = sub(R[3], R[4]);
    R[6] = line([&](TRange r) { return S(300, 0, r); });
    R[7] = line([&](TRange r) { return S(310, 0, r); });
    R[8] = add({R[6], R[7]});
    R[9] = line([&](TRange r) { return S(500, 0, r); });
    R[10] = line([&](TRange r) {
        return S(230, 100, r) + S(610, 100, r) + S(240, 100, r) + S(320, 100, r);
    });
    // Adds the subtotals R[5] and R[8] rather than the lines inside them, which would otherwise
    // count twice.
    R[11] = add({R[5], R[8], R[9], R[10]});
    pump();

    auto &D = DisbursementLines;
    D[0] = line([&](TRange r) { return S(100, 400, r) + S(100, 700, r); });
    D[1] = line([&](TRange r) { return S(100, 410, r); });
    D[2] = line([&](TRange r) { return S(0, 510, r); });
    D[3] = line([&](TRange r) { return S(100, 320, r); });
    D[4] = line([&](TRange r) { return S(100, 300, r); });
    D[5] = line([&](TRange r) { return S(100, 310, r); });
    D[6] = add({D[4], D[5]});
    D[7] = line([&](TRange r) { return S(100, 600, r); });
    D[8] = line([&](TRange r) { return S(100, 440, r) + S(100, 630, r); });
    // D[6] already holds D[4] and D[5], so those two are left out of this sum.
    D[9] = add({D[0], D[1], D[2], D[3], D[6], D[7], D[8]});
    D[10] = line([&](TRange r) { return S(710, 100, r); });
    D[11] = sub(D[9], D[10]);
    pump();

    // What is still owed at the end of the period: on the bills of the period,
    // and on every bill.
    const QDate ever(1900, 1, 1);
    // Comes from the bill queries instead of the pair sums, and enters neither D[9] nor D[11].
    D[12].ColumnA =
        m_repo.BillsSum(beginDate, endDate) - m_repo.BillsSettledSum(beginDate, endDate);
    D[12].ColumnB = m_repo.BillsSum(ever, endDate) - m_repo.BillsSettledSum(ever, endDate);
    pump();

    // A pair with 100 on the credit side raises this figure and one with 100 on the debit side
    // lowers it, the same direction the receipt and disbursement lines use.
    auto cash = [&](TRange r) { return S(0, 100, r) - S(100, 0, r) + S(0, 420, r); };
    const Money K0 = cash(TRange::BeforeCycle);
    const Money W = S(620, 100, TRange::CycleToEnd);
    // W already holds the 620/100 pairs of the whole cycle, so their share up to the begin date is
    // taken out here. With K0 1000, W 500 (200 of it before the begin date) and 700 from cash(),
    // K1 is 500 and L[1] opens at 2000. No receipt line reads 620/100, so W is not added again
    // through R[11].
    const Money K1 = cash(TRange::CycleToBegin) - S(620, 100, TRange::CycleToBegin);

    auto &L = SummaryLines;
    L[0] = {Money(), K0 + W};
    L[1] = {K0 + W + K1, Money()};
    L[2] = R[11];
    // Column A builds on the opening figure of the period in L[1], column B on that of the cycle
    // in L[0]; the other column of each is a zero filler. Openings of 2000 and 1500 with receipts
    // of 300 and 1200 give 2300 and 2700; disbursements of 400 and 800 then leave 1900 in both
    // columns of L[6].
    L[3] = {L[1].ColumnA + L[2].ColumnA, L[0].ColumnB + L[2].ColumnB};
    L[4] = {Money(), V};
    L[5] = D[11];
    L[6] = sub(L[3], L[5]);
}

std::vector<TSummaryValue> SummaryDataColumns(const std::array<TSummaryLine, 7> &summary,
                                              const std::array<TSummaryLine, 12> &receipts,
                                              const std::array<TSummaryLine, 13> &disbursements)
{
    std::vector<TSummaryValue> values;
    auto put = [&values](const char *pattern, const auto &lines) {
        for (size_t i = 0; i < lines.size(); ++i) {
            // Names count from 1 while the arrays count from 0: receipts[11] becomes
            // SummaryP2_R12A and SummaryP2_R12B. The order is fixed: summary, receipts,
            // disbursements, with A before B.
            const QString n = QString::number(i + 1);
            values.push_back(
                {QString::fromLatin1(pattern).arg(n, QStringLiteral("A")), lines[i].ColumnA});
            values.push_back(
                {QString::fromLatin1(pattern).arg(n, QStringLiteral("B")), lines[i].ColumnB});
        }
    };
    put("SummaryData%1%2", summary);
    put("SummaryP2_R%1%2", receipts);
    put("SummaryP2_D%1%2", disbursements);
    return values;
}

void TTLVReport::FillSummaryData()
{
    // Must run first, because the columns are copied from the three arrays it fills.
    ComputeSummary(CycleStart, BeginDate, EndDate);
    cdsSummaryData = SummaryDataColumns(SummaryLines, ReceiptLines, DisbursementLines);
}

void TTLVReport::PrepareScheduleQuery()
{
    const TReportSetupItem &item = current();
    // Only the statement that belongs to the current schedule is replaced; the other one keeps
    // what an earlier schedule left in it.
    if (item.Name == QLatin1String("F-3")) {
        qryF3Trans = m_repo.OutstandingBillsStatement(EndDate);
        return;
    }
    qryTrans = m_repo.ScheduleRowsStatement(item.Pairs(), BeginDate, EndDate,
                                            item.HasField(QStringLiteral("CANDIDATE")));
}

void TTLVReport::AppendLine(QString &text, const QString &line)
{
    // Skipping before the separator is added keeps blank lines out: "A", "" and "B" give "A", CR
    // LF, "B".
    if (line.isEmpty())
        return;
    if (!text.isEmpty())
        text += kCrLf;
    text += line;
}

QString TTLVReport::AddressML(const TReportSetupItem &schedule, const TReportSourceRow &row)
{
    QString text;
    if (schedule.HasField(QStringLiteral("NAME")))
        AppendLine(text, row.NAME);
    if (schedule.HasField(QStringLiteral("ADDRESS"))) {
        AppendLine(text, row.ADDRESS1);
        AppendLine(text, row.ADDRESS2);
        AppendLine(text, FormatCityStateZip(row.CITY, row.STATE, row.ZIP));
    }
    // A missing occupation or employer is spelled out for individuals only; for other name types
    // the line is simply left out.
    const bool individual = row.NAMETYPEID == TNameType::Individual;
    if (schedule.HasField(QStringLiteral("OCCUPATION"))) {
        if (!row.OCCUPATION.isEmpty())
            AppendLine(text, row.OCCUPATION);
        else if (individual)
            AppendLine(text, QStringLiteral("<<occupation not specified>>"));
    }
    if (schedule.HasField(QStringLiteral("EMPLOYER"))) {
        if (!row.EMPLOYER.isEmpty())
            AppendLine(text, row.EMPLOYER);
        else if (individual)
            AppendLine(text, QStringLiteral("<<employer not specified>>"));
    }
    if (schedule.HasField(QStringLiteral("TRANSMEMO")))
        AppendLine(text, row.TRANSMEMO);
    // Any BENEFIT other than "B", an empty one included, reads as Opposed. The block is appended
    // as one piece, so its labels stay even when the candidate's name, office or year is empty.
    if (schedule.HasField(QStringLiteral("CANDIDATE")))
        AppendLine(text, (row.BENEFIT == QLatin1String("B") ? QStringLiteral("Benefitted")
                                                            : QStringLiteral("Opposed")) +
                             kCrLf + QStringLiteral("Candidate:") + row.CandidateName + kCrLf +
                             QStringLiteral("Office:") + row.CandidateOffice + kCrLf +
                             QStringLiteral("Year:") + row.CandidateYear);
    if (schedule.Name == QLatin1String("E"))
        AppendLine(text, row.CREDITACCOUNTID == 100 ? QStringLiteral("CONTRIBUTION")
                                                    : QStringLiteral("EXPENDITURE"));
    // Cuts from the end, so the parts appended last are lost first, possibly in the middle of a
    // line.
    text.truncate(kAddressMLWidth);
    return text;
}

std::vector<TScheduleRow> TTLVReport::cdsTrans()
{
    const TReportSetupItem &item = current();
    // Clears RunningTotal, which the loop below then builds up; without it the sum of the previous
    // schedule would carry over.
    cdsTransBeforeOpen();
    const std::vector<TReportPair> pairs = item.Pairs();
    const std::vector<TReportSourceRow> source =
        m_repo.ScheduleRows(pairs, BeginDate, EndDate, item.HasField(QStringLiteral("CANDIDATE")));

    std::vector<TScheduleRow> rows;
    rows.reserve(source.size());
    for (const TReportSourceRow &s : source) {
        TScheduleRow r;
        r.TRANSID = s.TRANSID;
        r.TRANSDATE = s.TRANSDATE.date();
        r.AMOUNT = s.AMOUNT;
        r.AddressML = AddressML(item, s);
        // A row without a name gets 0, the same key its balance is looked up under below.
        r.NAMEID = s.NAMEID.value_or(0);
        r.NAME = s.NAME;
        r.DEBITACCOUNTID = s.DEBITACCOUNTID;
        r.CREDITACCOUNTID = s.CREDITACCOUNTID;
        r.TRANSMEMO = s.TRANSMEMO;
        RunningTotal += s.AMOUNT;
        rows.push_back(r);
    }

    if (item.TotalLine && !source.empty()) {
        // The running total of a name: its rows since the cycle start up to this
        // one (same day: by TRANSID). Rows without a name take the total of name
        // 0 and add nothing to it.
        std::map<int, Money> totals = m_repo.NameTotalsBefore(pairs, CycleStart, BeginDate);
        // Sorts indexes instead of rows: balances build up by date while the result keeps the
        // order of the query. If a name stands at 100 and has 50 on May 2 listed before 25 on May
        // 1, the May 1 row shows 125 and the May 2 row 175.
        std::vector<size_t> order(source.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::sort(order.begin(), order.end(), [&source](size_t a, size_t b) {
            if (source[a].TRANSDATE != source[b].TRANSDATE)
                return source[a].TRANSDATE < source[b].TRANSDATE;
            return source[a].TRANSID < source[b].TRANSID;
        });
        const QDateTime cycleStart(CycleStart, QTime(0, 0));
        for (size_t i : order) {
            const TReportSourceRow &s = source[i];
            // A row dated before the cycle start shows its name's total but does not raise it.
            if (s.NAMEID && s.TRANSDATE >= cycleStart)
                totals[*s.NAMEID] += s.AMOUNT;
            // rows and source run in parallel, one row per source entry, so i fits both. A name
            // not yet in the map starts at zero.
            rows[i].BALANCE = totals[s.NAMEID.value_or(0)];
        }
    }
    return rows;
}

std::vector<TScheduleRow> TTLVReport::cdsF3Trans()
{
    cdsTransBeforeOpen();
    const std::vector<TReportSourceRow> bills = m_repo.OutstandingBills(EndDate);
    std::map<std::pair<int, int>, TBillSettlements> settled;
    // Without bills there is nothing to match, so the second query is spared.
    if (!bills.empty())
        settled = m_repo.BillSettlementsByName(BeginDate, EndDate);
    const QDateTime b(BeginDate, QTime(0, 0));
    std::vector<TScheduleRow> rows;
    for (const TReportSourceRow &s : bills) {
        // Stays at its defaults when the bill has no name or no settlement is found under its
        // TRANSID and NAMEID together.
        TBillSettlements paid;
        if (s.NAMEID) {
            const auto it = settled.find({s.TRANSID, *s.NAMEID});
            if (it != settled.end())
                paid = it->second;
        }
        // Strictly before midnight of BeginDate: a bill of that very day belongs to this period.
        // The amount goes into exactly one of the two columns.
        const bool prior = s.TRANSDATE < b;
        const Money priorAmount = prior ? s.AMOUNT : Money();
        const Money thisPeriod = prior ? Money() : s.AMOUNT;
        TScheduleRow r;
        r.TRANSID = s.TRANSID;
        r.TRANSDATE = s.TRANSDATE.date();
        r.AMOUNT = s.AMOUNT;
        r.NAMEID = s.NAMEID.value_or(0);
        r.NAME = s.NAME;
        r.DEBITACCOUNTID = s.DEBITACCOUNTID;
        r.CREDITACCOUNTID = s.CREDITACCOUNTID;
        r.TRANSMEMO = s.TRANSMEMO;
        // Earlier settlements reduce the prior balance, those of the period go to Payments. A
        // prior bill of 500 with 150 settled earlier and 100 now shows 350, 0 and 100, with a
        // Balance of 250.
        r.PriorBalance = priorAmount - paid.PriorCredits - paid.PriorPayments;
        r.ThisPeriod = thisPeriod;
        r.Payments = paid.Credits + paid.Payments;
        r.Balance = r.PriorBalance + r.ThisPeriod - r.Payments;
        QString address;
        // Takes name and address without asking the definition's fields, and does not cut the text
        // to kAddressMLWidth.
        for (const QString &part :
             {s.NAME, s.ADDRESS1, s.ADDRESS2, FormatCityStateZip(s.CITY, s.STATE, s.ZIP)})
            AppendLine(address, part);
        r.AddressML = address;
        // The total of this schedule adds up what is still owed, not the bill amounts.
        RunningTotal += r.Balance;
        rows.push_back(r);
    }
    return rows;
}

void TTLVReport::Compute(TPeriodReport &report, bool withSummary, bool onlyIndependentExpenditures)
{
    FillSchedules();
    report.Schedules = cdsSchedules;
    report.HasSummary = withSummary;
    if (withSummary) {
        FillSummaryData();
        report.SummaryLines = SummaryLines;
        report.ReceiptLines = ReceiptLines;
        report.DisbursementLines = DisbursementLines;
        report.SummaryData = cdsSummaryData;
    }
    std::vector<TScheduleListRow> byName = cdsSchedules;
    // Sorts a copy, so cdsSchedules and report.Schedules stay in definition order; schedules of
    // equal name keep that order too.
    std::stable_sort(
        byName.begin(), byName.end(),
        [](const TScheduleListRow &a, const TScheduleListRow &b) { return a.Name < b.Name; });
    std::vector<TScheduleRows> schedules;
    for (const TScheduleListRow &s : byName) {
        if (onlyIndependentExpenditures && s.Name != QLatin1String("D-1"))
            continue;
        // Has to be set before the calls below, which find their definition through current().
        CurrentSchedule = s.Def;
        PrepareScheduleQuery();
        TScheduleRows rows;
        rows.Schedule = s;
        rows.Rows = s.Name == QLatin1String("F-3") ? cdsF3Trans() : cdsTrans();
        pump();
        if (rows.Rows.empty())
            continue;
        // Read here because the next schedule's fetch sets RunningTotal back to zero.
        rows.SumTotalValue = RunningTotal;
        rows.SumTotal = RunningTotal.format();
        schedules.push_back(std::move(rows));
    }
    report.ScheduleRows = std::move(schedules);
}
