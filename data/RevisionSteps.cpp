/*
 * Supplies the SQL that moves an older database up to revision 15, plus the office-code and index
 * statements used at start. Constant tables hold the calendars and limits; the append functions
 * turn their rows into INSERT statements, and makeStep closes each step with its revision number.
 * Nothing here touches a database: callers get text to run in order. That order matters, because
 * later steps replace rows of earlier ones and the inserts name no columns, so they fit a table
 * only as it stands at that step.
 */
#include "RevisionSteps.h"

#include <span>

namespace {

// One filing period as inserted before the SPECIALREPORT column existed.
struct PeriodRow
{
    int cycle;
    int periodId;
    const char *name;
    // Dates are month/day/year text. The filing window opens the day after the period ends: the
    // first 2010 row ends 12/31/2009 and files from 01/01/2010.
    const char *begin;
    const char *end;
    const char *filingBegin;
    const char *filingEnd;
};

// One filing period with its special-report flag ("Y" or "N").
struct FlaggedPeriodRow
{
    int cycle;
    int periodId;
    const char *name;
    const char *begin;
    const char *end;
    const char *filingBegin;
    const char *filingEnd;
    const char *special;
};

// The wording of a contribution limit, the same in every cycle.
struct LimitText
{
    int contributionType;
    const char *description;
    const char *statutes;
};

// The amounts of a contribution limit, in whole dollars.
struct LimitAmounts
{
    int contributionType;
    int local;
    int statewide;
    int legislative;
};

// ---------------------------------------------------------------------------
// Filing calendars
// ---------------------------------------------------------------------------

const PeriodRow kPeriods2010[] = {
    {2010, 1, "JANUARY 31 REPORT", "11/25/2008", "12/31/2009", "01/01/2010", "02/01/2010"},
    {2010, 2, "JUNE 30 REPORT", "01/01/2010", "05/31/2010", "06/01/2010", "06/30/2010"},
    {2010, 3, "PRE-PRIMARY REPORT", "06/01/2010", "08/04/2010", "08/05/2010", "08/12/2010"},
    {2010, 4, "POST-PRIMARY REPORT", "08/05/2010", "09/13/2010", "09/14/2010", "09/23/2010"},
    {2010, 5, "PRE-GENERAL REPORT", "09/14/2010", "10/13/2010", "10/14/2010", "10/21/2010"},
    {2010, 6, "POST-GENERAL REPORT", "10/14/2010", "11/22/2010", "11/23/2010", "12/02/2010"},
};

// Periods run on without a gap between cycles: 2010 closes on 11/22/2010 and this calendar opens
// on 11/23/2010. Step 3 deletes cycles 2012 and 2014 first, so without the 2014 row here that
// cycle would be left with no periods.
const PeriodRow kPeriods2012First[] = {
    {2012, 1, "JANUARY 31 REPORT", "11/23/2010", "12/31/2011", "01/01/2012", "02/01/2012"},
    {2012, 2, "JUNE 30 REPORT", "01/01/2012", "05/31/2012", "06/01/2012", "07/03/2012"},
    {2012, 3, "PRE-PRIMARY REPORT", "06/01/2012", "08/08/2012", "08/09/2012", "08/17/2012"},
    {2012, 4, "POST-PRIMARY REPORT", "08/09/2012", "09/17/2012", "09/18/2012", "09/28/2012"},
    {2012, 5, "PRE-GENERAL REPORT", "09/18/2012", "10/17/2012", "10/18/2012", "10/26/2012"},
    {2012, 6, "POST-GENERAL REPORT", "10/18/2012", "11/26/2012", "11/27/2012", "12/07/2012"},
    {2014, 1, "JANUARY 31 REPORT", "11/27/2012", "12/31/2013", "01/01/2014", "02/01/2014"},
};

const FlaggedPeriodRow kPeriods2012Special[] = {
    {2012, 7, "NOVEMBER PRE-ELECTION REPORT", "11/23/2010", "10/19/2011", "10/20/2011",
     "10/27/2011", "Y"},
    {2012, 8, "NOVEMBER POST-ELECTION REPORT", "10/20/2011", "11/28/2011", "11/29/2011",
     "12/08/2011", "Y"},
};

// Against kPeriods2012First, pre-primary and pre-general end eight days later (08/16 for 08/08,
// 10/25 for 10/17), and their filing windows and the next period's start move with them. Periods 7
// and 8 are repeated because step 9 deletes the whole cycle.
const FlaggedPeriodRow kPeriods2012Revised[] = {
    {2012, 1, "JANUARY 31 REPORT", "11/23/2010", "12/31/2011", "01/01/2012", "02/01/2012", "N"},
    {2012, 2, "JUNE 30 REPORT", "01/01/2012", "05/31/2012", "06/01/2012", "07/03/2012", "N"},
    {2012, 3, "PRE-PRIMARY REPORT", "06/01/2012", "08/16/2012", "08/17/2012", "08/25/2012", "N"},
    {2012, 4, "POST-PRIMARY REPORT", "08/17/2012", "09/17/2012", "09/18/2012", "09/28/2012", "N"},
    {2012, 5, "PRE-GENERAL REPORT", "09/18/2012", "10/25/2012", "10/26/2012", "11/03/2012", "N"},
    {2012, 6, "POST-GENERAL REPORT", "10/26/2012", "11/26/2012", "11/27/2012", "12/07/2012", "N"},
    {2012, 7, "NOVEMBER PRE-ELECTION REPORT", "11/23/2010", "10/19/2011", "10/20/2011",
     "10/27/2011", "Y"},
    {2012, 8, "NOVEMBER POST-ELECTION REPORT", "10/20/2011", "11/28/2011", "11/29/2011",
     "12/08/2011", "Y"},
    {2014, 1, "JANUARY 31 REPORT", "11/27/2012", "12/31/2013", "01/01/2014", "02/01/2014", "N"},
};

const FlaggedPeriodRow kPeriods2014[] = {
    {2014, 1, "JANUARY 31 REPORT", "11/27/2012", "12/31/2013", "01/01/2014", "02/01/2014", "N"},
    {2014, 2, "JUNE 30 REPORT", "01/01/2014", "05/31/2014", "06/01/2014", "07/01/2014", "N"},
    {2014, 3, "PRE-PRIMARY REPORT", "06/01/2014", "08/14/2014", "08/15/2014", "08/23/2014", "N"},
    {2014, 4, "POST-PRIMARY REPORT", "08/15/2014", "09/15/2014", "09/16/2014", "09/26/2014", "N"},
    {2014, 5, "PRE-GENERAL REPORT", "09/16/2014", "10/23/2014", "10/24/2014", "11/01/2014", "N"},
    {2014, 6, "POST-GENERAL REPORT", "10/24/2014", "11/24/2014", "11/25/2014", "12/05/2014", "N"},
    {2014, 7, "NOVEMBER PRE-ELECTION REPORT", "11/27/2012", "10/24/2013", "10/25/2013",
     "11/02/2013", "Y"},
    {2014, 8, "NOVEMBER POST-ELECTION REPORT", "10/25/2013", "11/25/2013", "11/26/2013",
     "12/06/2013", "Y"},
    {2016, 1, "JANUARY 31 REPORT", "11/25/2014", "12/31/2015", "01/01/2016", "02/01/2016", "N"},
};

const FlaggedPeriodRow kPeriods2016[] = {
    {2016, 1, "JANUARY 31 REPORT", "11/25/2014", "12/31/2015", "01/01/2016", "02/01/2016", "N"},
};

// ---------------------------------------------------------------------------
// Contribution limits
// ---------------------------------------------------------------------------

// The type 7 description is cut short in the data as filed ("... give to c").
const LimitText kLimitTexts[] = {
    {1, "Individual's contribution to a candidate", "K.R.S. 16-905(A)(1)&(A)(2)&(B)(1)"},
    {2, "Political Committee's contribution to a candidate", "K.R.S. 16-905(A)(3)&(A)(4)&(B)(2)"},
    {3, "Committee certified by the Secretary of State to give at the upper limit",
     "K.R.S. 16-905(G)&(A)(5)&(B)(3)"},
    {4, "Combined total from all Political Committees other than political parties",
     "K.R.S. 16-905(C)"},
    {5, "Nominee's total from political party and all political organizations combined",
     "K.R.S. 16-905(D)"},
    {7, "Total contributed by an individual to candidates and committees who give to c",
     "K.R.S. 16-905(E)"},
};

// Limits revised 03/03/2011 (cycle 2012, and at first cycle 2014 too).
// clang-format off
const LimitAmounts kLimitsMarch2011[] = {
    {1,   430,   872,   424},
    {2,   430,   872,   424},
    {3,  2170,  4352,  1736},
    {4, 10880, 86952, 14032},
    {5, 10880, 86952,  8704},
    {7,  6100,  6100,  6100},
};

// Limits revised 01/28/2013 (cycle 2014).
const LimitAmounts kLimitsJanuary2013[] = {
    {1,   450,   912,   440},
    {2,   450,   912,   440},
    {3,  2270,  4560,  1816},
    {4, 11390, 91040, 14688},
    {5, 11390, 91040,  9112},
    {7,  6390,  6390,  6390},
};

// Limits revised 08/23/2013 (cycle 2014); types 4 and 7 were repealed.
const LimitAmounts kLimitsAugust2013[] = {
    {1,  2500,  2000,  2000},
    {2,  2500,  2000,  2000},
    {3,  5000,  4560,  4000},
    {5, 11390, 91040,  9112},
};
// clang-format on

// ---------------------------------------------------------------------------
// Statement text
// ---------------------------------------------------------------------------

QString sqlText(const char *text)
{
    // Doubling each quote keeps it inside the SQL literal: Individual's becomes 'Individual''s'.
    // Undoubled, the apostrophe would end the literal early. The tables are read as Latin-1, so
    // UTF-8 text beyond ASCII would come out garbled.
    QString quoted = QString::fromLatin1(text);
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Values go in exactly as given, so text must have passed through sqlText first. With no columns
// named, the list must match the table's columns in number and order.
QString insertInto(const char *table, const QStringList &values)
{
    return QLatin1String("INSERT INTO ") + QLatin1String(table) + QLatin1String(" VALUES (") +
           values.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Serves both row types by reading just the seven fields they share, which are all the columns
// PERIODS has before step 6.
template <typename Row> QStringList periodValues(const Row &row)
{
    QStringList values;
    values << QString::number(row.cycle) << QString::number(row.periodId) << sqlText(row.name)
           << sqlText(row.begin) << sqlText(row.end) << sqlText(row.filingBegin)
           << sqlText(row.filingEnd);
    return values;
}

void appendPeriods(QStringList &statements, std::span<const PeriodRow> rows)
{
    for (const PeriodRow &row : rows)
        statements << insertInto("PERIODS", periodValues(row));
}

void appendPeriods(QStringList &statements, std::span<const FlaggedPeriodRow> rows)
{
    // The flag goes last because ALTER TABLE ADD puts the new column after the existing ones.
    // These eight-value rows therefore fit from step 6 on, and the seven-value ones only before
    // it.
    for (const FlaggedPeriodRow &row : rows)
        statements << insertInto("PERIODS", periodValues(row) << sqlText(row.special));
}

const LimitText &limitText(int contributionType)
{
    for (const LimitText &text : kLimitTexts) {
        if (text.contributionType == contributionType)
            return text;
    }
    // Every type used in a LimitAmounts table needs a row in kLimitTexts: 1 to 5 and 7 have one, 6
    // has not. Getting here is undefined behaviour, not a reported error, so add the text before
    // the amounts.
    Q_UNREACHABLE();
}

void appendLimits(QStringList &statements, int cycle, const char *revised,
                  std::span<const LimitAmounts> rows)
{
    for (const LimitAmounts &row : rows) {
        const LimitText &text = limitText(row.contributionType);
        QStringList values;
        // This is the column order of LIMITS, not the field order of the structs: the statutes
        // stand between the statewide and legislative amounts. Type 3 of August 2013 gives 2014,
        // 3, description, '08/23/2013', 5000, 4560, statutes, 4000, 0, 0.
        values << QString::number(cycle) << QString::number(row.contributionType)
               << sqlText(text.description) << sqlText(revised) << QString::number(row.local)
               << QString::number(row.statewide) << sqlText(text.statutes)
               << QString::number(row.legislative) << QStringLiteral("0") << QStringLiteral("0");
        statements << insertInto("LIMITS", values);
    }
}

QString revisionUpdate(int revision)
{
    return QStringLiteral("UPDATE GLOBALCONTROL SET DATABASEREVISION = ") +
           QString::number(revision);
}

// The list is taken by value, so the revision update is added to this step's copy and the caller's
// list stays as it was.
TRevisionStep makeStep(int revision, QStringList statements,
                       const QString &ownTransactionStatement = QString())
{
    statements << revisionUpdate(revision);
    return TRevisionStep{revision, ownTransactionStatement, statements};
}

// Each assignment to s drops the statements of the step before. A database at revision 11 runs
// steps 12 to 15. A new step goes at the end with a higher number, and RevisionFinalStatement has
// to change with it.
QList<TRevisionStep> buildSteps()
{
    QList<TRevisionStep> steps;
    QStringList s;

    s = {QStringLiteral("DELETE FROM PERIODS WHERE CYCLE = 2010")};
    appendPeriods(s, kPeriods2010);
    steps << makeStep(2, s);

    s = {QStringLiteral("DELETE FROM PERIODS WHERE CYCLE IN (2012,2014)")};
    appendPeriods(s, kPeriods2012First);
    steps << makeStep(3, s);

    s = {QStringLiteral("DELETE FROM LIMITS WHERE CYCLE IN (2012)")};
    appendLimits(s, 2012, "03/03/2011", kLimitsMarch2011);
    steps << makeStep(4, s);

    s = {QStringLiteral(
        "UPDATE PERIODS SET ENDFILINGDATE = '02/01/2012' WHERE CYCLE = 2012 and PERIODID = 1")};
    steps << makeStep(5, s);

    // The column may exist already (an upgrade interrupted after it was added).
    s = {QStringLiteral("UPDATE PERIODS SET SPECIALREPORT = 'N'")};
    // The update of all rows to 'N' has to stand before these inserts; after them it would turn
    // their 'Y' into 'N'.
    appendPeriods(s, kPeriods2012Special);
    steps << makeStep(6, s, QStringLiteral("ALTER TABLE PERIODS ADD SPECIALREPORT CHAR(1)"));

    s = {QStringLiteral("DELETE FROM PERIODS WHERE CYCLE IN (2012,2014)")};
    appendPeriods(s, kPeriods2012Revised);
    steps << makeStep(9, s);

    // Cycle 2014 gets its limits in steps 10, 11 and 13, each deleting the set before it. An old
    // database that runs them all ends with the four August 2013 rows; types 4 and 7 go because
    // step 13 deletes them and inserts no successor.
    s = {QStringLiteral("DELETE FROM LIMITS WHERE CYCLE IN (2014)")};
    appendLimits(s, 2014, "03/03/2011", kLimitsMarch2011);
    steps << makeStep(10, s);

    s = {QStringLiteral("DELETE FROM LIMITS WHERE CYCLE IN (2014)")};
    appendLimits(s, 2014, "01/28/2013", kLimitsJanuary2013);
    steps << makeStep(11, s);

    s = {QStringLiteral("DELETE FROM PERIODS WHERE CYCLE IN (2014)")};
    appendPeriods(s, kPeriods2014);
    steps << makeStep(12, s);

    s = {QStringLiteral("DELETE FROM LIMITS WHERE CYCLE IN (2014)")};
    appendLimits(s, 2014, "08/23/2013", kLimitsAugust2013);
    steps << makeStep(13, s);

    // Step 12 has already inserted this row as the last of kPeriods2014, outside the reach of its
    // own 2014 delete. Without this delete the row would be inserted a second time.
    s = {QStringLiteral("DELETE FROM PERIODS WHERE CYCLE=2016 AND PERIODID=1")};
    appendPeriods(s, kPeriods2016);
    steps << makeStep(14, s);

    // Every individual and committee has a contributor class, as a restore gives
    // them: a name without one was never held against a limit.
    s = {
        QStringLiteral("UPDATE NAMELIST SET USER4 = 'PAC' WHERE NAMETYPEID = 2 AND USER4 IS NULL"),
        QStringLiteral("UPDATE NAMELIST SET USER4 = 'IND' WHERE NAMETYPEID = 1 AND USER4 IS NULL")};
    // Only a null class is filled in, so classes set earlier stay and a second run changes
    // nothing. Name types other than 1 and 2 are left alone.
    steps << makeStep(15, s);

    return steps;
}

} // namespace

const QList<TRevisionStep> &RevisionSteps()
{
    static const QList<TRevisionStep> steps = buildSteps();
    return steps;
}

QString RevisionClosingStatement()
{
    // Steps 3, 9 and 12 insert this row with 11/27/2012 as its begin date, so run before them this
    // update would be lost.
    return QStringLiteral(
        "UPDATE PERIODS SET BEGINDATE = '11/26/2013' WHERE CYCLE=2014 AND PERIODID=1");
}

QString RevisionFinalStatement()
{
    // Must equal the number of the last step. With a step 16 added and 15 left here, the revision
    // would be set back and step 16 would run again at the next start.
    return revisionUpdate(15);
}

QStringList OfficeCodeStatements()
{
    // With the delete first, a repeat at the next start replaces 6701 and 6702 instead of adding
    // them twice. Other codes from 5000 up are removed and not put back.
    return {
        QStringLiteral("DELETE FROM OFFCODE WHERE OFFICEID >= 5000"),
        QStringLiteral("INSERT INTO OFFCODE VALUES (2010,6701,'Mayor',4,0,0,0,11)"),
        QStringLiteral("INSERT INTO OFFCODE VALUES (2010,6702,'City Council Member',4,0,0,0,11)")};
}

const QList<TIndexStep> &IndexSteps()
{
    // Each name must match the one inside its CREATE statement: the check at start goes by name,
    // and a mismatch would make the index look missing every time.
    static const QList<TIndexStep> steps{
        // Sums of one credit account over a period (a debit account of 0).
        {QStringLiteral("IX_TRANSACT_CREDIT_DATE"),
         QStringLiteral("CREATE INDEX IX_TRANSACT_CREDIT_DATE ON TRANSACT "
                        "(FILERID, CREDITACCOUNTID, TRANSDATE)"),
         QStringLiteral("IX_TRANSACT_CREDIT")},
        // The duplicate-name check of every save, and the names list of one type.
        {QStringLiteral("IX_NAMELIST_NAME"),
         QStringLiteral("CREATE INDEX IX_NAMELIST_NAME ON NAMELIST (FILERID, NAMETYPEID, NAME)"),
         QStringLiteral("IX_NAMELIST_TYPE")},
    };
    return steps;
}
