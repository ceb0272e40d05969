#pragma once
#include <QColor>
#include <QFlags>
#include <QRect>
#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// The window-free half of the ledger grid: the definitions of the lines and cells
// of a record, their layout, the hit test, the sort-state cycle, the window of
// visible records with its navigation, and the scroll-bar mapping. The widget
// TDBLedger paints and feeds mouse, keys and model notifications into it.

class TDBLedgerCore;
class TDBLedgerCellDefs;
class TDBLedgerRowDefItem;
class TDBLedgerRowDefs;

enum TDBLedgerWidthType { laFixed, laVariable };

enum class TLedgerAlignment { Left, Right, Center };

enum class TLedgerBorderStyle { Single, None };

// State handed to OnDrawCell; the ledger always passes the empty set.
enum TLedgerDrawStateFlag { ldSelected = 0x1, ldFocused = 0x2, ldFixed = 0x4 };
Q_DECLARE_FLAGS(TLedgerDrawState, TLedgerDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLedgerDrawState)

// State of the records behind the ledger: a record being edited or inserted is
// shown in blue; while inserting the scroll bar keeps its position.
enum class TLedgerDataState { Browse, Edit, Insert };

// One cell of one line of a record.
class TDBLedgerCellDefItem
{
public:
    explicit TDBLedgerCellDefItem(TDBLedgerCellDefs *collection = nullptr);
    TDBLedgerCellDefItem(const TDBLedgerCellDefItem &) = delete;
    TDBLedgerCellDefItem &operator=(const TDBLedgerCellDefItem &) = delete;

    // Copies the definition (not the geometry) and drops the bound field.
    void Assign(const TDBLedgerCellDefItem &source);

    TDBLedgerCellDefs *Collection() const { return m_collection; }
    TDBLedgerCore *Ledger() const;
    int Index() const;

    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &value);
    const QString &DispName() const { return m_dispName; }
    void SetDispName(const QString &value);
    TDBLedgerWidthType WidthType() const { return m_widthType; }
    void SetWidthType(TDBLedgerWidthType value);
    int Width() const { return m_width; }
    void SetWidth(int value);
    TLedgerAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TLedgerAlignment value);
    bool AllowClickTitle() const { return m_allowClickTitle; }
    void SetAllowClickTitle(bool value) { m_allowClickTitle = value; }
    bool ShowSortIcon() const { return m_showSortIcon; }
    void SetShowSortIcon(bool value) { m_showSortIcon = value; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool value);
    // The cell's own background; invalid (the default) takes the line's colour.
    // The current record keeps the indicator colour in every cell.
    const QColor &Color() const { return m_color; }
    void SetColor(const QColor &value);

    // 0 none, 1 up, 2 down. Stores only: no repaint.
    int SortState() const { return m_sortState; }
    void SetSortState(int state) { m_sortState = state; }
    bool TitlePressed() const { return m_titlePressed; }
    void SetTitlePressed(bool value) { m_titlePressed = value; }

    // The bound field: a column of the records, -1 for none. Looked up on first
    // use while the ledger has records and nothing is bound.
    int Field() const;
    bool HasField() const { return Field() >= 0; }
    void BindField(int column);
    void DropField();

    // Geometry within one record, computed by the layout.
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Right() const { return m_right; }
    int Bottom() const { return m_bottom; }
    int CalcWidth() const { return m_calcWidth; }

private:
    friend class TDBLedgerCore;
    void invalidate();

    TDBLedgerCellDefs *m_collection;
    QString m_fieldName;
    QString m_dispName;
    TDBLedgerWidthType m_widthType = laVariable;
    int m_width = 100;
    TLedgerAlignment m_alignment = TLedgerAlignment::Left;
    bool m_allowClickTitle = false;
    bool m_showSortIcon = false;
    bool m_visible = true;
    QColor m_color;
    int m_sortState = 0;
    bool m_titlePressed = false;
    mutable int m_field = -1;
    mutable bool m_bound = false;
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0, m_calcWidth = 0;
};

// The cells of one line; a new collection holds one cell.
class TDBLedgerCellDefs
{
public:
    explicit TDBLedgerCellDefs(TDBLedgerRowDefItem *owner = nullptr);
    TDBLedgerCellDefs(const TDBLedgerCellDefs &) = delete;
    TDBLedgerCellDefs &operator=(const TDBLedgerCellDefs &) = delete;

    void Assign(const TDBLedgerCellDefs &source);
    TDBLedgerRowDefItem *Owner() const { return m_owner; }
    TDBLedgerCore *Ledger() const;

    int Count() const { return int(m_items.size()); }
    TDBLedgerCellDefItem *Items(int index) const { return m_items.at(size_t(index)).get(); }
    TDBLedgerCellDefItem *operator[](int index) const { return Items(index); }
    TDBLedgerCellDefItem *Add();
    void Delete(int index);
    void Clear();
    int IndexOf(const TDBLedgerCellDefItem *item) const;

private:
    TDBLedgerRowDefItem *m_owner;
    std::vector<std::unique_ptr<TDBLedgerCellDefItem>> m_items;
};

// One line of a record: its cells and the colour of its cells.
class TDBLedgerRowDefItem
{
public:
    explicit TDBLedgerRowDefItem(TDBLedgerRowDefs *collection = nullptr);
    TDBLedgerRowDefItem(const TDBLedgerRowDefItem &) = delete;
    TDBLedgerRowDefItem &operator=(const TDBLedgerRowDefItem &) = delete;

    void Assign(const TDBLedgerRowDefItem &source);
    TDBLedgerRowDefs *Collection() const { return m_collection; }
    TDBLedgerCore *Ledger() const;
    int Index() const;

    TDBLedgerCellDefs &CellDefs() { return m_cellDefs; }
    const TDBLedgerCellDefs &CellDefs() const { return m_cellDefs; }
    void SetCellDefs(const TDBLedgerCellDefs &cells);

    QColor Color() const { return m_color; }
    void SetColor(const QColor &value);

private:
    TDBLedgerRowDefs *m_collection;
    TDBLedgerCellDefs m_cellDefs;
    QColor m_color{208, 248, 208};
};

// The lines of every record; a new collection holds one line.
class TDBLedgerRowDefs
{
public:
    explicit TDBLedgerRowDefs(TDBLedgerCore *owner = nullptr);
    TDBLedgerRowDefs(const TDBLedgerRowDefs &) = delete;
    TDBLedgerRowDefs &operator=(const TDBLedgerRowDefs &) = delete;

    void Assign(const TDBLedgerRowDefs &source);
    TDBLedgerCore *Owner() const { return m_owner; }

    int Count() const { return int(m_items.size()); }
    TDBLedgerRowDefItem *Items(int index) const { return m_items.at(size_t(index)).get(); }
    TDBLedgerRowDefItem *operator[](int index) const { return Items(index); }
    TDBLedgerRowDefItem *Add();
    void Delete(int index);
    void Clear();
    int IndexOf(const TDBLedgerRowDefItem *item) const;

private:
    TDBLedgerCore *m_owner;
    std::vector<std::unique_ptr<TDBLedgerRowDefItem>> m_items;
};

// Result of the hit test. Row 0 is the title band, row k >= 1 the record shown
// in the k-th record slot.
struct TLedgerHit
{
    int Row = 0;
    int Line = 0;
    TDBLedgerCellDefItem *Cell = nullptr;
    int RowDef = -1;
    int CellIndex = -1;
    explicit operator bool() const { return Cell != nullptr; }
};

// Values for the vertical scroll bar in the terms of a native scroll bar: the
// thumb may stand anywhere from Min to Max - Page + 1 (Max when Page is 0).
struct TLedgerScrollInfo
{
    int Min = 0;
    int Max = 0;
    int Page = 0;
    int Pos = 0;
    int PositionMax() const { return Page > 0 ? Max - Page + 1 : Max; }
    bool Enabled() const { return PositionMax() > Min; }
    bool operator==(const TLedgerScrollInfo &) const = default;
};

// Requests of the vertical scroll bar.
enum class TLedgerScrollCode {
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    Top,
    Bottom,
    ThumbTrack,
    ThumbPosition
};

// What a release of the left button amounts to.
struct TLedgerClick
{
    enum TKind { None, CellClick, TitleClick };
    TKind Kind = None;
    int Row = 0;
    TDBLedgerCellDefItem *Cell = nullptr;
};

// Room a title's text takes at the ledger's font: its advance width and the
// height of a line of text.
struct TLedgerTextExtent
{
    int Width = 0;
    int Height = 0;
};

// What the core tells its widget.
class TDBLedgerCoreEvents
{
public:
    virtual ~TDBLedgerCoreEvents() = default;
    // The layout or the whole picture changed: repaint everything.
    virtual void LedgerRepaint() {}
    // The window of records moved by distance records (positive: towards the end)
    // and the current record moved from slot oldActive to newActive.
    virtual void LedgerScrolled(int distance, int oldActive, int newActive)
    {
        (void)distance, (void)oldActive, (void)newActive;
    }
    // The values of the scroll bar may have changed.
    virtual void LedgerScrollBarChanged() {}
    // The title of this cell must be repainted.
    virtual void LedgerTitleChanged(TDBLedgerCellDefItem *cell) { (void)cell; }
    // Another record (row index, -1 for none) became current.
    virtual void LedgerCurrentChanged(int record) { (void)record; }
};

class TDBLedgerCore
{
public:
    TDBLedgerCore();
    TDBLedgerCore(const TDBLedgerCore &) = delete;
    TDBLedgerCore &operator=(const TDBLedgerCore &) = delete;

    void SetEvents(TDBLedgerCoreEvents *events) { m_events = events; }
    // Column of a field name (case-insensitive), -1 when there is none.
    void SetFieldLookup(std::function<int(const QString &)> lookup)
    {
        m_lookup = std::move(lookup);
    }
    int FindField(const QString &name) const
    {
        return m_lookup && !name.isEmpty() ? m_lookup(name) : -1;
    }
    // Measures a cell's title at the font the widget paints with. Without it the
    // layout assumes every title fits its cell and every line of text its row.
    void SetTitleMeasure(std::function<TLedgerTextExtent(const TDBLedgerCellDefItem *)> measure)
    {
        m_measure = std::move(measure);
    }

    // --- definitions and properties
    TDBLedgerRowDefs &RowDefs() { return m_rowDefs; }
    const TDBLedgerRowDefs &RowDefs() const { return m_rowDefs; }
    // Copies the definitions, lays them out and binds the fields.
    void SetRowDefs(const TDBLedgerRowDefs &defs);
    TDBLedgerCellDefItem *FindCellDef(const QString &fieldName) const;

    int RowHeight() const { return m_rowHeight; }
    void SetRowHeight(int value); // ignores values below 10 or above 30
    bool HorizontalLines() const { return m_horizontalLines; }
    void SetHorizontalLines(bool value);
    bool VerticalLines() const { return m_verticalLines; }
    void SetVerticalLines(bool value);
    int IndicatorWidth() const { return m_indicatorWidth; }
    void SetIndicatorWidth(int value);
    QColor IndicatorColor() const { return m_indicatorColor; }
    void SetIndicatorColor(const QColor &value);
    TLedgerBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TLedgerBorderStyle value);
    bool ShowHeader() const { return m_showHeader; }
    void SetShowHeader(bool value);
    bool ShowScroller() const { return m_showScroller; }
    void SetShowScroller(bool value) { m_showScroller = value; }

    // While loading (a window setting up its definitions) no layout runs;
    // EndLoad lays out, binds and repaints once.
    void BeginLoad() { m_loading = true; }
    void EndLoad();
    bool Loading() const { return m_loading; }

    // --- layout
    void CalcLayout();
    void CalcLayout(int clientWidth, int clientHeight);
    void InvalidateLayout();
    int ClientWidth() const { return m_clientWidth; }
    int ClientHeight() const { return m_clientHeight; }
    int RecordHeight() const;
    // Height of one line of a record and of the title band: RowHeight, or the
    // font's line height when that is taller.
    int LineHeight() const { return std::max(m_rowHeight, m_textHeight); }
    // The narrowest a cell may be so that its title, and its sort glyph when it
    // shows one, are seen whole.
    int TitleMinWidth(const TDBLedgerCellDefItem *cell) const;
    // The narrowest client area in which every visible cell of every line keeps
    // its least width (its own width or its title's, whichever is more).
    int MinimumClientWidth() const;
    int VisibleRecords() const { return m_visibleRecords; }
    // The slot of the first record: 1 below the title band, 0 without it.
    int FirstRecordSlot() const { return m_showHeader ? 1 : 0; }
    // Top pixel of the band of record slot s (0-based among records).
    int SlotTop(int s) const { return (s + FirstRecordSlot()) * RecordHeight() + 1; }

    // Rectangles (right and bottom excluded) of a title cell and of a data cell.
    QRect TitleRect(const TDBLedgerCellDefItem *cell) const;
    // What a press or a new sort state of a title repaints.
    QRect TitlePressRect(const TDBLedgerCellDefItem *cell) const;
    QRect DataCellRect(const TDBLedgerCellDefItem *cell, int slot) const;
    // The band of a record slot that holds its frame.
    QRect SlotBand(int slot) const;
    // Area of the record slots (what a small scroll moves).
    QRect DataArea() const;
    // Space below the last slot.
    QRect FreeArea() const;

    // --- the records
    bool Active() const { return m_active; }
    int RecordCount() const { return m_recordCount; }
    // Records the model has: activates the window on the first record, or on
    // `current` when it is given.
    void Activate(int recordCount, int current = 0);
    void Deactivate();
    // The records were replaced: count again, keep the current record's index.
    void DataSetChanged(int recordCount, int current = -2);
    void RecordsInserted(int first, int count);
    void RecordsRemoved(int first, int count);
    TLedgerDataState DataState() const { return m_dataState; }
    void SetDataState(TLedgerDataState state);
    bool Editing() const { return m_dataState != TLedgerDataState::Browse; }
    bool Sequenced() const { return m_sequenced; }
    void SetSequenced(bool value) { m_sequenced = value; }

    // The current record (row index), -1 when there is none.
    int CurrentRecord() const { return m_active && m_recordCount > 0 ? m_current : -1; }
    int RecNo() const { return CurrentRecord() + 1; }
    int TopRecord() const { return m_top; }
    // Records kept in the window: VisibleRecords, at least one.
    int BufferCount() const { return m_visibleRecords > 1 ? m_visibleRecords : 1; }
    // Records held in the window and the current record's place in it.
    int WindowRecordCount() const;
    int ActiveRecord() const;
    // Row index of the record shown in slot s, -1 for an empty slot.
    int RecordOfSlot(int slot) const;
    bool Bof() const { return m_current <= 0; }
    bool Eof() const { return m_current >= m_recordCount - 1; }

    // --- navigation (nothing while inactive)
    void MoveFirst();
    void MoveLast();
    void MovePrior();
    void MoveNext();
    void MovePageUp();
    void MovePageDown();
    void MoveBy(int distance);
    // Makes a record current; one outside the window is brought to its middle.
    void SetCurrentRecord(int record);
    void SetRecNo(int recNo) { SetCurrentRecord(recNo - 1); }
    // The eight navigation keys (Qt::Key values); true when the key was one.
    bool KeyDown(int key);

    // --- scroll bar
    TLedgerScrollInfo ScrollInfo(int oldPos = 0) const;
    void ScrollRequest(TLedgerScrollCode code, int trackPos = 0);

    // --- hit test, mouse and sorting
    TLedgerHit HitTest(int x, int y) const;
    // Left button pressed at a point: may move the current record or press a title.
    TLedgerHit MouseDown(int x, int y);
    // Left button released: the click it completes (the title stays pressed until
    // ReleaseTitle, so that its handler runs while it is shown pressed).
    TLedgerClick MouseUp();
    void ReleaseTitle(TDBLedgerCellDefItem *cell);
    TDBLedgerCellDefItem *PressedCell() const { return m_pressedCell; }
    bool DoubleClickAllowed(int x, int y) const;
    // The title-click cycle: 0 or 1 gives 2, 2 gives 1; every other cell is cleared.
    void CycleSortState(TDBLedgerCellDefItem *cell);
    void ClearSortIcons();

    // --- colours
    QColor CellColor(const TDBLedgerRowDefItem *row, int slot) const;
    QColor CellColor(const TDBLedgerRowDefItem *row, const TDBLedgerCellDefItem *cell,
                     int slot) const;
    static QColor TextColorFor(const QColor &brush);

    // Called by the definitions when they change.
    void DefinitionsChanged() { InvalidateLayout(); }
    void CellRemoved(const TDBLedgerCellDefItem *cell);

    // Binds every cell to its field by name (none while inactive).
    void BindFields();

private:
    void normalizeWindow();
    void moveTo(int record, bool centre);
    void finishMove(int oldTop, int oldCurrent);
    void notifyCurrent(int oldCurrent);
    static int divTrunc(int a, int b) { return a / b; }

    TDBLedgerCoreEvents *m_events = nullptr;
    std::function<int(const QString &)> m_lookup;
    std::function<TLedgerTextExtent(const TDBLedgerCellDefItem *)> m_measure;
    TDBLedgerRowDefs m_rowDefs;
    int m_rowHeight = 15;
    int m_textHeight = 0; // measured by the last layout
    bool m_horizontalLines = true;
    bool m_verticalLines = true;
    int m_indicatorWidth = 1;
    QColor m_indicatorColor{255, 255, 255};
    TLedgerBorderStyle m_borderStyle = TLedgerBorderStyle::Single;
    bool m_showHeader = true;
    bool m_showScroller = true;
    bool m_loading = false;
    bool m_inLayout = false;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_visibleRecords = 0;

    bool m_active = false;
    bool m_sequenced = true;
    TLedgerDataState m_dataState = TLedgerDataState::Browse;
    int m_recordCount = 0;
    int m_current = 0;
    int m_top = 0;

    TDBLedgerCellDefItem *m_pressedCell = nullptr;
    int m_pressedRow = 0;
};
