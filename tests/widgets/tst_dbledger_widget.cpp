/*
 * Drives the ledger widget through painting, mouse, keyboard, scroll bar and model changes, and
 * checks the result by reading pixels from grabbed images, querying the widget and counting
 * signals. Most tests build a TLedgerFixture, stop at once if its window never became ready, act
 * on the ledger, then compare. Pixel checks take their coordinates from the ledger's own layout or
 * from fixed points in a 400 by 150 viewport, so they depend on the fixture's sizes and on the
 * ledger starting without focus. Table-driven tests get their cases from the matching _data
 * function. The last test links the ledger to a TRecordSet and checks that the current record
 * travels both ways.
 */
#include "DBLedger.h"
#include "RecordSet.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QWheelEvent>
#include <QtTest>

namespace {

// Expected colours of the painted ledger: green fills records that are not current as well as
// empty slots, gray draws record lines and the unfocused outline, silver separates cells and backs
// the glyph images. Gray at 128 stays above the limit of 110 in dark(), so lines are not mistaken
// for text when dark pixels are counted.
const QColor kGreen(208, 248, 208);
const QColor kGray(128, 128, 128);
const QColor kSilver(192, 192, 192);

// Builds three text columns with upper-case headers; the parent owns the model. Record i reads
// "Name i", "i.00" and "memo", so a test can tell from the text which record it is looking at.
// With zero rows the headers still exist, which gives an empty model that has fields.
QStandardItemModel *makeModel(int rows, QObject *parent)
{
    auto *model = new QStandardItemModel(0, 3, parent);
    model->setHorizontalHeaderLabels({"NAME", "AMOUNT", "MEMO"});
    for (int i = 0; i < rows; ++i)
        model->appendRow({new QStandardItem(QStringLiteral("Name %1").arg(i)),
                          new QStandardItem(QStringLiteral("%1.00").arg(i)),
                          new QStandardItem(QStringLiteral("memo"))});
    return model;
}

// A shown ledger of one line: "name" (variable) and "Amount" (fixed 80, right
// aligned) over a model of `rows` records; a 400 by 150 client area.
class TLedgerFixture
{
public:
    // Sets up the cells and sizes before the window is shown, then waits for exposure and
    // activation. A constructor cannot end the running test, so the outcome is kept in ok and each
    // test using the fixture verifies it first. Passing false for setModel builds the model but
    // leaves the ledger without one.
    explicit TLedgerFixture(int rows = 5, bool setModel = true) : ledger(&window), edit(&window)
    {
        model = makeModel(rows, &owner);
        // The ledger already has one row definition with one cell; that cell becomes "name", and
        // only the amount cell is added. The field names differ in case from the model's headers,
        // so every lookup through them also relies on case being ignored.
        TDBLedgerCellDefs &cells = ledger.RowDefs().Items(0)->CellDefs();
        cells.Items(0)->SetFieldName(QStringLiteral("name"));
        amount = cells.Add();
        amount->SetFieldName(QStringLiteral("Amount"));
        amount->SetWidthType(laFixed);
        amount->SetWidth(80);
        amount->SetAlignment(TLedgerAlignment::Right);
        // The scroll bar's width is added so that the viewport, not the whole widget, is 400 wide.
        // Tests that use x positions such as 350 or 390 depend on it.
        ledger.resize(400 + ledger.verticalScrollBar()->sizeHint().width(), 150);
        if (setModel)
            ledger.SetModel(model);
        // The edit stands below the ledger's 150 pixels and inside the window's 200, so it can
        // hold the focus without covering any of the ledger.
        edit.move(0, 160);
        window.resize(ledger.width(), 200);
        window.show();
        ok = QTest::qWaitForWindowExposed(&window);
        window.activateWindow();
        edit.setFocus(); // the ledger starts without the focus
        // Without an active window, focus changes would not take effect, and with a focused ledger
        // the outline would be black instead of gray. Both conditions therefore belong to
        // readiness.
        ok = ok && QTest::qWaitForWindowActive(&window) && !ledger.hasFocus();
    }
    TDBLedgerCellDefItem *name() { return ledger.RowDefs().Items(0)->CellDefs().Items(0); }
    TDBLedgerCore &core() { return ledger.Core(); }
    QImage image() { return ledger.viewport()->grab().toImage(); }
    QWidget *vp() { return ledger.viewport(); }
    // A point inside a record slot's first cell.
    QPoint slotPoint(int slot) { return QPoint(60, core().SlotTop(slot) + 8); }
    int cw() { return ledger.viewport()->width(); }
    int ch() { return ledger.viewport()->height(); }

    // The order of these members matters. The window is constructed before its two children, and
    // destruction runs backwards: edit and ledger go first and leave their parent, so the window
    // does not delete them a second time. The owner goes last, so the model outlives the ledger
    // that shows it.
    QObject owner;
    QStandardItemModel *model = nullptr;
    QWidget window;
    TDBLedger ledger;
    QLineEdit edit;
    // Points into the ledger's cell definitions and is not owned here.
    TDBLedgerCellDefItem *amount = nullptr;
    bool ok = false;
};

// Counts the pixels in an area that pass the test. The area is first cut to the image, so a
// rectangle reaching past an edge never reads outside it, and one wholly outside gives zero.
// Callers ask for more than a few pixels to prove that text is there, or for exactly zero to prove
// that it is not.
int countPixels(const QImage &image, const QRect &area, const std::function<bool(QColor)> &test)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (test(image.pixelColor(x, y)))
                ++n;
    return n;
}

// Takes a pixel as text when all three channels are below 110. Black and the green's complement
// (47, 7, 47) pass; gray lines, silver lines, red text and the light fills do not.
bool dark(QColor c)
{
    return c.red() < 110 && c.green() < 110 && c.blue() < 110;
}

} // namespace

// Each private slot is a test that QtTest runs by itself, with X_data supplying the rows for X.
// Every test creates its own ledger, so none depends on what an earlier one left behind.
class TestDBLedgerWidget : public QObject
{
    Q_OBJECT
private slots:
    void readsFieldsByName();
    void paintsTitlesRecordsAndLines();
    void titlesShowWhole_data();
    void titlesShowWhole();
    void cellColourOverLineColour();
    void textColourIsTheComplement_data();
    void textColourIsTheComplement();
    void modelForegroundColoursTheText();
    void indicatorFrames_data();
    void indicatorFrames();
    void withoutModelAndEmpty();
    void drawCellHandler();
    void headerHiddenStartsAtTop();
    void sortGlyphs_data();
    void sortGlyphs();
    void pressedTitleIsSunken();
    void focusBlackensOutline();
    void clickSelectsRecord();
    void titleClickSortsEvenReleasedOutside();
    void doubleClicks_data();
    void doubleClicks();
    void keys_data();
    void keys();
    void scrollBarFollowsAndMoves();
    void wheelMovesRecords();
    void screenMatchesFullRepaint();
    void modelNotifications();
    void followsRecordSet();
};

// Checks that cells are bound to columns by field name, without regard to case, and that the
// binding is worked out again when a name or the model's columns change. An unknown field gives
// column -1 rather than an error.
void TestDBLedgerWidget::readsFieldsByName()
{
    TLedgerFixture f(5);
    QVERIFY(f.ok);
    QCOMPARE(f.ledger.FieldColumn(QStringLiteral("AMOUNT")), 1);
    QCOMPARE(f.ledger.FieldColumn(QStringLiteral("memo")), 2);
    QCOMPARE(f.ledger.FieldColumn(QStringLiteral("nothing")), -1);
    QCOMPARE(f.ledger.FieldText(3, QStringLiteral("Name")), QStringLiteral("Name 3"));
    QCOMPARE(f.name()->Field(), 0);
    QCOMPARE(f.amount->Field(), 1);
    // Titles: the field's name from the model, DispName when set, FieldName when
    // the model has no such field.
    QCOMPARE(f.ledger.TitleText(f.name()), QStringLiteral("NAME"));
    f.amount->SetDispName(QStringLiteral("Amount $"));
    QCOMPARE(f.ledger.TitleText(f.amount), QStringLiteral("Amount $"));
    f.name()->SetFieldName(QStringLiteral("Missing"));
    QCOMPARE(f.name()->Field(), -1);
    QCOMPARE(f.ledger.TitleText(f.name()), QStringLiteral("Missing"));
    // Columns moved in the model are found again by name.
    f.name()->SetFieldName(QStringLiteral("memo"));
    // The new first column pushes the others one to the right, so "memo" goes from column 2 to 3.
    // A column number remembered from before the insertion would now point at AMOUNT.
    f.model->insertColumn(0);
    f.model->setHeaderData(0, Qt::Horizontal, QStringLiteral("EXTRA"));
    QCOMPARE(f.name()->Field(), 3);
    QCOMPARE(TDBLedger::DisplayText(QDate(2014, 3, 15)), QStringLiteral("03/15/2014"));
}

// Reads single pixels from one grabbed image to check each layer of the painting. Five records
// fill slots 0 to 4 of the eight visible ones, so slots 5 to 7 show how empty slots look. The
// fixture keeps the focus elsewhere, which is why the outline is expected in gray.
void TestDBLedgerWidget::paintsTitlesRecordsAndLines()
{
    TLedgerFixture f(5);
    QVERIFY(f.ok);
    QCOMPARE(f.cw(), 400);
    QCOMPARE(f.ch(), 150);
    QCOMPARE(f.ledger.VisibleRecords(), 8);
    const QImage img = f.image();
    // The name cell is wide and its text short, so a point 10 pixels in from its right edge shows
    // the plain background, clear of both text and cell line.
    const int right0 = f.name()->Right();
    const QColor face = f.ledger.palette().color(QPalette::Button);

    // Title band: the face colour, with its text at the left.
    QCOMPARE(img.pixelColor(right0 - 10, 8), face);
    QVERIFY(countPixels(img, QRect(3, 2, 60, 13), dark) > 0);
    // Current record (slot 0) white, the others light green, empty slots too.
    QCOMPARE(img.pixelColor(right0 - 10, f.core().SlotTop(0) + 8), QColor(Qt::white));
    QCOMPARE(img.pixelColor(right0 - 10, f.core().SlotTop(1) + 8), kGreen);
    QCOMPARE(img.pixelColor(right0 - 10, f.core().SlotTop(7) + 8), kGreen);
    QCOMPARE(countPixels(img, QRect(2, f.core().SlotTop(6) + 2, 390, 12), dark), 0);
    // The current record's frame.
    QCOMPARE(img.pixelColor(0, f.core().SlotTop(0) + 8), QColor(Qt::black));
    QCOMPARE(img.pixelColor(f.cw() - 1, f.core().SlotTop(0) + 8), QColor(Qt::black));
    QCOMPARE(img.pixelColor(100, f.core().SlotTop(0)), QColor(Qt::black));
    // The line between slots 0 and 1 is shared: it is also the bottom edge of the current record's
    // frame, so it is black here, while the same kind of line at slot 3 stays gray.
    QCOMPARE(img.pixelColor(100, f.core().SlotTop(1)), QColor(Qt::black));
    // Gray lines between records, silver between cells, gray outline (no focus).
    QCOMPARE(img.pixelColor(100, f.core().SlotTop(3)), kGray);
    // Slot 8 is one past the last visible slot, so its top is the line that closes slot 7.
    QCOMPARE(img.pixelColor(100, f.core().SlotTop(8)), kGray);
    QCOMPARE(img.pixelColor(f.amount->Left(), f.core().SlotTop(3) + 8), kSilver);
    QCOMPARE(img.pixelColor(0, f.core().SlotTop(4) + 8), kGray);
    QCOMPARE(img.pixelColor(200, f.ch() - 1), kGray);
    // Below the last slot: the control's colour.
    QCOMPARE(img.pixelColor(200, f.core().SlotTop(8) + 2), f.ledger.Color());
    // Right alignment: "1.00" hugs the right edge of its cell.
    const QRect amountCell = f.core().DataCellRect(f.amount, 1);
    // The amount cell is 80 wide and "1.00" is short, so right-aligned text leaves dark pixels
    // only near the right edge. The next check proves that the left 30 pixels are empty.
    QVERIFY(countPixels(img, QRect(amountCell.right() - 25, amountCell.top(), 24, 15), dark) > 0);
    QCOMPARE(countPixels(img, QRect(amountCell.left() + 1, amountCell.top() + 1, 30, 14), dark), 0);
    // A hidden cell takes no room: the name cell runs to the right edge.
    f.amount->SetVisible(false);
    // The amount cell used to cover x 390. With the cell hidden, green without text there shows
    // that its room went to the name cell and that the old amounts are no longer drawn.
    const QImage hidden = f.image();
    QCOMPARE(hidden.pixelColor(390, f.core().SlotTop(1) + 8), kGreen);
    QCOMPARE(countPixels(hidden, QRect(330, f.core().SlotTop(1) + 1, 60, 14), dark), 0);
}

void TestDBLedgerWidget::titlesShowWhole_data()
{
    QTest::addColumn<int>("rowHeight");
    QTest::newRow("period lists") << 15;
    QTest::newRow("registers") << 13;
    QTest::newRow("tall rows") << 24;
    QTest::newRow("tallest rows") << 30;
}

// Checks by font metrics alone, without painting, that each title fits its cell at several row
// heights. A taller row must not enlarge the font so far that a title in a 40 pixel cell is cut
// off.
void TestDBLedgerWidget::titlesShowWhole()
{
    // The period selection's cells at the default font.
    QFETCH(int, rowHeight);
    TDBLedger ledger;
    ledger.SetRowHeight(rowHeight);
    struct TCell
    {
        const char *title;
        int width;
        bool fixed;
        bool sortIcon;
    };
    const TCell defs[] = {{"Cycle", 40, true, false},
                          {"Period", 40, true, true},
                          {"Period Name", 100, false, false},
                          {"Begin Date", 80, true, false},
                          {"End Date", 80, true, false}};
    TDBLedgerCellDefs &cells = ledger.RowDefs().Items(0)->CellDefs();
    for (const TCell &d : defs) {
        // The first pass finds the ledger's initial cell without a title and fills it; from then
        // on that cell has one, so each later pass adds a cell. This only works because every
        // title in the table is non-empty.
        TDBLedgerCellDefItem *cell =
            cells.Items(0)->DispName().isEmpty() ? cells.Items(0) : cells.Add();
        cell->SetDispName(QString::fromLatin1(d.title));
        cell->SetWidthType(d.fixed ? laFixed : laVariable);
        cell->SetWidth(d.width);
        cell->SetShowSortIcon(d.sortIcon);
    }
    ledger.resize(500, 200);
    ledger.SetModel(makeModel(3, &ledger));

    // The metrics are taken for the viewport, the device the titles are painted on, so that widths
    // are measured at its resolution.
    const QFontMetrics fm(ledger.CellFont(), ledger.viewport());
    const TDBLedgerCore &core = ledger.Core();
    QVERIFY(fm.height() <= core.LineHeight());
    for (int c = 0; c < cells.Count(); ++c) {
        const TDBLedgerCellDefItem *cell = cells.Items(c);
        // Painted from Left + 3; the right bevel stands at Right + 1, and the
        // glyph, 7 wide, follows the text after 3 pixels.
        int end = cell->Left() + 3 + fm.horizontalAdvance(cell->DispName());
        if (cell->ShowSortIcon())
            end += 3 + 7;
        QVERIFY2(end <= cell->Right(), qPrintable(cell->DispName()));
    }
}

// Checks which colour wins for a cell's background: the indicator's on the current record, then
// the cell's own, then the line's.
void TestDBLedgerWidget::cellColourOverLineColour()
{
    TLedgerFixture f(5);
    QVERIFY(f.ok);
    f.amount->SetColor(Qt::yellow);
    const QImage img = f.image();
    const QRect current = f.core().DataCellRect(f.amount, 0);
    const QRect other = f.core().DataCellRect(f.amount, 2);
    // the cell's own colour in other records, the indicator's on the current one
    QCOMPARE(img.pixelColor(other.left() + 4, other.top() + 2), QColor(Qt::yellow));
    QCOMPARE(img.pixelColor(current.left() + 4, current.top() + 2), QColor(Qt::white));
    // the line's other cells keep the line's colour
    QCOMPARE(img.pixelColor(f.name()->Right() - 10, other.top() + 2), kGreen);
    // back to the line's colour when the cell's is cleared
    f.amount->SetColor(QColor());
    // An invalid QColor stands for "no colour of its own", which is different from setting any
    // real colour.
    QCOMPARE(f.image().pixelColor(other.left() + 4, other.top() + 2), kGreen);
}

// The expected text colour is 255 minus each channel of the fill: green (208, 248, 208) gives (47,
// 7, 47), and the blue of editing (0, 0, 255) gives yellow (255, 255, 0). The state travels as an
// int and is cast back in the test.
void TestDBLedgerWidget::textColourIsTheComplement_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("text");
    QTest::newRow("current") << int(TLedgerDataState::Browse) << 0 << QColor(Qt::white)
                             << QColor(Qt::black);
    QTest::newRow("other record") << int(TLedgerDataState::Browse) << 1 << kGreen
                                  << QColor(47, 7, 47);
    QTest::newRow("editing") << int(TLedgerDataState::Edit) << 0 << QColor(0, 0, 255)
                             << QColor(255, 255, 0);
    QTest::newRow("inserting") << int(TLedgerDataState::Insert) << 0 << QColor(0, 0, 255)
                               << QColor(255, 255, 0);
}

void TestDBLedgerWidget::textColourIsTheComplement()
{
    QFETCH(int, state);
    QFETCH(int, slot);
    QFETCH(QColor, fill);
    QFETCH(QColor, text);
    TLedgerFixture f(5);
    QVERIFY(f.ok);
    f.ledger.SetDataState(TLedgerDataState(state));
    const QImage img = f.image();
    const QRect cell = f.core().DataCellRect(f.name(), slot);
    QCOMPARE(img.pixelColor(cell.right() - 5, cell.top() + 8), fill);
    // The text's solid pixels have the complement colour.
    QVERIFY(countPixels(img, cell, [&](QColor c) { return c == text; }) > 3);
}

// A model's foreground colour for a cell (the register's negative balances) is
// the colour of its text; cells without one keep the complement.
void TestDBLedgerWidget::modelForegroundColoursTheText()
{
    TLedgerFixture f(3);
    QVERIFY(f.ok);
    f.model->item(2, 1)->setForeground(QColor(Qt::red));
    const QImage img = f.image();
    const auto red = [](QColor c) { return c == QColor(Qt::red); };
    const QRect coloured = f.core().DataCellRect(f.amount, 2);
    // Three checks work together: the amount in record 2 has red pixels, it has none in the
    // complement colour, and the amount in record 1 is the other way round. The colour therefore
    // replaces the default for that one cell and does not leak into its neighbours.
    QVERIFY(countPixels(img, coloured, red) > 3);
    QCOMPARE(countPixels(img, coloured, [](QColor c) { return c == QColor(47, 7, 47); }), 0);
    const QRect plain = f.core().DataCellRect(f.amount, 1);
    QCOMPARE(countPixels(img, plain, red), 0);
    QVERIFY(countPixels(img, plain, [](QColor c) { return c == QColor(47, 7, 47); }) > 3);
}

// An indicator width of 1 draws only the outer frame at the viewport's edge; 2 adds a second frame
// one pixel further in; 0 draws neither.
void TestDBLedgerWidget::indicatorFrames_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("outer");
    QTest::addColumn<bool>("inner");
    QTest::newRow("none") << 0 << false << false;
    QTest::newRow("one") << 1 << true << false;
    QTest::newRow("two") << 2 << true << true;
}

void TestDBLedgerWidget::indicatorFrames()
{
    QFETCH(int, width);
    QFETCH(bool, outer);
    QFETCH(bool, inner);
    TLedgerFixture f(5);
    QVERIFY(f.ok);
    f.ledger.SetIndicatorWidth(width);
    QImage img = f.image();
    const int y = f.core().SlotTop(0);
    // The leftmost pixel column carries both the outline and the outer frame. It tells them apart
    // only while the ledger has no focus, because the outline is then gray and black can only come
    // from the frame.
    QCOMPARE(img.pixelColor(0, y + 8) == QColor(Qt::black), outer);
    // The inner frame is sampled on its right side, at x 398 of 400, and on its top side, one
    // pixel below the slot's top.
    QCOMPARE(img.pixelColor(f.cw() - 2, y + 8) == QColor(Qt::black), inner);
    QCOMPARE(img.pixelColor(100, y + 1) == QColor(Qt::black), inner);
    // The lists: a black current record with white text.
    f.ledger.SetIndicatorColor(Qt::black);
    img = f.image();
    const QRect cell = f.core().DataCellRect(f.name(), 0);
    QCOMPARE(img.pixelColor(cell.right() - 5, cell.top() + 8), QColor(Qt::black));
    QVERIFY(countPixels(img, cell, [](QColor c) { return c == QColor(Qt::white); }) > 3);
}

// A missing model and a model without rows must look and behave alike: current record -1, no
// marked slot, no drawing callbacks, and input that changes nothing.
void TestDBLedgerWidget::withoutModelAndEmpty()
{
    TLedgerFixture f(0, false);
    QVERIFY(f.ok);
    int calls = 0;
    f.ledger.OnDrawCell = [&](TDBLedger *, QPainter &, int, int, int, const QRect &,
                              TLedgerDrawState, bool &) { ++calls; };
    // No records: no slot marked, no frame, a disabled scroll bar.
    QImage img = f.image();
    const int y = f.core().SlotTop(0) + 8;
    QCOMPARE(img.pixelColor(100, y), kGreen);
    QCOMPARE(img.pixelColor(0, y), kGray);
    QVERIFY(!f.ledger.verticalScrollBar()->isEnabled());
    QCOMPARE(f.ledger.CurrentRecord(), -1);

    // An empty model: no phantom current row (neither marked nor framed), no
    // text, and the drawing handler is not asked.
    f.ledger.SetModel(f.model);
    img = f.image();
    QCOMPARE(img.pixelColor(100, y), kGreen);
    QVERIFY(img.pixelColor(0, y) != QColor(Qt::black));
    // The band is shrunk by two pixels on every side so that the lines around the slot stay out of
    // the count.
    QCOMPARE(countPixels(img, f.core().SlotBand(0).adjusted(2, 2, -2, -2), dark), 0);
    QCOMPARE(calls, 0);
    QCOMPARE(f.ledger.CurrentRecord(), -1);
    // Keys and clicks on an empty ledger move nothing.
    QTest::keyClick(&f.ledger, Qt::Key_End);
    QTest::mouseClick(f.vp(), Qt::LeftButton, {}, f.slotPoint(0));
    QCOMPARE(f.ledger.CurrentRecord(), -1);
}

// Checks the contract of the drawing callback: it is asked once for each cell of each real record,
// it can take over a cell by setting handled, or it can change the pen and let the ledger draw the
// text.
void TestDBLedgerWidget::drawCellHandler()
{
    TLedgerFixture f(3);
    QVERIFY(f.ok);
    QList<QList<int>> calls;
    f.ledger.OnDrawCell = [&](TDBLedger *sender, QPainter &canvas, int rowDef, int cellDef, int row,
                              const QRect &rect, TLedgerDrawState state, bool &handled) {
        QCOMPARE(sender, &f.ledger);
        QCOMPARE(state, TLedgerDrawState());
        // The row argument is a record, while DataCellRect takes a slot. The two agree here
        // because three records fit without scrolling, so record 0 is in slot 0.
        QCOMPARE(rect, f.core().DataCellRect(cellDef == 0 ? f.name() : f.amount, row));
        calls << QList<int>{rowDef, cellDef, row};
        if (cellDef == 0 && row == 1) {
            canvas.fillRect(rect, Qt::magenta);
            handled = true;
        } else if (cellDef == 1) {
            canvas.setPen(Qt::red); // as the register shows negative balances
        }
    };
    const QImage img = f.image();
    // Asked for the three records only, each cell once.
    QCOMPARE(calls.size(), 6);
    QVERIFY(calls.contains(QList<int>{0, 1, 2}));
    QVERIFY(!calls.contains(QList<int>{0, 0, 3}));
    const QRect handled = f.core().DataCellRect(f.name(), 1);
    QCOMPARE(img.pixelColor(handled.center()), QColor(Qt::magenta));
    QCOMPARE(countPixels(img, handled.adjusted(0, 1, -1, -1), dark), 0); // below the frame
    const QRect red = f.core().DataCellRect(f.amount, 2);
    // The handler only changed the pen for this cell and left handled unset, so the ledger drew
    // the text itself, in red instead of the complement colour.
    QVERIFY(countPixels(img, red, [](QColor c) { return c == QColor(Qt::red); }) > 3);
    QCOMPARE(countPixels(img, red, [](QColor c) { return c == QColor(47, 7, 47); }), 0);
}

// Hiding the titles frees room for one more record: 17 + 8 * 16 = 145 fits in the height of 150
// and a ninth slot does not, while from the top 9 * 16 = 144 does. Twenty records ensure that all
// nine slots are filled.
void TestDBLedgerWidget::headerHiddenStartsAtTop()
{
    TLedgerFixture f(20);
    QVERIFY(f.ok);
    f.ledger.SetShowHeader(false);
    f.ledger.InvalidateLayout();
    QCOMPARE(f.ledger.VisibleRecords(), 9);
    const QImage img = f.image();
    // The first record is at the top, framed, where the titles were.
    QCOMPARE(img.pixelColor(200, 8), QColor(Qt::white));
    QCOMPARE(img.pixelColor(0, 8), QColor(Qt::black));
    QCOMPARE(img.pixelColor(200, 1), QColor(Qt::black));
    QCOMPARE(img.pixelColor(200, 16 + 8), kGreen);
    // A click on the top slot picks the first record shown, the second slot the next.
    QTest::mouseClick(f.vp(), Qt::LeftButton, {}, QPoint(60, 16 + 8));
    QCOMPARE(f.ledger.CurrentRecord(), 1);
    QTest::mouseClick(f.vp(), Qt::LeftButton, {}, QPoint(60, 8));
    QCOMPARE(f.ledger.CurrentRecord(), 0);
}

// Each state is recognised by one telling pixel of its glyph, so every row names which of the
// three pixels must match and which must not.
void TestDBLedgerWidget::sortGlyphs_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("topRowLit");    // down arrow: a light top edge
    QTest::addColumn<bool>("baseShadowed"); // up arrow: a shadowed base
    QTest::addColumn<bool>("dot");
    QTest::newRow("none: dot") << 0 << false << false << true;
    QTest::newRow("up") << 1 << false << true << false;
    QTest::newRow("down") << 2 << true << false << false;
}

void TestDBLedgerWidget::sortGlyphs()
{
    QFETCH(int, state);
    TLedgerFixture f(3);
    QVERIFY(f.ok);
    f.name()->SetShowSortIcon(true);
    f.name()->SetSortState(state);
    const QImage img = f.image();
    QFont font = f.ledger.font();
    // The title font is rebuilt from the row height, two pixels smaller, because the glyph's
    // position depends on the painted width of "NAME". If the painting font were to change, this
    // sum would have to follow it.
    font.setPixelSize(f.ledger.RowHeight() - 2);
    const QFontMetrics fm(font, f.vp());
    const int x = f.name()->Left() + 3 + fm.horizontalAdvance(QStringLiteral("NAME")) + 3;
    // The 7 pixel glyph is centred in a 16 pixel slot: (16 - 7) / 2 is 4 in integer division, so
    // it starts 5 pixels below the cell's Top. Its centre is then at offset 3 and its last row at
    // offset 6.
    const int y = f.name()->Top() + 1 + (16 - 7) / 2;
    const QColor face = f.ledger.palette().color(QPalette::Button);
    QTEST(img.pixelColor(x, y) == QColor(Qt::white), "topRowLit");
    QTEST(img.pixelColor(x, y + 6) == kGray, "baseShadowed");
    QTEST(img.pixelColor(x + 3, y + 3) == kGray, "dot");
    // The glyph's silver background is not drawn over the title's face.
    QCOMPARE(img.pixelColor(x + 6, y + 1 + (state == 1 ? 0 : 4)), face);
    // The glyph images themselves: 7 by 7 on silver.
    const QImage glyph = TDBLedger::Glyph(TDBLedger::Dot);
    QCOMPARE(glyph.size(), QSize(7, 7));
    QCOMPARE(glyph.pixelColor(0, 0), kSilver);
}

void TestDBLedgerWidget::pressedTitleIsSunken()
{
    TLedgerFixture f(3);
    QVERIFY(f.ok);
    f.name()->SetAllowClickTitle(true);
    const QRect title = f.core().TitleRect(f.name());
    const QColor light = f.ledger.palette().color(QPalette::Light);
    const QColor darkEdge = f.ledger.palette().color(QPalette::Dark);
    // Every call grabs a new image, so the same lambda shows the bevel before, during and after
    // the press. Comparing rgb() values limits the palette colours to eight bits per channel, the
    // precision of the pixels read.
    auto at = [&](int x) { return f.image().pixelColor(x, title.top() + 5).rgb(); };
    QCOMPARE(at(title.left()), light.rgb());
    QCOMPARE(at(title.right()), darkEdge.rgb());
    QTest::mousePress(f.vp(), Qt::LeftButton, {}, title.center());
    QVERIFY(f.name()->TitlePressed());
    // Sunken means that the two edge colours have changed places; releasing the button has to swap
    // them back.
    QCOMPARE(at(title.left()), darkEdge.rgb());
    QCOMPARE(at(title.right()), light.rgb());
    QTest::mouseRelease(f.vp(), Qt::LeftButton, {}, title.center());
    QVERIFY(!f.name()->TitlePressed());
    QCOMPARE(at(title.left()), light.rgb());
}

void TestDBLedgerWidget::focusBlackensOutline()
{
    TLedgerFixture f(3);
    QVERIFY(f.ok);
    QCOMPARE(f.image().pixelColor(200, f.ch() - 1), kGray);
    f.ledger.setFocus();
    // The focus change is waited for, because the outline's colour depends on it.
    QTRY_VERIFY(f.ledger.hasFocus());
    QCOMPARE(f.image().pixelColor(200, f.ch() - 1), QColor(Qt::black));
    // At y 100 this point lies in slot 5, below the three records. Black there comes from the
    // outline and cannot be the current record's frame.
    QCOMPARE(f.image().pixelColor(f.cw() - 1, 100), QColor(Qt::black));
    // Borderless: the outline takes the control's colour.
    f.ledger.SetBorderStyle(TLedgerBorderStyle::None);
    QCOMPARE(f.image().pixelColor(200, f.ch() - 1), f.ledger.Color());
}

// Follows the current record and the signals through a left click on a record, one on an empty
// slot, a right click and the setter.
void TestDBLedgerWidget::clickSelectsRecord()
{
    TLedgerFixture f(5);
    QVERIFY(f.ok);
    QSignalSpy current(&f.ledger, &TDBLedger::currentRecordChanged);
    QSignalSpy clicks(&f.ledger, &TDBLedger::clickCell);

    // The amount cell takes the right 80 of the 400 pixels, so x 350 falls into it and the signal
    // must name that cell.
    QTest::mouseClick(f.vp(), Qt::LeftButton, {}, QPoint(350, f.core().SlotTop(3) + 8));
    QCOMPARE(f.ledger.CurrentRecord(), 3);
    QCOMPARE(current.size(), 1);
    QCOMPARE(current.at(0).at(0).toInt(), 3);
    QCOMPARE(clicks.size(), 1);
    // The click signal counts from one: a click on record 3 reports 4, whereas
    // currentRecordChanged reports 3.
    QCOMPARE(clicks.at(0).at(0).toInt(), 4);
    QCOMPARE(clicks.at(0).at(1).value<TDBLedgerCellDefItem *>(), f.amount);
    const QImage img = f.image();
    QCOMPARE(img.pixelColor(0, f.core().SlotTop(3) + 8), QColor(Qt::black));
    QCOMPARE(img.pixelColor(200, f.core().SlotTop(3) + 8), QColor(Qt::white));
    QCOMPARE(img.pixelColor(200, f.core().SlotTop(0) + 8), kGreen);

    // An empty slot below the records selects nothing and raises nothing.
    QTest::mouseClick(f.vp(), Qt::LeftButton, {}, f.slotPoint(6));
    QCOMPARE(f.ledger.CurrentRecord(), 3);
    QCOMPARE(clicks.size(), 1);
    // The right button gives the focus and moves nothing.
    f.edit.setFocus();
    QVERIFY(!f.ledger.hasFocus());
    QTest::mouseClick(f.vp(), Qt::RightButton, {}, f.slotPoint(1));
    QCOMPARE(f.ledger.CurrentRecord(), 3);
    QVERIFY(f.ledger.hasFocus());
    QCOMPARE(clicks.size(), 1);
    // The setter moves the record too.
    f.ledger.SetCurrentRecord(1);
    QCOMPARE(f.ledger.CurrentRecord(), 1);
    QCOMPARE(current.last().at(0).toInt(), 1);
}

// A title click sorts by that column alone: its state goes from 0 to 2, then to 1 on the next
// click, and the column sorted before goes back to 0. The press decides which title is meant, so
// releasing the button outside the viewport still counts.
void TestDBLedgerWidget::titleClickSortsEvenReleasedOutside()
{
    TLedgerFixture f(5);
    QVERIFY(f.ok);
    for (TDBLedgerCellDefItem *cell : {f.name(), f.amount}) {
        cell->SetAllowClickTitle(true);
        cell->SetShowSortIcon(true);
    }
    f.name()->SetSortState(2);
    QList<int> statesSeen;
    connect(&f.ledger, &TDBLedger::clickTitle, &f.ledger, [&](TDBLedgerCellDefItem *cell) {
        // Records what a listener sees while the signal is being sent: the new sort state is
        // already in place, yet the title still counts as pressed and is let go only afterwards.
        statesSeen << cell->SortState();
        QVERIFY(cell->TitlePressed());
    });
    const QPoint amountTitle = f.core().TitleRect(f.amount).center();
    QTest::mousePress(f.vp(), Qt::LeftButton, {}, amountTitle);
    QTest::mouseRelease(f.vp(), Qt::LeftButton, {}, QPoint(-40, 400));
    QCOMPARE(statesSeen, QList<int>{2});
    QCOMPARE(f.amount->SortState(), 2);
    QCOMPARE(f.name()->SortState(), 0);
    QVERIFY(!f.amount->TitlePressed());
    QTest::mouseClick(f.vp(), Qt::LeftButton, {}, amountTitle);
    // The list needs its own parentheses because the macro would take the comma between the braces
    // as the start of another argument.
    QCOMPARE(statesSeen, (QList<int>{2, 1}));
    QCOMPARE(f.ledger.CurrentRecord(), 0); // titles move no record
}

// The points are fixed numbers: slots begin at y 17 and are 16 high, so 17 + 16 + 8 = 41 is the
// middle of slot 1, and 17 + 16 * 6 + 8 = 121 the middle of slot 6, which is empty with five
// records. Only the first point, on a record, may raise the signal.
void TestDBLedgerWidget::doubleClicks_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("expected");
    QTest::newRow("record") << 17 + 16 + 8 << 100 << 1;
    QTest::newRow("title") << 8 << 100 << 0;
    QTest::newRow("empty slot") << 17 + 16 * 6 + 8 << 100 << 0;
    QTest::newRow("outline") << 17 + 16 + 8 << 0 << 0;
}

void TestDBLedgerWidget::doubleClicks()
{
    QFETCH(int, x);
    QFETCH(int, y);
    TLedgerFixture f(5);
    QVERIFY(f.ok);
    // The title is made clickable so that the "title" row shows that even a title reacting to
    // clicks raises no double click.
    f.name()->SetAllowClickTitle(true);
    QSignalSpy spy(&f.ledger, &TDBLedger::doubleClicked);
    QTest::mouseDClick(f.vp(), Qt::LeftButton, {}, QPoint(x, y));
    QTEST(int(spy.size()), "expected");
}

// Expected current and top record for 100 records in 8 slots. Scrolling goes no further than
// needed: page down moves from 0 to 8 and shows 1 to 8, and End shows 92 to 99. Right acts like
// down and left like up.
void TestDBLedgerWidget::keys_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("top");
    using L = QList<int>;
    QTest::newRow("page down") << L{Qt::Key_PageDown} << 8 << 1;
    QTest::newRow("end") << L{Qt::Key_End} << 99 << 92;
    QTest::newRow("end, home") << L{Qt::Key_End, Qt::Key_Home} << 0 << 0;
    QTest::newRow("down, right") << L{Qt::Key_Down, Qt::Key_Right} << 2 << 0;
    QTest::newRow("page down, up, left") << L{Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Left} << 6 << 1;
    QTest::newRow("page down, page up") << L{Qt::Key_PageDown, Qt::Key_PageUp} << 0 << 0;
    QTest::newRow("delete only reaches the handler") << L{Qt::Key_Delete} << 0 << 0;
}

void TestDBLedgerWidget::keys()
{
    QFETCH(QList<int>, keys);
    TLedgerFixture f(100);
    QVERIFY(f.ok);
    QSignalSpy keyDown(&f.ledger, &TDBLedger::keyDown);
    for (int key : keys)
        QTest::keyClick(&f.ledger, Qt::Key(key));
    QTEST(f.ledger.CurrentRecord(), "current");
    QTEST(f.core().TopRecord(), "top");
    QCOMPARE(keyDown.size(), keys.size()); // every key reaches the handler
    QCOMPARE(keyDown.last().at(0).toInt(), keys.last());
    // Record numbers start at 0 and the bar's values at 1, so the thumb stands one above the
    // current record whatever keys were pressed.
    QCOMPARE(f.ledger.verticalScrollBar()->value(), f.ledger.CurrentRecord() + 1);
}

// The scroll bar stands for the current record, not for the top one: its range is 1 to the record
// count and its page is the number of visible slots. The test goes through its actions in order,
// each starting where the one before ended.
void TestDBLedgerWidget::scrollBarFollowsAndMoves()
{
    TLedgerFixture f(100);
    QVERIFY(f.ok);
    QScrollBar *bar = f.ledger.verticalScrollBar();
    QVERIFY(bar->isEnabled());
    QCOMPARE(bar->minimum(), 1);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->pageStep(), 8);
    QCOMPARE(bar->value(), 1);

    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(f.ledger.CurrentRecord(), 1);
    QCOMPARE(bar->value(), 2);
    // A page is 8 records, so the step leads from record 1 to 9 and the thumb from 2 to 10.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(f.ledger.CurrentRecord(), 9);
    QCOMPARE(bar->value(), 10);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(f.ledger.CurrentRecord(), 99);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(f.ledger.CurrentRecord(), 0);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub); // at the first already
    QCOMPARE(f.ledger.CurrentRecord(), 0);
    QCOMPARE(bar->value(), 1);

    // Dragging the thumb moves nothing until it is released.
    bar->setSliderDown(true);
    bar->setSliderPosition(50);
    QCOMPARE(f.ledger.CurrentRecord(), 0);
    bar->setSliderDown(false);
    QCOMPARE(f.ledger.CurrentRecord(), 49);
    QCOMPARE(bar->value(), 50);
    // Position 50 is record 49. With 45 at the top it stands in slot 4 of slots 0 to 7, unlike key
    // moves, which scroll just far enough to show the record.
    QCOMPARE(f.core().TopRecord(), 45); // brought to the middle
    bar->setSliderDown(true);
    bar->setSliderPosition(100);
    bar->setSliderDown(false);
    QCOMPARE(f.ledger.CurrentRecord(), 99);
    QCOMPARE(bar->value(), 100);

    // Keys move the thumb with the record.
    QTest::keyClick(&f.ledger, Qt::Key_Home);
    QCOMPARE(bar->value(), 1);
}

// Turns the wheel one notch down and one up. The distance is compared with the application's own
// setting and not a fixed number, since desktops differ in it.
void TestDBLedgerWidget::wheelMovesRecords()
{
    TLedgerFixture f(100);
    QVERIFY(f.ok);
    const QPointF pos = f.slotPoint(2);
    // An angle of -120 is one notch towards the user, which moves to later records. sendEvent
    // delivers at once, so the result can be read on the next line.
    QWheelEvent down(pos, f.vp()->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.vp(), &down);
    const int moved = f.ledger.CurrentRecord();
    QCOMPARE(moved, QApplication::wheelScrollLines());
    QCOMPARE(f.ledger.verticalScrollBar()->value(), moved + 1);
    QWheelEvent up(pos, f.vp()->mapToGlobal(pos), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.vp(), &up);
    QCOMPARE(f.ledger.CurrentRecord(), 0);
}

// Runs one long chain of changes and compares the real screen with a fresh grab after each. The
// steps build on each other, so taking one out or moving it changes where the later ones start.
void TestDBLedgerWidget::screenMatchesFullRepaint()
{
    // Moves by less than a page shift the drawn pixels and repaint only some
    // bands; other changes repaint parts too. What ends up on screen must always
    // be what a full repaint draws.
    TLedgerFixture f(100);
    QVERIFY(f.ok);
    f.name()->SetAllowClickTitle(true);
    f.name()->SetShowSortIcon(true);
    f.amount->SetAllowClickTitle(true);
    f.amount->SetShowSortIcon(true);
    f.ledger.InvalidateLayout(); // those setters only store
    auto screenImage = [&] {
        const QPoint at = f.vp()->mapTo(f.ledger.window(), QPoint(0, 0));
        // Takes the pixels from the screen, the only place where leftovers of shifted or partial
        // painting can be seen. Grabbing the widget would paint everything anew and hide them.
        return f.ledger.screen()
            ->grabWindow(f.ledger.window()->winId(), at.x(), at.y(), f.cw(), f.ch())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // Both images are brought to the same format so that a comparison is decided by colour and not
    // by how the pixels are stored.
    auto fresh = [&] { return f.image().convertToFormat(QImage::Format_RGB32); };
    const QPoint nameTitle = f.core().TitleRect(f.name()).center();
    const QPoint amountTitle = f.core().TitleRect(f.amount).center();
    // The first moves are chosen around the 8 slot window: 0 to 7 stays inside it, 8 and 9 scroll
    // by one line each, 12 by three, 10 stays inside again, and 4 lies above the top record 5, so
    // the window scrolls back.
    const QList<QPair<QString, std::function<void()>>> steps{
        {"start", [] {}},
        {"down inside the window", [&] { f.core().MoveBy(7); }},
        {"one line past the window", [&] { f.core().MoveBy(1); }},
        {"another line", [&] { f.core().MoveBy(1); }},
        {"three lines", [&] { f.core().MoveBy(3); }},
        {"up inside", [&] { f.core().MoveBy(-2); }},
        {"up past the top", [&] { f.core().MoveBy(-6); }},
        {"a page", [&] { f.ledger.MovePageDown(); }},
        {"value changed on screen",
         [&] { f.model->setData(f.model->index(f.core().TopRecord() + 2, 1), "99,999.00"); }},
        {"value changed off screen", [&] { f.model->setData(f.model->index(0, 0), "zero"); }},
        {"row inserted above", [&] { f.model->insertRow(0); }},
        {"current row removed", [&] { f.model->removeRow(f.ledger.CurrentRecord()); }},
        {"click", [&] { QTest::mouseClick(f.vp(), Qt::LeftButton, {}, f.slotPoint(4)); }},
        {"focus", [&] { f.ledger.setFocus(); }},
        {"title pressed", [&] { QTest::mousePress(f.vp(), Qt::LeftButton, {}, nameTitle); }},
        {"title released", [&] { QTest::mouseRelease(f.vp(), Qt::LeftButton, {}, nameTitle); }},
        {"other title", [&] { QTest::mouseClick(f.vp(), Qt::LeftButton, {}, amountTitle); }},
        {"focus lost", [&] { f.edit.setFocus(); }},
        {"editing", [&] { f.ledger.SetDataState(TLedgerDataState::Edit); }},
        {"end", [&] { QTest::keyClick(&f.ledger, Qt::Key_End); }},
    };
    for (const auto &[name, step] : steps) {
        step();
        // Repainting waits for the event loop, so the comparison is repeated until the images
        // agree or the time runs out. The step's name tells which change left wrong pixels.
        QTRY_VERIFY2(screenImage() == fresh(), qPrintable(name));
    }
}

// Changes the model behind the ledger's back and checks that the current record stays with its
// data and not with its row number. When that record itself goes, its row number is kept and the
// record that moved up becomes current.
void TestDBLedgerWidget::modelNotifications()
{
    TLedgerFixture f(20);
    QVERIFY(f.ok);
    QSignalSpy current(&f.ledger, &TDBLedger::currentRecordChanged);
    f.ledger.SetCurrentRecord(5);
    // Rows inserted before the current record: the same record stays current.
    f.model->insertRows(0, 2);
    QCOMPARE(f.ledger.CurrentRecord(), 7);
    QCOMPARE(f.ledger.FieldText(7, QStringLiteral("NAME")), QStringLiteral("Name 5"));
    QCOMPARE(f.ledger.verticalScrollBar()->maximum(), 22);
    // Sorting: the same record stays current at its new place.
    f.model->sort(0, Qt::DescendingOrder);
    QCOMPARE(f.ledger.FieldText(f.ledger.CurrentRecord(), QStringLiteral("NAME")),
             QStringLiteral("Name 5"));
    // The current record removed: the next one is current.
    const int at = f.ledger.CurrentRecord();
    current.clear();
    f.model->removeRows(at, 1);
    QCOMPARE(f.ledger.CurrentRecord(), at);
    // The number stays the same but another record now stands there, so the change has to be
    // announced, exactly once. The spy was cleared just before so that earlier moves do not count.
    QCOMPARE(current.size(), 1);
    // Everything removed, then a reset with new rows.
    f.model->removeRows(0, f.model->rowCount());
    QCOMPARE(f.ledger.CurrentRecord(), -1);
    QCOMPARE(current.last().at(0).toInt(), -1);
    // The first row to arrive in an empty model becomes current by itself; the ledger does not
    // stay at -1 while there are records.
    f.model->appendRow(new QStandardItem(QStringLiteral("again")));
    QCOMPARE(f.ledger.CurrentRecord(), 0);
    // A changed value is shown.
    f.model->setData(f.model->index(0, 0), QStringLiteral("changed"));
    QCOMPARE(f.ledger.FieldText(0, QStringLiteral("name")), QStringLiteral("changed"));
    // The model going away leaves an empty ledger.
    delete f.model;
    f.model = nullptr;
    QCOMPARE(f.ledger.Model(), nullptr);
    QCOMPARE(f.ledger.CurrentRecord(), -1);
    f.image(); // paints without records
}

// Links a ledger to a TRecordSet and moves each side in turn. Each must adopt the other's current
// record, also when sorting, filtering or reloading changes which row that is.
void TestDBLedgerWidget::followsRecordSet()
{
    // The set is declared before the ledger, so it is destroyed after it and the ledger never
    // loses its model halfway through the test.
    TRecordSet set;
    QList<QVariantList> rows;
    // Numbers are padded to two digits, as in "Name 05", so that sorting by name gives the same
    // order as sorting by ID.
    for (int i = 0; i < 60; ++i)
        rows << QVariantList{i, QStringLiteral("Name %1").arg(i, 2, 10, QLatin1Char('0'))};
    set.SetRows({QStringLiteral("ID"), QStringLiteral("NAME")}, rows);
    set.SetCurrentRow(40);

    TDBLedger ledger;
    ledger.resize(420, 150);
    ledger.RowDefs().Items(0)->CellDefs().Items(0)->SetFieldName(QStringLiteral("name"));
    ledger.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ledger));
    ledger.SetModel(&set);
    // The ledger starts on the set's current record, shown.
    QCOMPARE(ledger.CurrentRecord(), 40);
    // The active record is a slot. Record 40 lies well outside the first page, so a slot from 0 to
    // 7 means that the ledger scrolled to it when the model was set.
    QVERIFY(ledger.Core().ActiveRecord() >= 0 && ledger.Core().ActiveRecord() < 8);

    // The set moves: the ledger follows.
    set.SetCurrentRow(3);
    QCOMPARE(ledger.CurrentRecord(), 3);
    // The ledger moves: the set follows.
    QTest::keyClick(&ledger, Qt::Key_Down);
    QCOMPARE(set.CurrentRow(), 4);
    QTest::keyClick(&ledger, Qt::Key_End);
    QCOMPARE(set.CurrentRow(), 59);
    ledger.SetCurrentRecord(10);
    QCOMPARE(set.CurrentRow(), 10);
    QTest::mouseClick(ledger.viewport(), Qt::LeftButton, {},
                      QPoint(50, ledger.Core().SlotTop(0) + 8));
    // The click goes to the first slot, whatever record is there after the moves before, so it is
    // compared with the top record and not with a fixed number.
    QCOMPARE(set.CurrentRow(), ledger.Core().TopRecord());
    QCOMPARE(set.CurrentRow(), ledger.CurrentRecord());

    // Sorting the set keeps its current record; the ledger shows it.
    set.SetCurrentRow(12);
    // In descending order ID 12 goes from row 12 to row 59 - 12 = 47. The row changes, and the ID
    // shows that the record is still the same one.
    set.SetSort({QStringLiteral("NAME")}, Qt::DescendingOrder);
    QCOMPARE(set.AsInteger(QStringLiteral("ID")), 12);
    QCOMPARE(ledger.CurrentRecord(), set.CurrentRow());
    QCOMPARE(ledger.FieldText(ledger.CurrentRecord(), QStringLiteral("ID")), QStringLiteral("12"));

    // A filter that empties the set, then new rows.
    set.SetFilter([](const TRecordSet &, int) { return false; });
    QCOMPARE(ledger.CurrentRecord(), -1);
    set.ClearFilter();
    QCOMPARE(ledger.CurrentRecord(), set.CurrentRow());
    set.SetRows({QStringLiteral("ID"), QStringLiteral("NAME")}, rows.mid(0, 3));
    QCOMPARE(set.CurrentRow(), 0);
    QCOMPARE(ledger.CurrentRecord(), 0);
    QTest::keyClick(&ledger, Qt::Key_End);
    QCOMPARE(set.CurrentRow(), 2);

    // Another model: the set is no longer followed.
    QStandardItemModel other(4, 1);
    ledger.SetModel(&other);
    set.SetCurrentRow(1);
    QCOMPARE(ledger.CurrentRecord(), 0);
    QTest::keyClick(&ledger, Qt::Key_Down);
    QCOMPARE(set.CurrentRow(), 1);
}

// Supplies main() with a QApplication, which widgets need. The generated file is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestDBLedgerWidget)
#include "tst_dbledger_widget.moc"
