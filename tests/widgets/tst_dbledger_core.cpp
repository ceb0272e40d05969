/*
 * Checks TDBLedgerCore without a window: its cell layout, hit testing, record movement, scroll bar
 * values, sorting clicks, colours, rectangles and reaction to data changes. A test writes its
 * lines as a short layout string, which the helpers turn into row and cell definitions before
 * CalcLayout gives them pixel positions for a client size. Activate then supplies a record count,
 * after which keys, mouse points or scroll requests move the current record and the window of
 * visible records over it. Results are read back as numbers or as the callbacks collected by
 * TRecorder. The order definitions, layout, activation matters, since hits and movement need both
 * positions and an active core.
 */
#include "DBLedgerCore.h"

#include <QtTest>

// Cells of one line written as "F70,V100,-V50": F fixed, V variable, the number
// the width, a leading "-" a hidden cell.
static void defineLine(TDBLedgerRowDefItem *row, const QString &layout)
{
    TDBLedgerCellDefs &cells = row->CellDefs();
    const QStringList parts = layout.split(',', Qt::SkipEmptyParts);
    // Cells are only added, so the cell a new row already has becomes the first of the layout. A
    // layout with fewer cells than the row holds would leave the surplus cells in place.
    while (cells.Count() < parts.size())
        cells.Add();
    for (int i = 0; i < parts.size(); ++i) {
        QString p = parts.at(i).trimmed();
        const bool hidden = p.startsWith('-');
        if (hidden)
            p.remove(0, 1);
        TDBLedgerCellDefItem *cell = cells.Items(i);
        // Any letter other than F gives a variable cell. The hidden mark has been removed by now,
        // so the letter is at index 0 and the number starts at index 1: "-V50" becomes "V50" and
        // then 50.
        cell->SetWidthType(p.startsWith('F') ? laFixed : laVariable);
        cell->SetWidth(p.mid(1).toInt());
        cell->SetVisible(!hidden);
        // The names give row and cell index, so the second cell of the first line is "F0_1". The
        // leading F is what the lookup in standardCore accepts as a known field.
        cell->SetFieldName(QStringLiteral("F%1_%2").arg(row->Index()).arg(i));
    }
}

// Lines separated by "|".
static void defineRows(TDBLedgerCore &core, const QString &layout)
{
    core.BeginLoad();
    const QStringList lines = layout.split('|');
    // As with cells, rows are only added up to the number of lines. An empty layout still splits
    // into one empty line, so the existing row is kept and its default cell is untouched.
    while (core.RowDefs().Count() < lines.size())
        core.RowDefs().Add();
    for (int r = 0; r < lines.size(); ++r)
        defineLine(core.RowDefs().Items(r), lines.at(r));
    core.EndLoad();
}

// Writes the cells of one line as "Left-Right" pairs, such as "0-70 71-288", so that a whole line
// can be compared as one string. Hidden cells are included, with the position they hold at that
// moment.
static QString geometry(const TDBLedgerCellDefs &cells)
{
    QStringList out;
    for (int i = 0; i < cells.Count(); ++i)
        out << QStringLiteral("%1-%2").arg(cells.Items(i)->Left()).arg(cells.Items(i)->Right());
    return out.join(' ');
}

// Collects what the core announces, in order of arrival, so that a test can check both the values
// and how often something happened. Setting up a core may already leave entries, which is why
// tests clear a list or look only at its last entry.
struct TRecorder : TDBLedgerCoreEvents
{
    int repaints = 0;
    int scrollBarChanges = 0;
    QList<QList<int>> scrolls; // distance, old active, new active
    QList<int> currents;
    QList<TDBLedgerCellDefItem *> titles;
    void LedgerRepaint() override { ++repaints; }
    void LedgerScrolled(int d, int a, int b) override { scrolls << QList<int>{d, a, b}; }
    void LedgerScrollBarChanged() override { ++scrollBarChanges; }
    void LedgerTitleChanged(TDBLedgerCellDefItem *cell) override { titles << cell; }
    void LedgerCurrentChanged(int record) override { currents << record; }
};

// A core of one line "F70,V100,V50" in a 400 by 150 client (16-pixel records,
// eight record slots below the title band) over `records` records.
static void standardCore(TDBLedgerCore &core, int records, int width = 400, int height = 150)
{
    // Set before the rows are defined, so the lookup is there when the field names are assigned.
    // Names beginning with F give field 0, others give -1 for no field.
    core.SetFieldLookup([](const QString &name) { return name.startsWith('F') ? 0 : -1; });
    defineRows(core, QStringLiteral("F70,V100,V50"));
    // At the default size this gives the cells 0-70, 71-288 and 289-398. The height gives (150 -
    // 3) div 16 = 9 slots, of which the title band takes one and leaves eight for records.
    core.CalcLayout(width, height);
    // A negative count leaves the core inactive, while 0 makes it active over an empty set. The
    // two behave differently: an inactive core refuses keys, an empty one accepts them.
    if (records >= 0)
        core.Activate(records);
}

// Qt Test runs the private slots in the order of declaration. A slot ending in _data fills the
// table for the slot of the same name without the ending, which then runs once for each row. Tests
// build their own objects, so none depends on what an earlier one left behind.
class TestDBLedgerCore : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void layoutWidths_data();
    void layoutWidths();
    void hiddenCellKeepsGeometryAndWidensOthers();
    void titlesGetTheirRoom_data();
    void titlesGetTheirRoom();
    void tallFontGrowsLines();
    void recordHeight_data();
    void recordHeight();
    void rowHeightRange_data();
    void rowHeightRange();
    void hitTest_data();
    void hitTest();
    void hitTestSkipsHiddenCells();
    void navigation_data();
    void navigation();
    void navigationScrollEvents();
    void inactiveMovesNothing();
    void scrollInfo_data();
    void scrollInfo();
    void scrollRequests_data();
    void scrollRequests();
    void unsequencedScrollBar_data();
    void unsequencedScrollBar();
    void sortCycle_data();
    void sortCycle();
    void titleWithoutSortIcon();
    void clickSelectsRecord_data();
    void clickSelectsRecord();
    void doubleClickAllowed_data();
    void doubleClickAllowed();
    void textColour_data();
    void textColour();
    void cellColour();
    void rectangles();
    void modelChanges_data();
    void modelChanges();
    void definitionsCopyAndLookup();
};

void TestDBLedgerCore::defaults()
{
    TDBLedgerCore core;
    // A new core already has one line with one variable cell of width 100. The layout helpers
    // build on this cell instead of starting from an empty list.
    QCOMPARE(core.RowDefs().Count(), 1);
    QCOMPARE(core.RowDefs().Items(0)->CellDefs().Count(), 1);
    const TDBLedgerCellDefItem *cell = core.RowDefs().Items(0)->CellDefs().Items(0);
    QCOMPARE(cell->WidthType(), laVariable);
    QCOMPARE(cell->Width(), 100);
    QCOMPARE(cell->Alignment(), TLedgerAlignment::Left);
    QVERIFY(cell->Visible());
    QVERIFY(!cell->AllowClickTitle());
    QVERIFY(!cell->ShowSortIcon());
    QCOMPARE(cell->SortState(), 0);
    QCOMPARE(core.RowDefs().Items(0)->Color(), QColor(208, 248, 208));
    QCOMPARE(core.RowHeight(), 15);
    QVERIFY(core.HorizontalLines());
    QVERIFY(core.VerticalLines());
    QCOMPARE(core.IndicatorWidth(), 1);
    QCOMPARE(core.IndicatorColor(), QColor(255, 255, 255));
    QCOMPARE(core.BorderStyle(), TLedgerBorderStyle::Single);
    QVERIFY(core.ShowHeader());
    QVERIFY(core.ShowScroller());
    QVERIFY(!core.Active());
    // No current record is expressed as -1, both here before activation and later for an active
    // core with no records.
    QCOMPARE(core.CurrentRecord(), -1);
}

void TestDBLedgerCore::layoutWidths_data()
{
    QTest::addColumn<QString>("cells");
    QTest::addColumn<int>("clientWidth");
    QTest::addColumn<QString>("expected");

    // The last cell ends at client width - 2, here 398. The fixed 70 and a one-pixel step between
    // neighbours leave 398 - 70 - 2 = 326 for the variable cells, shared 100 to 50 as 217 and 109.
    QTest::newRow("fixed and two variable") << "F70,V100,V50" << 400 << "0-70 71-288 289-398";
    QTest::newRow("variables fill width - 1") << "V100,V100" << 301 << "0-149 150-299";
    // The shares of the remaining 126 pixels would be 84 and 42. Both are below the declared 100
    // and 50, so the declared widths act as minimum and the line ends at 222 in a client of 200.
    QTest::newRow("minimum raised runs past the edge")
        << "F70,V100,V50" << 200 << "0-70 71-171 172-222";
    QTest::newRow("narrower than the fixed cells") << "F70,V100" << 50 << "0-70 71-171";
    // Without a variable cell nothing stretches: the line stops at 151 and the rest of the client
    // stays free.
    QTest::newRow("only fixed cells leave the rest") << "F100,F50" << 400 << "0-100 101-151";
    // Widths of 0 give no proportion to divide by, so the 397 pixels are split evenly. The odd
    // pixel goes to the last cell, which makes 198 and 199.
    QTest::newRow("no weight: equal shares") << "V0,V0" << 400 << "0-198 199-398";
    QTest::newRow("no weight beside fixed") << "F50,V0" << 400 << "0-50 51-398";
    QTest::newRow("single variable") << "V100" << 400 << "0-398";
}

void TestDBLedgerCore::layoutWidths()
{
    QFETCH(QString, cells);
    QFETCH(int, clientWidth);
    QFETCH(QString, expected);
    TDBLedgerCore core;
    defineRows(core, cells);
    core.CalcLayout(clientWidth, 150);
    QCOMPARE(geometry(core.RowDefs().Items(0)->CellDefs()), expected);
    const TDBLedgerCellDefs &defs = core.RowDefs().Items(0)->CellDefs();
    for (int i = 0; i < defs.Count(); ++i) {
        // CalcWidth is the distance Right - Left, not a count of pixels with both ends included.
        // Cells of the first line run from 0 to 16, the default row height of 15 plus one pixel
        // for the line.
        QCOMPARE(defs.Items(i)->CalcWidth(), defs.Items(i)->Right() - defs.Items(i)->Left());
        QCOMPARE(defs.Items(i)->Top(), 0);
        QCOMPARE(defs.Items(i)->Bottom(), 16);
    }
}

void TestDBLedgerCore::hiddenCellKeepsGeometryAndWidensOthers()
{
    TDBLedgerCore core;
    defineRows(core, QStringLiteral("F70,V100,V50|V100,F60"));
    core.CalcLayout(400, 150);
    // Each line is laid out by itself. Here the fixed 60 sits at the end, from 338 to 398, and the
    // variable cell takes 398 - 60 - 1 = 337.
    QCOMPARE(geometry(core.RowDefs().Items(1)->CellDefs()), QStringLiteral("0-337 338-398"));
    QCOMPARE(core.RowDefs().Items(1)->CellDefs().Items(0)->Top(), 16);
    QCOMPARE(core.RowDefs().Items(1)->CellDefs().Items(0)->Bottom(), 32);

    // The balance column goes: the variable cells of its line widen, the hidden
    // cell keeps what it had.
    core.RowDefs().Items(0)->CellDefs().Items(1)->SetVisible(false);
    // With the middle cell hidden, the last one is the only variable cell left and stretches from
    // 71 to 398. The hidden cell still reports 71-288, so positions of hidden cells may overlap
    // visible ones and must not be used without checking Visible.
    QCOMPARE(geometry(core.RowDefs().Items(0)->CellDefs()), QStringLiteral("0-70 71-288 71-398"));
    core.RowDefs().Items(0)->CellDefs().Items(1)->SetVisible(true);
    // Showing the cell again restores the first geometry exactly, because the layout works from
    // the declared widths and not from the last computed ones.
    QCOMPARE(geometry(core.RowDefs().Items(0)->CellDefs()), QStringLiteral("0-70 71-288 289-398"));
}

// Measures a title as 10 pixels a character at a line height of `height`.
static void measureTitles(TDBLedgerCore &core, int height)
{
    // The height is captured by value because the core keeps this function and calls it after
    // measureTitles has returned.
    core.SetTitleMeasure([height](const TDBLedgerCellDefItem *cell) {
        return TLedgerTextExtent{10 * int(cell->DispName().size()), height};
    });
}

void TestDBLedgerCore::titlesGetTheirRoom_data()
{
    QTest::addColumn<QString>("cells");
    QTest::addColumn<QString>("titles"); // one a cell; "*" before a title: sort glyph
    QTest::addColumn<QString>("expected");

    QTest::newRow("titles that fit change nothing") << "F70,V100,V50"
                                                    << "AB,AB,AB"
                                                    << "0-70 71-288 289-398";
    // 3 + 100 + 3: the fixed cell grows, the variable cells share what is left.
    QTest::newRow("fixed cell grows to its title") << "F30,V100,V50"
                                                   << "ABCDEFGHIJ,AB,AB"
                                                   << "0-106 107-300 301-398";
    // Four characters measure 40, and 3 pixels on each side make 46, the declared width. One pixel
    // less and the cell would have to grow.
    QTest::newRow("title exactly fits") << "F46,V100"
                                        << "ABCD,AB"
                                        << "0-46 47-398";
    // The glyph takes its 7 pixels and 3 on either side.
    QTest::newRow("sort glyph needs room too") << "F40,V100"
                                               << "*ABCDEF,AB"
                                               << "0-76 77-398";
    // The last cell's share of the 326 pixels is only about 54, while its title of 20 characters
    // needs 206. It is raised to hold the title and the line runs to 550, past the client edge,
    // instead of taking pixels from its neighbour.
    QTest::newRow("variable share below its title") << "F70,V100,V20"
                                                    << "AB,AB,ABCDEFGHIJKLMNOPQRST"
                                                    << "0-70 71-342 343-550";
    // Fixed cells grow as well: 50 + 6 = 56 for the first title and 60 + 6 = 66 for the second, so
    // the line ends at 123.
    QTest::newRow("only fixed cells") << "F40,F40"
                                      << "Cycle,Period"
                                      << "0-56 57-123";
}

void TestDBLedgerCore::titlesGetTheirRoom()
{
    QFETCH(QString, cells);
    QFETCH(QString, titles);
    TDBLedgerCore core;
    measureTitles(core, 12);
    defineRows(core, cells);
    const QStringList names = titles.split(',');
    TDBLedgerCellDefs &defs = core.RowDefs().Items(0)->CellDefs();
    for (int i = 0; i < defs.Count(); ++i) {
        QString title = names.at(i);
        // The asterisk only marks the sort glyph in the table. It is read here and removed on the
        // next line, so it does not count towards the title's measured width.
        defs.Items(i)->SetShowSortIcon(title.startsWith('*'));
        defs.Items(i)->SetDispName(title.remove('*'));
    }
    core.CalcLayout(400, 150);
    // QTEST compares with the named column of the current table row, so that column needs no
    // QFETCH.
    QTEST(geometry(defs), "expected");
    // A title narrower than the row keeps the line at RowHeight.
    QCOMPARE(core.RecordHeight(), 16);
    // Whatever the sharing gave, no cell may end up narrower than its title requires. This holds
    // for fixed and variable cells alike.
    for (int i = 0; i < defs.Count(); ++i)
        QVERIFY(defs.Items(i)->CalcWidth() >= core.TitleMinWidth(defs.Items(i)));
}

void TestDBLedgerCore::tallFontGrowsLines()
{
    TDBLedgerCore core;
    measureTitles(core, 20);
    core.SetFieldLookup([](const QString &) { return 0; });
    defineRows(core, QStringLiteral("V100|V100"));
    core.CalcLayout(400, 150);
    // The declared row height stays 15. Only the effective line height follows the taller title
    // font, so the setting is not overwritten by the measurement.
    QCOMPARE(core.RowHeight(), 15);
    QCOMPARE(core.LineHeight(), 20);
    // Two lines of 20 + 1 pixels each. The extra pixel is counted per line, not once per record.
    QCOMPARE(core.RecordHeight(), 42);
    QCOMPARE(core.VisibleRecords(), 2); // (150 - 3) div 42 slots, less the titles
    const TDBLedgerCellDefItem *second = core.RowDefs().Items(1)->CellDefs().Items(0);
    QCOMPARE(second->Top(), 21);
    QCOMPARE(second->Bottom(), 42);
    QCOMPARE(core.TitlePressRect(second).height(), 21);

    core.Activate(5);
    // The y value adds up the outline of 1, the title band of 42, the first line of 21 and 5
    // pixels into the second line. The title band is as tall as a whole record, so it has two
    // lines too.
    const TLedgerHit hit = core.HitTest(10, 1 + 42 + 21 + 5); // first record, second line
    QCOMPARE(hit.Row, 1);
    QCOMPARE(hit.Line, 1);
    QCOMPARE(hit.Cell, second);

    // A taller row than the font keeps its own height.
    core.SetRowHeight(25);
    // The line height is the larger of font and row height. With 25 each line takes 26 pixels and
    // the record 52, and this is visible without another call of CalcLayout.
    QCOMPARE(core.LineHeight(), 25);
    QCOMPARE(core.RecordHeight(), 52);
}

void TestDBLedgerCore::recordHeight_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("clientHeight");
    QTest::addColumn<bool>("showHeader");
    QTest::addColumn<int>("recordHeight");
    QTest::addColumn<int>("visibleRecords");

    // Visible records are (client height - 3) div record height, less one slot for the titles: 147
    // div 16 = 9, minus 1 gives 8.
    QTest::newRow("one line") << 1 << 15 << 150 << true << 16 << 8;
    QTest::newRow("two lines") << 2 << 15 << 150 << true << 32 << 3;
    // Three lines of 20 + 1 make 63, and 297 div 63 = 4 slots leave 3 for records.
    QTest::newRow("three lines of 20") << 3 << 20 << 300 << true << 63 << 3;
    // Without definitions the record height is still that of one line, so the slot division never
    // has a height of zero here.
    QTest::newRow("no row definitions") << 0 << 15 << 150 << true << 16 << 8;
    // 35 - 3 = 32 is just two slots, one for the titles and one for a record. At 34 only one slot
    // fits and the count falls to 0.
    QTest::newRow("exactly two slots") << 1 << 15 << 35 << true << 16 << 1;
    QTest::newRow("below two slots") << 1 << 15 << 34 << true << 16 << 0;
    // No slot fits at all, yet the title is still subtracted, so VisibleRecords is -1. Code that
    // uses it as a size has to raise it to at least 1 first.
    QTest::newRow("below one slot") << 1 << 15 << 10 << true << 16 << -1;
    QTest::newRow("no header") << 1 << 15 << 150 << false << 16 << 9;
}

void TestDBLedgerCore::recordHeight()
{
    QFETCH(int, lines);
    QFETCH(int, rowHeight);
    QFETCH(int, clientHeight);
    QFETCH(bool, showHeader);
    TDBLedgerCore core;
    // At least one line is defined even for the case of none, because a layout string cannot
    // describe zero lines. The definitions are then cleared separately.
    defineRows(core, QStringList(std::max(lines, 1), QStringLiteral("V100")).join('|'));
    if (lines == 0)
        core.RowDefs().Clear();
    core.SetRowHeight(rowHeight);
    core.SetShowHeader(showHeader);
    core.CalcLayout(400, clientHeight);
    QTEST(core.RecordHeight(), "recordHeight");
    QTEST(core.VisibleRecords(), "visibleRecords");
    // However small, the window keeps one record.
    core.Activate(5);
    QVERIFY(core.BufferCount() >= 1);
    // The window holds the smaller of the record count and the visible slots, with the slots
    // raised to 1. For the cases with 0 and -1 visible records the result is therefore 1.
    QCOMPARE(core.WindowRecordCount(), std::min(5, std::max(core.VisibleRecords(), 1)));
}

void TestDBLedgerCore::rowHeightRange_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    // Both ends of the range 10 to 30 are accepted. A value outside it is ignored, not moved to
    // the nearest end, so 9 and 31 both leave the default of 15.
    QTest::newRow("9 ignored") << 9 << 15;
    QTest::newRow("10 taken") << 10 << 10;
    QTest::newRow("30 taken") << 30 << 30;
    QTest::newRow("31 ignored") << 31 << 15;
}

void TestDBLedgerCore::rowHeightRange()
{
    QFETCH(int, value);
    TDBLedgerCore core;
    TRecorder events;
    core.SetEvents(&events);
    core.CalcLayout(400, 150);
    core.SetRowHeight(value);
    QTEST(core.RowHeight(), "expected");
    // Holds after an ignored value too, so a refused height leaves the record height consistent
    // with the old one. The layout was computed before the change and is not asked for again here.
    QCOMPARE(core.RecordHeight(), core.RowHeight() + 1);
}

void TestDBLedgerCore::hitTest_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("showHeader");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("rowDef");
    QTest::addColumn<int>("cell"); // -1: no cell

    const QString std = QStringLiteral("F70,V100,V50");
    // The slot is (y - 1) div 16, with slot 0 as the title band. So y = 17 to 32 is row 1, and 33
    // is the first pixel of row 2.
    QTest::newRow("title of the first cell") << std << true << QPoint(10, 5) << 0 << 0 << 0;
    QTest::newRow("top outline is the title band") << std << true << QPoint(10, 0) << 0 << 0 << 0;
    QTest::newRow("first record") << std << true << QPoint(10, 17) << 1 << 0 << 0;
    QTest::newRow("last pixel of first slot") << std << true << QPoint(10, 32) << 1 << 0 << 0;
    QTest::newRow("second record") << std << true << QPoint(10, 33) << 2 << 0 << 0;
    QTest::newRow("second cell") << std << true << QPoint(71, 20) << 1 << 0 << 1;
    // A cell's Right is not part of its hit area: x = 70 belongs neither to the first cell, ending
    // there, nor to the second, starting at 71. A point that no cell claims falls back to the last
    // cell of the line.
    QTest::newRow("separator is the last cell") << std << true << QPoint(70, 20) << 1 << 0 << 2;
    QTest::newRow("last cell") << std << true << QPoint(300, 20) << 1 << 0 << 2;
    QTest::newRow("right of the last cell's span") << std << true << QPoint(398, 20) << 1 << 0 << 2;
    // The fallback does not apply on the outlines or beyond them. At x = 0 and from x = 399 on
    // there is no cell, even though the row is still known.
    QTest::newRow("left outline") << std << true << QPoint(0, 20) << 1 << 0 << -1;
    QTest::newRow("right outline") << std << true << QPoint(399, 20) << 1 << 0 << -1;
    QTest::newRow("past the right edge") << std << true << QPoint(450, 20) << 1 << 0 << -1;
    QTest::newRow("short line: right of it") << "F50,F50" << true << QPoint(300, 20) << 1 << 0 << 1;
    // Records are 32 pixels high here. For y = 52, 51 div 32 = 1 gives the row, and the remaining
    // 19 pixels fall in the second line, where 350 lies in the fixed cell 338-398.
    QTest::newRow("two lines: second line")
        << "F70,V100|V100,F60" << true << QPoint(350, 52) << 1 << 1 << 1;
    QTest::newRow("two lines: first line")
        << "F70,V100|V100,F60" << true << QPoint(350, 40) << 1 << 0 << 1;
    // Row numbers of records start at 1 with or without titles. Without the band the top slot is
    // already row 1, so 0 keeps its meaning as the title.
    QTest::newRow("no header: top slot is a record")
        << std << false << QPoint(10, 5) << 1 << 0 << 0;
    QTest::newRow("no header: second slot") << std << false << QPoint(10, 17) << 2 << 0 << 0;
}

void TestDBLedgerCore::hitTest()
{
    QFETCH(QString, rows);
    QFETCH(bool, showHeader);
    QFETCH(QPoint, point);
    QFETCH(int, cell);
    TDBLedgerCore core;
    defineRows(core, rows);
    core.SetShowHeader(showHeader);
    core.CalcLayout(400, 150);

    // Inactive: nothing is ever hit.
    QVERIFY(!core.HitTest(point.x(), point.y()));

    core.Activate(20);
    const TLedgerHit hit = core.HitTest(point.x(), point.y());
    QTEST(hit.Row, "row");
    // A hit converts to true only when it has a cell. The row is filled in even when the
    // conversion gives false, which is why it is checked before this branch.
    if (cell < 0) {
        QVERIFY(!hit);
        return;
    }
    QVERIFY(hit);
    QTEST(hit.RowDef, "rowDef");
    QCOMPARE(hit.CellIndex, cell);
    QCOMPARE(hit.Cell, core.RowDefs().Items(hit.RowDef)->CellDefs().Items(cell));
}

void TestDBLedgerCore::hitTestSkipsHiddenCells()
{
    TDBLedgerCore core;
    standardCore(core, 10);
    TDBLedgerCellDefs &cells = core.RowDefs().Items(0)->CellDefs();
    cells.Items(0)->SetVisible(false); // keeps 0-70 while cell 1 now starts at 0
    // The two variable cells now share 397 pixels as 264 and 133. At x = 10 both the hidden cell 0
    // and cell 1 contain the point, so the search has to skip hidden cells to find the right one.
    QCOMPARE(geometry(cells), QStringLiteral("0-70 0-264 265-398"));
    TLedgerHit hit = core.HitTest(10, 20);
    QCOMPARE(hit.Cell, cells.Items(1));

    // A hidden last cell is not the fallback either.
    cells.Items(0)->SetVisible(true);
    cells.Items(2)->SetVisible(false);
    hit = core.HitTest(70, 20); // the separator
    QCOMPARE(hit.Cell, cells.Items(1));

    // A line whose cells are all hidden has nothing to hit.
    for (int i = 0; i < cells.Count(); ++i)
        cells.Items(i)->SetVisible(false);
    // With no visible cell there is no fallback left, so the hit is empty although the point lies
    // inside a record.
    QVERIFY(!core.HitTest(100, 20));
}

void TestDBLedgerCore::navigation_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("active");
    QTest::addColumn<bool>("handled");

    using L = QList<int>;
    // A page is the full eight slots, so the current record goes from 0 to 8. The window moves
    // only as far as needed to show it: records 1 to 8, with the current one in the last slot.
    QTest::newRow("page down from first") << 100 << L{Qt::Key_PageDown} << 8 << 1 << 7 << true;
    QTest::newRow("two pages down")
        << 100 << L{Qt::Key_PageDown, Qt::Key_PageDown} << 16 << 9 << 7 << true;
    // After two pages the window is 9 to 16. Going back to record 8 leaves it by one at the top,
    // so the window starts at 8 and the current record sits in slot 0.
    QTest::newRow("down and back up a page")
        << 100 << L{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp} << 8 << 8 << 0 << true;
    QTest::newRow("end from first") << 100 << L{Qt::Key_End} << 99 << 92 << 7 << true;
    QTest::newRow("end then home") << 100 << L{Qt::Key_End, Qt::Key_Home} << 0 << 0 << 0 << true;
    QTest::newRow("up at the first") << 100 << L{Qt::Key_Up} << 0 << 0 << 0 << true;
    QTest::newRow("down") << 100 << L{Qt::Key_Down} << 1 << 0 << 1 << true;
    QTest::newRow("right is down") << 100 << L{Qt::Key_Right, Qt::Key_Right} << 2 << 0 << 2 << true;
    QTest::newRow("left is up") << 100 << L{Qt::Key_Down, Qt::Key_Down, Qt::Key_Left} << 1 << 0 << 1
                                << true;
    QTest::newRow("down past the window") << 100 << L(9, Qt::Key_Down) << 9 << 2 << 7 << true;
    QTest::newRow("end then up stays in window")
        << 100 << L{Qt::Key_End, Qt::Key_Up} << 98 << 92 << 6 << true;
    QTest::newRow("page up at the end")
        << 100 << L{Qt::Key_End, Qt::Key_PageUp} << 91 << 91 << 0 << true;
    // The second page would reach 16, but the move stops at the last of 12 records, 11. The window
    // ends there as well and starts at 4.
    QTest::newRow("page down past the end")
        << 12 << L{Qt::Key_PageDown, Qt::Key_PageDown} << 11 << 4 << 7 << true;
    QTest::newRow("fewer records than slots: page down")
        << 3 << L{Qt::Key_PageDown} << 2 << 0 << 2 << true;
    QTest::newRow("fewer records than slots: end") << 3 << L{Qt::Key_End} << 2 << 0 << 2 << true;
    // The key counts as handled although there is nowhere to go. Handled tells that the key is a
    // navigation key of an active core, not that the record changed.
    QTest::newRow("empty: end") << 0 << L{Qt::Key_End} << -1 << 0 << 0 << true;
    QTest::newRow("other key") << 100 << L{Qt::Key_Delete} << 0 << 0 << 0 << false;
    QTest::newRow("letter") << 100 << L{Qt::Key_A} << 0 << 0 << 0 << false;
}

void TestDBLedgerCore::navigation()
{
    QFETCH(int, records);
    QFETCH(QList<int>, keys);
    QFETCH(bool, handled);
    TDBLedgerCore core;
    standardCore(core, records);
    QCOMPARE(core.VisibleRecords(), 8);
    QCOMPARE(core.CurrentRecord(), records > 0 ? 0 : -1);
    // The result is compared after each key, so all keys in one table row must share the same
    // expected answer.
    for (int key : keys)
        QCOMPARE(core.KeyDown(key), handled);
    QTEST(core.CurrentRecord(), "current");
    QTEST(core.TopRecord(), "top");
    QTEST(core.ActiveRecord(), "active");
    // The window is filled whenever enough records follow its top. With 3 records it holds 3 and
    // in the empty case 0.
    QCOMPARE(core.WindowRecordCount(), std::min(records - core.TopRecord(), 8));
}

void TestDBLedgerCore::navigationScrollEvents()
{
    TDBLedgerCore core;
    TRecorder events;
    core.SetEvents(&events);
    standardCore(core, 100);
    // Drops what activation announced, so the list below holds the moves of this test only. The
    // scroll list is not cleared, and its entries are read from the end.
    events.currents.clear();

    core.MoveNext(); // inside the window: no scroll
    // The move is reported even with a distance of 0, because the marked slot changes from 0 to 1
    // and both need to be known.
    QCOMPARE(events.scrolls.last(), (QList<int>{0, 0, 1}));
    core.MovePageDown(); // current 9, window 2..9
    QCOMPARE(events.scrolls.last(), (QList<int>{2, 1, 7}));
    core.MoveLast();
    // The window top goes from 2 to 92, a distance of 90 records, while the current record stays
    // in the last slot.
    QCOMPARE(events.scrolls.last(), (QList<int>{90, 7, 7}));
    const int count = int(events.scrolls.size());
    core.MoveNext(); // at the end: nothing happens
    QCOMPARE(events.scrolls.size(), count);
    QCOMPARE(events.currents, (QList<int>{1, 9, 99}));
    QCOMPARE(core.RecordOfSlot(0), 92);
    QCOMPARE(core.RecordOfSlot(7), 99);
    // Slots are counted from 0, so the eighth is 7. A slot outside the window gives -1 instead of
    // a record number.
    QCOMPARE(core.RecordOfSlot(8), -1);
}

void TestDBLedgerCore::inactiveMovesNothing()
{
    TDBLedgerCore core;
    TRecorder events;
    core.SetEvents(&events);
    // The layout is complete but the core is not activated, so what follows tests the missing
    // activation and not missing geometry.
    standardCore(core, -1);
    QVERIFY(!core.KeyDown(Qt::Key_Down));
    core.MoveLast();
    core.ScrollRequest(TLedgerScrollCode::Bottom);
    core.SetCurrentRecord(5);
    QCOMPARE(core.CurrentRecord(), -1);
    QVERIFY(events.scrolls.isEmpty());
    QVERIFY(events.currents.isEmpty());
    QCOMPARE(core.WindowRecordCount(), 0);
}

void TestDBLedgerCore::scrollInfo_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("moveTo");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("positionMax");
    QTest::addColumn<bool>("enabled");

    // Positions count from 1, and the maximum is records + page - 1 = 107. A scroll bar stops its
    // thumb at maximum - page + 1, which gives 100, the number of records.
    QTest::newRow("first of 100") << 100 << 0 << 1 << 107 << 8 << 1 << 100 << true;
    QTest::newRow("middle of 100") << 100 << 49 << 1 << 107 << 8 << 50 << 100 << true;
    QTest::newRow("last of 100") << 100 << 99 << 1 << 107 << 8 << 100 << 100 << true;
    // The only reachable position is 1, equal to the minimum, so there is nothing to scroll and
    // the bar is disabled. Two records are enough to enable it.
    QTest::newRow("one record: disabled") << 1 << 0 << 1 << 8 << 8 << 1 << 1 << false;
    QTest::newRow("two records") << 2 << 1 << 1 << 9 << 8 << 2 << 2 << true;
}

void TestDBLedgerCore::scrollInfo()
{
    QFETCH(int, records);
    QFETCH(int, moveTo);
    TDBLedgerCore core;
    standardCore(core, records);
    core.SetCurrentRecord(moveTo);
    const TLedgerScrollInfo info = core.ScrollInfo();
    QTEST(info.Min, "min");
    QTEST(info.Max, "max");
    QTEST(info.Page, "page");
    QTEST(info.Pos, "pos");
    QTEST(info.PositionMax(), "positionMax");
    QTEST(info.Enabled(), "enabled");

    // While inserting the thumb keeps where it was.
    core.SetDataState(TLedgerDataState::Insert);
    // The argument is the position the thumb has now. It is returned unchanged in the insert state
    // and ignored in the edit state, where the position follows the current record again.
    QCOMPARE(core.ScrollInfo(77).Pos, 77);
    core.SetDataState(TLedgerDataState::Edit);
    QCOMPARE(core.ScrollInfo(77).Pos, moveTo + 1);
}

void TestDBLedgerCore::scrollRequests_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("trackPos");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("top");

    using C = TLedgerScrollCode;
    QTest::newRow("line down") << 0 << int(C::LineDown) << 0 << 1 << 0;
    QTest::newRow("line up at first") << 0 << int(C::LineUp) << 0 << 0 << 0;
    // The start at 50 has the window 46 to 53. Record 49 is inside it, so the top stays at 46.
    QTest::newRow("line up") << 50 << int(C::LineUp) << 0 << 49 << 46;
    QTest::newRow("page down") << 0 << int(C::PageDown) << 0 << 8 << 1;
    QTest::newRow("page up") << 50 << int(C::PageUp) << 0 << 42 << 42;
    QTest::newRow("top") << 50 << int(C::Top) << 0 << 0 << 0;
    QTest::newRow("bottom") << 0 << int(C::Bottom) << 0 << 99 << 92;
    QTest::newRow("tracking moves nothing") << 0 << int(C::ThumbTrack) << 60 << 0 << 0;
    QTest::newRow("released at 0") << 50 << int(C::ThumbPosition) << 0 << 0 << 0;
    // Thumb positions are one higher than record numbers. Position 1 is the first record, and 0 is
    // treated the same way.
    QTest::newRow("released at 1") << 50 << int(C::ThumbPosition) << 1 << 0 << 0;
    QTest::newRow("released in the window") << 0 << int(C::ThumbPosition) << 5 << 4 << 0;
    // Position 50 is record 49, outside the window 0 to 7. The window is placed four records above
    // it, at 45, unlike key movement, which scrolls only as far as needed.
    QTest::newRow("released far: centred") << 0 << int(C::ThumbPosition) << 50 << 49 << 45;
    // Centring record 98 would put the top at 94, but the last full window of 100 records starts
    // at 92, so the top is limited to that.
    QTest::newRow("released near the end") << 0 << int(C::ThumbPosition) << 99 << 98 << 92;
    QTest::newRow("released at the count") << 0 << int(C::ThumbPosition) << 100 << 99 << 92;
    QTest::newRow("released past the count") << 0 << int(C::ThumbPosition) << 150 << 99 << 92;
}

void TestDBLedgerCore::scrollRequests()
{
    QFETCH(int, start);
    QFETCH(int, code);
    QFETCH(int, trackPos);
    TDBLedgerCore core;
    standardCore(core, 100);
    core.SetCurrentRecord(start); // 50 is centred: window 46..53
    // The code travels through the table as an int and is turned back into the enumeration here.
    // The track position matters only for the thumb codes.
    core.ScrollRequest(TLedgerScrollCode(code), trackPos);
    QTEST(core.CurrentRecord(), "current");
    QTEST(core.TopRecord(), "top");
}

void TestDBLedgerCore::unsequencedScrollBar_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("released");
    QTest::addColumn<int>("current");

    // Without sequence numbers the bar only knows three resting places: 0 for the first record, 4
    // for the last and 2 for anything between.
    QTest::newRow("at the beginning") << 0 << 0 << 2 << 0;
    QTest::newRow("in between") << 50 << 2 << 2 << 50;
    QTest::newRow("at the end") << 99 << 4 << 2 << 99;
    QTest::newRow("released at 0") << 50 << 2 << 0 << 0;
    // A release next to the middle is a page move: 1 goes back from 50 to 42 and 3 goes on to 58.
    // The ends 0 and 4 jump to the first and last record, while 2 moves nothing.
    QTest::newRow("released at 1") << 50 << 2 << 1 << 42;
    QTest::newRow("released at 3") << 50 << 2 << 3 << 58;
    QTest::newRow("released at 4") << 50 << 2 << 4 << 99;
}

void TestDBLedgerCore::unsequencedScrollBar()
{
    QFETCH(int, start);
    QFETCH(int, released);
    TDBLedgerCore core;
    standardCore(core, 100);
    core.SetSequenced(false);
    core.SetCurrentRecord(start);
    const TLedgerScrollInfo info = core.ScrollInfo();
    QCOMPARE(info.Min, 0);
    QCOMPARE(info.Max, 4);
    QCOMPARE(info.Page, 0);
    QTEST(info.Pos, "pos");
    core.ScrollRequest(TLedgerScrollCode::ThumbPosition, released);
    QTEST(core.CurrentRecord(), "current");
}

void TestDBLedgerCore::sortCycle_data()
{
    QTest::addColumn<QList<int>>("before"); // sort states of the three cells
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QList<int>>("after");

    using L = QList<int>;
    // State 0 is unsorted, 2 is down and 1 is up. A click starts with 2 and then alternates
    // between 2 and 1, so clicking never brings a title back to 0.
    QTest::newRow("none gives down") << L{0, 0, 0} << 1 << L{0, 2, 0};
    QTest::newRow("down gives up") << L{0, 2, 0} << 1 << L{0, 1, 0};
    QTest::newRow("up gives down") << L{0, 1, 0} << 1 << L{0, 2, 0};
    QTest::newRow("another column clears the first") << L{2, 0, 0} << 1 << L{0, 2, 0};
    // The clicked title begins at 2 whatever state the other one had. The direction is not carried
    // over, and at most one title has a state afterwards.
    QTest::newRow("another column in up state") << L{1, 0, 0} << 2 << L{0, 0, 2};
}

void TestDBLedgerCore::sortCycle()
{
    QFETCH(QList<int>, before);
    QFETCH(int, clicked);
    TDBLedgerCore core;
    TRecorder events;
    core.SetEvents(&events);
    standardCore(core, 10);
    TDBLedgerCellDefs &cells = core.RowDefs().Items(0)->CellDefs();
    for (int i = 0; i < 3; ++i) {
        cells.Items(i)->SetAllowClickTitle(true);
        cells.Items(i)->SetShowSortIcon(true);
        cells.Items(i)->SetSortState(before.at(i));
    }
    // Computed after the setters, so the point follows the cells' present positions. The y of 8
    // lies within the title band of 16 pixels.
    const QPoint centre((cells.Items(clicked)->Left() + cells.Items(clicked)->Right()) / 2, 8);
    const TLedgerHit hit = core.MouseDown(centre.x(), centre.y());
    QCOMPARE(hit.Cell, cells.Items(clicked));
    QVERIFY(cells.Items(clicked)->TitlePressed());
    QVERIFY(events.titles.contains(cells.Items(clicked)));
    QCOMPARE(core.CurrentRecord(), 0); // a title press moves no record

    // The state changes on release. The title still counts as pressed after this call, and the
    // caller has to end that with ReleaseTitle once it has dealt with the click.
    const TLedgerClick click = core.MouseUp();
    QCOMPARE(click.Kind, TLedgerClick::TitleClick);
    QCOMPARE(click.Cell, cells.Items(clicked));
    QList<int> after;
    for (int i = 0; i < 3; ++i)
        after << cells.Items(i)->SortState();
    QTEST(after, "after");
    QVERIFY(cells.Items(clicked)->TitlePressed()); // until its handler has run
    core.ReleaseTitle(click.Cell);
    QVERIFY(!cells.Items(clicked)->TitlePressed());
}

void TestDBLedgerCore::titleWithoutSortIcon()
{
    TDBLedgerCore core;
    standardCore(core, 10);
    TDBLedgerCellDefItem *cell = core.RowDefs().Items(0)->CellDefs().Items(0);
    // No clicks allowed: nothing pressed, no click.
    core.MouseDown(10, 8);
    QVERIFY(!cell->TitlePressed());
    QCOMPARE(core.MouseUp().Kind, TLedgerClick::None);
    // Clicks without the glyph: a click, the state stays.
    cell->SetAllowClickTitle(true);
    // A state is set by hand to show that clicking leaves it alone when the glyph is off: it would
    // otherwise go from 1 to 2.
    cell->SetSortState(1);
    core.MouseDown(10, 8);
    const TLedgerClick click = core.MouseUp();
    QCOMPARE(click.Kind, TLedgerClick::TitleClick);
    QCOMPARE(cell->SortState(), 1);
    // A release without a press does nothing.
    QCOMPARE(core.MouseUp().Kind, TLedgerClick::None);
}

void TestDBLedgerCore::clickSelectsRecord_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("clickRow"); // 0: no cell click

    QTest::newRow("third slot") << 100 << 0 << 50 << 2 << 3;
    // Starting at 8 makes the window 1 to 8, so the first slot holds record 1 and not record 0.
    // The click row is the slot number, not the record number.
    QTest::newRow("first slot after paging") << 100 << 8 << 20 << 1 << 1;
    // The point is in row 6, while only three records exist. The current record stays where it was
    // and the release reports no click.
    QTest::newRow("empty slot below the records") << 3 << 1 << 100 << 1 << 0;
    QTest::newRow("last record") << 3 << 0 << 50 << 2 << 3;
    // 145 div 16 = 9 is one more than the eight record slots. The strip below the last slot
    // selects nothing, although record 8 exists.
    QTest::newRow("below the last slot") << 100 << 0 << 146 << 0 << 0;
}

void TestDBLedgerCore::clickSelectsRecord()
{
    QFETCH(int, records);
    QFETCH(int, start);
    QFETCH(int, y);
    QFETCH(int, clickRow);
    TDBLedgerCore core;
    standardCore(core, records);
    // MoveBy scrolls only as far as needed to show the target, which the case after paging relies
    // on for its window.
    core.MoveBy(start);
    core.MouseDown(100, y);
    QTEST(core.CurrentRecord(), "current");
    const TLedgerClick click = core.MouseUp();
    QCOMPARE(click.Kind, clickRow ? TLedgerClick::CellClick : TLedgerClick::None);
    QCOMPARE(click.Row, clickRow);
}

void TestDBLedgerCore::doubleClickAllowed_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("record") << 10 << QPoint(100, 20) << true;
    QTest::newRow("title") << 10 << QPoint(100, 5) << false;
    // Row 3 has no record when there are only two, so the double click is refused although the
    // point lies over a cell.
    QTest::newRow("empty slot") << 2 << QPoint(100, 60) << false;
    QTest::newRow("outline") << 10 << QPoint(0, 20) << false;
    QTest::newRow("right outline") << 10 << QPoint(399, 20) << false;
}

void TestDBLedgerCore::doubleClickAllowed()
{
    QFETCH(int, records);
    QFETCH(QPoint, point);
    TDBLedgerCore core;
    standardCore(core, records);
    QTEST(core.DoubleClickAllowed(point.x(), point.y()), "allowed");
}

void TestDBLedgerCore::textColour_data()
{
    QTest::addColumn<QColor>("brush");
    QTest::addColumn<QColor>("text");
    // Each channel is taken from 255: 208 and 248 become 47 and 7. The text is therefore the
    // inverse of its background and not simply black or white.
    QTest::newRow("white") << QColor(255, 255, 255) << QColor(0, 0, 0);
    QTest::newRow("black") << QColor(0, 0, 0) << QColor(255, 255, 255);
    QTest::newRow("editing blue") << QColor(0, 0, 255) << QColor(255, 255, 0);
    QTest::newRow("light green") << QColor(208, 248, 208) << QColor(47, 7, 47);
    QTest::newRow("named colour") << QColor(Qt::red) << QColor(0, 255, 255);
}

void TestDBLedgerCore::textColour()
{
    QFETCH(QColor, brush);
    QTEST(TDBLedgerCore::TextColorFor(brush), "text");
}

void TestDBLedgerCore::cellColour()
{
    TDBLedgerCore core;
    standardCore(core, -1);
    TDBLedgerRowDefItem *row = core.RowDefs().Items(0);
    // Inactive: no slot is marked.
    QCOMPARE(core.CellColor(row, 0), QColor(208, 248, 208));
    // Active but empty: there is no current row to mark.
    core.Activate(0);
    QCOMPARE(core.CellColor(row, 0), QColor(208, 248, 208));
    QCOMPARE(core.CurrentRecord(), -1);
    // The count goes from 0 to 10 without a new activation. The first record becomes current, so
    // moving by 2 marks slot 2.
    core.DataSetChanged(10);
    core.MoveBy(2);
    core.SetIndicatorColor(Qt::black);
    QCOMPARE(core.CellColor(row, 2), QColor(Qt::black));
    QCOMPARE(core.CellColor(row, 1), QColor(208, 248, 208));
    core.SetDataState(TLedgerDataState::Edit);
    // While editing or inserting, blue replaces the indicator colour set above, for the current
    // slot only.
    QCOMPARE(core.CellColor(row, 2), QColor(0, 0, 255));
    core.SetDataState(TLedgerDataState::Insert);
    QCOMPARE(core.CellColor(row, 2), QColor(0, 0, 255));
}

void TestDBLedgerCore::rectangles()
{
    TDBLedgerCore core;
    standardCore(core, 10);
    const TDBLedgerCellDefs &cells = core.RowDefs().Items(0)->CellDefs();
    // Title: (Left + 1, Top + 1, Right + 2, Bottom + 1).
    QCOMPARE(core.TitleRect(cells.Items(1)), QRect(QPoint(72, 1), QPoint(289, 16)));
    // A press repaints the title with both its bevels.
    QVERIFY(core.TitlePressRect(cells.Items(1)).contains(core.TitleRect(cells.Items(1))));
    // Data cell in slot 2: one more pixel at the right unless at the edge.
    QCOMPARE(core.DataCellRect(cells.Items(0), 2), QRect(QPoint(1, 49), QPoint(71, 65)));
    QCOMPARE(core.DataCellRect(cells.Items(2), 2), QRect(QPoint(290, 49), QPoint(398, 65)));
    QCOMPARE(core.SlotTop(0), 17);
    // The band covers the full client width including both outlines. It ends at 33, which is also
    // the top of slot 1, so neighbouring bands overlap by one pixel.
    QCOMPARE(core.SlotBand(0), QRect(QPoint(0, 17), QPoint(399, 33)));
    // The outline pixel and nine slots of 16 make 145. The data area ends just above, at 144, so
    // the two do not overlap.
    QCOMPARE(core.FreeArea().top(), 145);
    QCOMPARE(core.DataArea(), QRect(QPoint(1, 17), QPoint(398, 144)));
    // Without the title band the records start at the top.
    core.SetShowHeader(false);
    core.CalcLayout();
    QCOMPARE(core.SlotTop(0), 1);
    QCOMPARE(core.DataCellRect(cells.Items(0), 0).top(), 1);
}

void TestDBLedgerCore::modelChanges_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("change"); // "+first,count" "-first,count" "=count"
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("top");
    QTest::addColumn<bool>("announced");

    // The current record is followed, not its number: five records in front turn 50 into 55. The
    // window moves along from 46 to 51, so the record keeps its slot.
    QTest::newRow("insert before current") << 50 << "+0,5" << 55 << 51 << true;
    QTest::newRow("insert after current") << 50 << "+60,5" << 50 << 46 << false;
    QTest::newRow("remove before current") << 50 << "-0,10" << 40 << 36 << true;
    // The following record takes over number 50. The change is announced although the number is
    // the same, because another record is now current.
    QTest::newRow("remove the current record") << 50 << "-50,1" << 50 << 46 << true;
    // 95 records remain, so the current one falls back to 94 and the top to 95 - 8 = 87, keeping
    // the window full.
    QTest::newRow("remove the last records") << 99 << "-95,5" << 94 << 87 << true;
    QTest::newRow("remove everything") << 50 << "-0,100" << -1 << 0 << true;
    QTest::newRow("reset to fewer") << 99 << "=20" << 19 << 12 << true;
    // A reset cannot tell which record is which, so the number is kept if it is still in range.
    // Since it did not change, nothing is announced.
    QTest::newRow("reset to more") << 50 << "=200" << 50 << 46 << false;
}

void TestDBLedgerCore::modelChanges()
{
    QFETCH(int, start);
    QFETCH(QString, change);
    TDBLedgerCore core;
    TRecorder events;
    core.SetEvents(&events);
    standardCore(core, 100);
    core.SetCurrentRecord(start);
    events.currents.clear();
    // The sign is cut off before splitting. The form with "=" has a single number, so only the
    // other two may read the second one.
    const QStringList n = change.mid(1).split(',');
    if (change.startsWith('+'))
        core.RecordsInserted(n.at(0).toInt(), n.at(1).toInt());
    else if (change.startsWith('-'))
        core.RecordsRemoved(n.at(0).toInt(), n.at(1).toInt());
    else
        core.DataSetChanged(n.at(0).toInt());
    QTEST(core.CurrentRecord(), "current");
    QTEST(core.TopRecord(), "top");
    QTEST(!events.currents.isEmpty(), "announced");
    // Holds after everything was removed too: the active slot is then 0 and the buffer still has
    // at least one place.
    QVERIFY(core.ActiveRecord() >= 0 && core.ActiveRecord() < core.BufferCount());
}

void TestDBLedgerCore::definitionsCopyAndLookup()
{
    TDBLedgerCore core;
    TRecorder events;
    core.SetEvents(&events);
    standardCore(core, 10);
    TDBLedgerCellDefItem *cell = core.RowDefs().Items(0)->CellDefs().Items(1);
    cell->SetDispName(QStringLiteral("Amount"));
    cell->SetAlignment(TLedgerAlignment::Right);
    cell->SetSortState(2);
    // The field is named "F0_1", so the search does not distinguish upper and lower case. An
    // unknown name gives a null pointer, which callers have to check.
    QCOMPARE(core.FindCellDef(QStringLiteral("f0_1")), cell);
    QCOMPARE(core.FindCellDef(QStringLiteral("nothing")), nullptr);
    QVERIFY(cell->HasField());

    TDBLedgerRowDefs copy;
    copy.Assign(core.RowDefs());
    const TDBLedgerCellDefItem *copied = copy.Items(0)->CellDefs().Items(1);
    QCOMPARE(copied->DispName(), QStringLiteral("Amount"));
    QCOMPARE(copied->Alignment(), TLedgerAlignment::Right);
    QCOMPARE(copied->SortState(), 2);
    QCOMPARE(copied->FieldName(), QStringLiteral("F0_1"));
    QVERIFY(!copied->HasField()); // no ledger, no binding

    // Assigning definitions lays them out again.
    copy.Items(0)->CellDefs().Items(0)->SetWidth(100);
    events.repaints = 0;
    core.SetRowDefs(copy);
    // The changed first width leaves 398 - 100 - 2 = 296 for the variable cells, shared as 197 and
    // 99.
    QCOMPARE(geometry(core.RowDefs().Items(0)->CellDefs()),
             QStringLiteral("0-100 101-298 299-398"));
    QVERIFY(events.repaints > 0);
    // The copy had no field bound while it stood alone. Once the definitions belong to the core,
    // its lookup finds the field by name again.
    QVERIFY(core.RowDefs().Items(0)->CellDefs().Items(1)->HasField());

    // Changing a field name drops the binding.
    TDBLedgerCellDefItem *renamed = core.RowDefs().Items(0)->CellDefs().Items(0);
    // The new name does not begin with F, so the lookup used here gives -1 for it.
    renamed->SetFieldName(QStringLiteral("Unknown"));
    QVERIFY(!renamed->HasField());

    // ClearSortIcons clears and repaints only the titles that had a state.
    events.titles.clear();
    core.ClearSortIcons();
    // The sort state 2 of the second cell came through both assignments. It is the only state set,
    // so exactly one title is reported.
    QCOMPARE(events.titles.size(), 1);
    QCOMPARE(core.RowDefs().Items(0)->CellDefs().Items(1)->SortState(), 0);
}

// Starts the tests with a plain core application, as colours, rectangles and key codes need no
// display. The generated moc text has to be included after it because the class with Q_OBJECT is
// declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestDBLedgerCore)
#include "tst_dbledger_core.moc"
