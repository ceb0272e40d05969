/*
 * Keeps the whole state of a ledger apart from its painting: the tree of row and cell definitions,
 * the pixel geometry, the window of records on screen, and the answers to keys, mouse and scroll
 * bar. A changed definition travels up through its collections to the core, which lays the cells
 * out again; the layout writes each visible cell's position into the cell, and the rectangle and
 * hit-test methods read it back. The window is held as m_top, m_current and m_recordCount, and
 * code that changes these calls normalizeWindow() or sets them to zero before it tells the
 * outside. News goes out through m_events, which may be null, after the state is complete.
 * Definitions can be changed in bulk between BeginLoad() and EndLoad(), which lays out and binds
 * once at the end.
 */
#include "DBLedgerCore.h"

#include <QtCore/qnamespace.h>
#include <algorithm>

// ---------------------------------------------------------------- cell definition

TDBLedgerCellDefItem::TDBLedgerCellDefItem(TDBLedgerCellDefs *collection) : m_collection(collection)
{}

TDBLedgerCore *TDBLedgerCellDefItem::Ledger() const
{
    // A cell without a collection has no ledger; its setters then just store the value.
    return m_collection ? m_collection->Ledger() : nullptr;
}

int TDBLedgerCellDefItem::Index() const
{
    return m_collection ? m_collection->IndexOf(this) : -1;
}

// Copies the definition only: the cell keeps its own collection and its computed geometry. No
// layout is requested here, so whoever assigns a single cell has to ask for one; the collection's
// Assign() does so once after its last item.
void TDBLedgerCellDefItem::Assign(const TDBLedgerCellDefItem &source)
{
    if (&source == this)
        return;
    m_widthType = source.m_widthType;
    m_width = source.m_width;
    m_alignment = source.m_alignment;
    m_fieldName = source.m_fieldName;
    m_dispName = source.m_dispName;
    m_allowClickTitle = source.m_allowClickTitle;
    m_sortState = source.m_sortState;
    m_showSortIcon = source.m_showSortIcon;
    m_visible = source.m_visible;
    m_color = source.m_color;
    // The old column number belongs to the previous field name, so it is looked up again at the
    // next Field() or BindFields().
    DropField();
}

void TDBLedgerCellDefItem::invalidate()
{
    if (TDBLedgerCore *ledger = Ledger())
        ledger->DefinitionsChanged();
}

void TDBLedgerCellDefItem::SetFieldName(const QString &value)
{
    // This comparison is case-sensitive although field lookup by FindCellDef() is not, so a change
    // of case alone still drops the binding and lays out again.
    if (value == m_fieldName)
        return;
    m_fieldName = value;
    DropField();
    invalidate();
}

void TDBLedgerCellDefItem::SetDispName(const QString &value)
{
    if (value == m_dispName)
        return;
    m_dispName = value;
    invalidate();
}

void TDBLedgerCellDefItem::SetWidthType(TDBLedgerWidthType value)
{
    if (value == m_widthType)
        return;
    m_widthType = value;
    invalidate();
}

void TDBLedgerCellDefItem::SetWidth(int value)
{
    if (value == m_width)
        return;
    m_width = value;
    invalidate();
}

void TDBLedgerCellDefItem::SetAlignment(TLedgerAlignment value)
{
    if (value == m_alignment)
        return;
    m_alignment = value;
    invalidate();
}

void TDBLedgerCellDefItem::SetColor(const QColor &value)
{
    if (value == m_color)
        return;
    m_color = value;
    invalidate();
}

void TDBLedgerCellDefItem::SetVisible(bool value)
{
    if (value == m_visible)
        return;
    m_visible = value;
    invalidate();
}

// Resolves the column on first use and keeps it until DropField(). A failed lookup is not
// remembered: m_bound stays false, so the next call searches again. Gives -1 for an unbound cell
// while the ledger is inactive or the field name is empty.
int TDBLedgerCellDefItem::Field() const
{
    if (!m_bound) {
        const TDBLedgerCore *ledger = Ledger();
        if (!ledger || !ledger->Active() || m_fieldName.isEmpty())
            return -1;
        m_field = ledger->FindField(m_fieldName);
        m_bound = m_field >= 0;
    }
    return m_field;
}

void TDBLedgerCellDefItem::BindField(int column)
{
    m_field = column;
    // A negative column leaves the cell unbound, so Field() may still find the field later.
    m_bound = column >= 0;
}

void TDBLedgerCellDefItem::DropField()
{
    m_field = -1;
    m_bound = false;
}

// ---------------------------------------------------------------- cell collection

TDBLedgerCellDefs::TDBLedgerCellDefs(TDBLedgerRowDefItem *owner) : m_owner(owner)
{
    // A new collection starts with one default cell. It is pushed directly, without telling the
    // ledger, because this also runs inside the core's own constructor, when the core is not
    // complete yet.
    m_items.push_back(std::make_unique<TDBLedgerCellDefItem>(this));
}

TDBLedgerCore *TDBLedgerCellDefs::Ledger() const
{
    return m_owner ? m_owner->Ledger() : nullptr;
}

// The returned cell belongs to the collection. Its address stays the same when further cells are
// added, since the vector holds pointers, but it ends with Delete(), Clear() or Assign().
TDBLedgerCellDefItem *TDBLedgerCellDefs::Add()
{
    m_items.push_back(std::make_unique<TDBLedgerCellDefItem>(this));
    if (TDBLedgerCore *ledger = Ledger())
        ledger->DefinitionsChanged();
    return m_items.back().get();
}

void TDBLedgerCellDefs::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    // The core must hear of the removal while the cell still exists; otherwise the cell remembered
    // from a mouse press would be left dangling.
    if (TDBLedgerCore *ledger = Ledger())
        ledger->CellRemoved(Items(index));
    m_items.erase(m_items.begin() + index);
    if (TDBLedgerCore *ledger = Ledger())
        ledger->DefinitionsChanged();
}

// Leaves no cell at all, unlike a new collection, which holds one.
void TDBLedgerCellDefs::Clear()
{
    TDBLedgerCore *ledger = Ledger();
    if (ledger)
        for (const auto &item : m_items)
            ledger->CellRemoved(item.get());
    m_items.clear();
    if (ledger)
        ledger->DefinitionsChanged();
}

int TDBLedgerCellDefs::IndexOf(const TDBLedgerCellDefItem *item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].get() == item)
            return i;
    return -1;
}

void TDBLedgerCellDefs::Assign(const TDBLedgerCellDefs &source)
{
    // Without this check the clear below would destroy the very items that are to be copied.
    if (&source == this)
        return;
    TDBLedgerCore *ledger = Ledger();
    if (ledger)
        for (const auto &item : m_items)
            ledger->CellRemoved(item.get());
    m_items.clear();
    for (int i = 0; i < source.Count(); ++i) {
        // New cells are built rather than old ones overwritten, so pointers to this collection's
        // former cells are invalid afterwards.
        m_items.push_back(std::make_unique<TDBLedgerCellDefItem>(this));
        m_items.back()->Assign(*source.Items(i));
    }
    if (ledger)
        ledger->DefinitionsChanged();
}

// ---------------------------------------------------------------- row definition

TDBLedgerRowDefItem::TDBLedgerRowDefItem(TDBLedgerRowDefs *collection)
    : m_collection(collection), m_cellDefs(this)
{}

TDBLedgerCore *TDBLedgerRowDefItem::Ledger() const
{
    return m_collection ? m_collection->Owner() : nullptr;
}

int TDBLedgerRowDefItem::Index() const
{
    return m_collection ? m_collection->IndexOf(this) : -1;
}

void TDBLedgerRowDefItem::Assign(const TDBLedgerRowDefItem &source)
{
    if (&source == this)
        return;
    // The colour is set before the cells because the cells' Assign() ends with the notice to the
    // ledger, and that one notice then covers both.
    m_color = source.m_color;
    m_cellDefs.Assign(source.m_cellDefs);
}

void TDBLedgerRowDefItem::SetCellDefs(const TDBLedgerCellDefs &cells)
{
    m_cellDefs.Assign(cells);
}

void TDBLedgerRowDefItem::SetColor(const QColor &value)
{
    if (value == m_color)
        return;
    m_color = value;
    if (TDBLedgerCore *ledger = Ledger())
        ledger->DefinitionsChanged();
}

// ---------------------------------------------------------------- row collection

TDBLedgerRowDefs::TDBLedgerRowDefs(TDBLedgerCore *owner) : m_owner(owner)
{
    // With the default cell of the new row, a fresh ledger has one line with one cell.
    m_items.push_back(std::make_unique<TDBLedgerRowDefItem>(this));
}

TDBLedgerRowDefItem *TDBLedgerRowDefs::Add()
{
    m_items.push_back(std::make_unique<TDBLedgerRowDefItem>(this));
    if (m_owner)
        m_owner->DefinitionsChanged();
    return m_items.back().get();
}

void TDBLedgerRowDefs::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    if (m_owner) {
        // The row owns its cells and takes them along when erased, so each is reported to the core
        // first.
        const TDBLedgerCellDefs &cells = Items(index)->CellDefs();
        for (int i = 0; i < cells.Count(); ++i)
            m_owner->CellRemoved(cells.Items(i));
    }
    m_items.erase(m_items.begin() + index);
    if (m_owner)
        m_owner->DefinitionsChanged();
}

void TDBLedgerRowDefs::Clear()
{
    // Deleting from the end avoids shifting items, but each Delete() sends its own notice; wrap
    // the call in a load when that matters, as Assign() does.
    while (Count() > 0)
        Delete(Count() - 1);
}

int TDBLedgerRowDefs::IndexOf(const TDBLedgerRowDefItem *item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].get() == item)
            return i;
    return -1;
}

void TDBLedgerRowDefs::Assign(const TDBLedgerRowDefs &source)
{
    if (&source == this)
        return;
    // If the caller is already loading, its own EndLoad() must finish the job: the loading state
    // is a plain flag without a count, and ending it here would end the caller's load early.
    const bool wasLoading = m_owner && m_owner->Loading();
    if (m_owner && !wasLoading)
        m_owner->BeginLoad(); // one layout at the end, not one per item
    Clear();
    for (int i = 0; i < source.Count(); ++i) {
        m_items.push_back(std::make_unique<TDBLedgerRowDefItem>(this));
        m_items.back()->Assign(*source.Items(i));
    }
    if (m_owner && !wasLoading)
        m_owner->EndLoad();
}

// ---------------------------------------------------------------- the core

TDBLedgerCore::TDBLedgerCore() : m_rowDefs(this) {}

void TDBLedgerCore::SetRowDefs(const TDBLedgerRowDefs &defs)
{
    m_rowDefs.Assign(defs); // lays out, binds and repaints unless loading
}

// Searches line by line and returns the first match, or nullptr. An empty name matches the first
// cell that has no field name.
TDBLedgerCellDefItem *TDBLedgerCore::FindCellDef(const QString &fieldName) const
{
    for (int r = 0; r < m_rowDefs.Count(); ++r) {
        const TDBLedgerCellDefs &cells = m_rowDefs.Items(r)->CellDefs();
        for (int c = 0; c < cells.Count(); ++c)
            if (cells.Items(c)->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
                return cells.Items(c);
    }
    return nullptr;
}

void TDBLedgerCore::SetRowHeight(int value)
{
    // Heights from 10 to 30 are accepted, both included. Anything else is ignored rather than
    // clamped, so 31 keeps the old height.
    if (value < 10 || value > 30 || value == m_rowHeight)
        return;
    m_rowHeight = value;
    // InvalidateLayout() does nothing while loading, so this direct call makes the new height
    // count at once even then.
    CalcLayout();
    InvalidateLayout();
}

void TDBLedgerCore::SetHorizontalLines(bool value)
{
    if (value == m_horizontalLines)
        return;
    m_horizontalLines = value;
    InvalidateLayout();
}

void TDBLedgerCore::SetVerticalLines(bool value)
{
    if (value == m_verticalLines)
        return;
    m_verticalLines = value;
    InvalidateLayout();
}

void TDBLedgerCore::SetIndicatorWidth(int value)
{
    if (value == m_indicatorWidth)
        return;
    m_indicatorWidth = value;
    InvalidateLayout();
}

void TDBLedgerCore::SetIndicatorColor(const QColor &value)
{
    if (value == m_indicatorColor)
        return;
    m_indicatorColor = value;
    InvalidateLayout();
}

void TDBLedgerCore::SetBorderStyle(TLedgerBorderStyle value)
{
    if (value == m_borderStyle)
        return;
    m_borderStyle = value;
    if (m_events)
        m_events->LedgerRepaint();
}

void TDBLedgerCore::SetShowHeader(bool value)
{
    // Takes effect at the next layout, as a window sets it up before showing.
    m_showHeader = value;
}

void TDBLedgerCore::EndLoad()
{
    // The flag has to be cleared first, or InvalidateLayout() below would return without a
    // repaint.
    m_loading = false;
    CalcLayout();
    BindFields();
    InvalidateLayout();
}

int TDBLedgerCore::RecordHeight() const
{
    // Each line adds one pixel for its divider: two lines of 18 give 2 * 19 = 38. An empty
    // definition counts as one line, which also keeps the divisions by this height from dividing
    // by zero.
    const int lines = std::max(m_rowDefs.Count(), 1);
    return lines * (LineHeight() + 1);
}

int TDBLedgerCore::TitleMinWidth(const TDBLedgerCellDefItem *cell) const
{
    // Without a measuring function titles ask for no room, and the cells' own widths alone decide.
    if (!m_measure)
        return 0;
    // The text starts 3 pixels in and keeps as much room on its right; the glyph
    // follows it after 3 pixels and keeps 3 from the edge.
    const int textWidth = m_measure(cell).Width;
    // A title text of 40 pixels needs 46, or 56 with the sort glyph.
    return 3 + textWidth + 3 + (cell->ShowSortIcon() ? 7 + 3 : 0);
}

// Takes the widest line, counting visible cells only. Visible cells needing 50 and 80 give 1 + 51
// + 81 = 133; without any line the result is 0.
int TDBLedgerCore::MinimumClientWidth() const
{
    int widest = 0;
    for (int r = 0; r < m_rowDefs.Count(); ++r) {
        const TDBLedgerCellDefs &cells = m_rowDefs.Items(r)->CellDefs();
        // each cell is followed by a one-pixel divider, and the line starts with one
        int width = 1;
        for (int c = 0; c < cells.Count(); ++c) {
            const TDBLedgerCellDefItem *cell = cells.Items(c);
            if (cell->Visible())
                width += std::max(cell->Width(), TitleMinWidth(cell)) + 1;
        }
        widest = std::max(widest, width);
    }
    return widest;
}

void TDBLedgerCore::CalcLayout()
{
    CalcLayout(m_clientWidth, m_clientHeight);
}

// Recomputes line height, number of visible records and cell positions for a client size, which is
// kept for later calls without arguments. Each line is laid out on its own in two passes: the
// first sums fixed widths and weights, the second hands out the free width from left to right.
void TDBLedgerCore::CalcLayout(int clientWidth, int clientHeight)
{
    if (m_inLayout)
        return;
    m_inLayout = true;
    m_clientWidth = clientWidth;
    m_clientHeight = clientHeight;

    // The font decides how tall a line must be for its text to show whole.
    m_textHeight = 0;
    if (m_measure) {
        for (int r = 0; r < m_rowDefs.Count(); ++r) {
            const TDBLedgerCellDefs &cells = m_rowDefs.Items(r)->CellDefs();
            for (int c = 0; c < cells.Count(); ++c)
                if (cells.Items(c)->Visible())
                    m_textHeight = std::max(m_textHeight, m_measure(cells.Items(c)).Height);
        }
    }
    const int lineHeight = LineHeight();
    const int recordHeight = RecordHeight();
    // With a client height of 193 and records of 19 pixels, 190 / 19 gives 10 slots. The title
    // band takes a whole slot, leaving 9 records. A very low control can end at -1, which is why
    // users of m_visibleRecords clamp it to 0.
    const int slotCount = divTrunc(clientHeight - 3, recordHeight);
    m_visibleRecords = m_showHeader ? slotCount - 1 : slotCount;
    normalizeWindow(); // the window holds VisibleRecords records now

    std::vector<int> minWidths;
    for (int r = 0; r < m_rowDefs.Count(); ++r) {
        const TDBLedgerCellDefs &cells = m_rowDefs.Items(r)->CellDefs();
        // A cell is never narrower than its title needs: a fixed cell grows to
        // it, a variable one keeps its weight but takes it as its minimum.
        minWidths.assign(size_t(cells.Count()), 0);
        int visible = 0, fixed = 0, weights = 0, variables = 0;
        for (int c = 0; c < cells.Count(); ++c) {
            const TDBLedgerCellDefItem *cell = cells.Items(c);
            if (!cell->Visible())
                continue;
            ++visible;
            const int minWidth = std::max(cell->Width(), TitleMinWidth(cell));
            minWidths[size_t(c)] = minWidth;
            if (cell->WidthType() == laFixed) {
                fixed += minWidth;
            } else {
                // The weight is the set width, not the minimum raised by the title, so a long
                // title does not change the proportions.
                weights += cell->Width();
                ++variables;
            }
        }
        // One divider follows each visible cell and one starts the line. For a client width of
        // 403, a fixed cell of 100 and variable cells of 50 and 150, 403 - 4 - 100 leaves 299. In
        // a narrow control this can be negative; the variable cells then fall back to their
        // minimum widths.
        const int freeWidth = variables > 0 ? clientWidth - (visible + 1) - fixed : 0;
        int remaining = freeWidth;
        int x = 0, k = 0;
        for (int c = 0; c < cells.Count(); ++c) {
            TDBLedgerCellDefItem *cell = cells.Items(c);
            if (!cell->Visible())
                continue; // keeps its previous geometry
            int w;
            if (cell->WidthType() == laFixed) {
                w = minWidths[size_t(c)];
            } else {
                ++k;
                // Without any weight the free width is shared out equally.
                w = weights != 0 ? divTrunc(cell->Width() * freeWidth, weights)
                                 : divTrunc(freeWidth, variables);
                // The computed share is subtracted before the minimum is applied, so remaining
                // ends as the rounding rest only. A cell raised to its minimum takes nothing from
                // the others; the line may then run past the client width.
                remaining -= w;
                w = std::max(w, minWidths[size_t(c)]);
                // The last variable cell takes the rounding rest. In the 299 pixel example the
                // shares are 74 and 224, and the second becomes 225, so the line fills the width
                // exactly, provided no title needs more.
                if (k == variables && remaining > 0)
                    w += remaining;
            }
            // A cell 50 wide at the left has Left 0 and Right 50; the next one starts at 51, past
            // the divider.
            cell->m_left = x;
            cell->m_right = x + w;
            // Top and Bottom are relative to the record, so one set of numbers serves the title
            // band and all slots; DataCellRect() adds the offset of the slot.
            cell->m_top = r * (lineHeight + 1);
            cell->m_bottom = (r + 1) * (lineHeight + 1);
            cell->m_calcWidth = w;
            x += w + 1;
        }
    }
    // Cleared before the event goes out, so a handler that changes the client size can lay out
    // again instead of being ignored.
    m_inLayout = false;
    if (m_events)
        m_events->LedgerScrollBarChanged();
}

// Does nothing during a load; EndLoad() makes up for it. Outside a load it lays out before
// repainting, so that painting finds current positions.
void TDBLedgerCore::InvalidateLayout()
{
    if (m_loading)
        return;
    CalcLayout();
    if (m_events)
        m_events->LedgerRepaint();
}

QRect TDBLedgerCore::TitleRect(const TDBLedgerCellDefItem *cell) const
{
    return QRect(cell->Left() + 1, cell->Top() + 1, cell->Right() + 1 - cell->Left(),
                 cell->Bottom() - cell->Top());
}

QRect TDBLedgerCore::TitlePressRect(const TDBLedgerCellDefItem *cell) const
{
    // Through the title's right bevel at Right + 1, which pressing changes too.
    return QRect(cell->Left(), cell->Top() + 1, cell->CalcWidth() + 2, LineHeight() + 1);
}

QRect TDBLedgerCore::DataCellRect(const TDBLedgerCellDefItem *cell, int slot) const
{
    const int base = (slot + FirstRecordSlot()) * RecordHeight();
    const int left = cell->Left() + 1;
    int right = cell->Right() + 1;
    // A cell that does not reach the right edge also takes in its divider. With a client width of
    // 304, a cell with Right 50 ends before 52, while one with Right 302 ends before 303 and
    // leaves the last column free.
    if (cell->Right() + 1 < m_clientWidth - 1)
        ++right;
    const int top = base + cell->Top() + 1;
    // The rectangle includes the divider row shared with the line below: for a line height of 18
    // the first line covers 1 to 20 and the next starts at 20.
    const int bottom = base + cell->Bottom() + 2;
    return QRect(left, top, right - left, bottom - top);
}

QRect TDBLedgerCore::SlotBand(int slot) const
{
    const int top = SlotTop(slot);
    return QRect(0, top, m_clientWidth, RecordHeight() + 1);
}

QRect TDBLedgerCore::DataArea() const
{
    const int top = FirstRecordSlot() * RecordHeight() + 1;
    return QRect(1, top, m_clientWidth - 2, RecordHeight() * std::max(m_visibleRecords, 0));
}

QRect TDBLedgerCore::FreeArea() const
{
    // Starts below the slots that fit, not below the last record; slots left empty in a short list
    // are not part of it.
    const int top = SlotTop(std::max(m_visibleRecords, 0));
    return QRect(0, top, m_clientWidth, m_clientHeight - top);
}

// ---------------------------------------------------------------- records

void TDBLedgerCore::BindFields()
{
    // Column numbers hold for one model only, so each cell is unbound first and then looked up
    // again. While inactive the cells just stay unbound.
    for (int r = 0; r < m_rowDefs.Count(); ++r) {
        TDBLedgerCellDefs &cells = m_rowDefs.Items(r)->CellDefs();
        for (int c = 0; c < cells.Count(); ++c) {
            TDBLedgerCellDefItem *cell = cells.Items(c);
            cell->DropField();
            if (m_active && !cell->FieldName().isEmpty())
                cell->BindField(FindField(cell->FieldName()));
        }
    }
}

void TDBLedgerCore::normalizeWindow()
{
    // Restores the rule that the current record exists and lies inside the window, and that the
    // window does not run past the end while enough records exist. Call it after any change to the
    // counts, the current record or the window size.
    if (m_recordCount <= 0) {
        m_current = 0;
        m_top = 0;
        return;
    }
    m_current = std::clamp(m_current, 0, m_recordCount - 1);
    const int buffer = BufferCount();
    // For 100 records, a buffer of 10 and current record 50, m_top may lie from 41 to 50, so a top
    // of 30 becomes 41. At record 98 the range is 89 to 90. BufferCount() must be at least 1, or
    // lo would exceed hi, which std::clamp does not allow.
    const int lo = std::max(0, m_current - buffer + 1);
    const int hi = std::min(m_current, std::max(0, m_recordCount - buffer));
    m_top = std::clamp(m_top, lo, hi);
}

int TDBLedgerCore::WindowRecordCount() const
{
    if (!m_active)
        return 0;
    return std::max(0, std::min(BufferCount(), m_recordCount - m_top));
}

int TDBLedgerCore::ActiveRecord() const
{
    // Slot 0 is also the answer when there is no record, so test CurrentRecord() before treating
    // that slot as the current one.
    if (!m_active || m_recordCount <= 0)
        return 0;
    return m_current - m_top;
}

int TDBLedgerCore::RecordOfSlot(int slot) const
{
    if (slot < 0 || slot >= WindowRecordCount())
        return -1;
    return m_top + slot;
}

void TDBLedgerCore::Activate(int recordCount, int current)
{
    // Remembered before anything changes, so that the event at the end is raised only for a real
    // change.
    const int old = CurrentRecord();
    m_active = true;
    m_recordCount = std::max(recordCount, 0);
    m_current = current;
    // Record 50 with a buffer of 10 puts the top at 45. Near the ends normalizeWindow() corrects
    // it: record 2 gives -3, which becomes 0. A current record of -1 becomes the first record.
    m_top = current - BufferCount() / 2; // a given record stands in the middle
    normalizeWindow();
    BindFields();
    if (m_events)
        m_events->LedgerScrollBarChanged();
    InvalidateLayout();
    if (m_events && CurrentRecord() != old)
        m_events->LedgerCurrentChanged(CurrentRecord());
}

void TDBLedgerCore::Deactivate()
{
    const int old = CurrentRecord();
    // Must precede BindFields(), which then only unbinds.
    m_active = false;
    m_recordCount = 0;
    m_current = 0;
    m_top = 0;
    // A button still held down must not produce a click on data that is gone.
    m_pressedCell = nullptr;
    BindFields();
    if (m_events)
        m_events->LedgerScrollBarChanged();
    InvalidateLayout();
    if (m_events && old != -1)
        m_events->LedgerCurrentChanged(-1);
}

void TDBLedgerCore::DataSetChanged(int recordCount, int current)
{
    if (!m_active)
        return;
    const int old = CurrentRecord();
    m_recordCount = std::max(recordCount, 0);
    // The value -2 keeps the present current record; normalizeWindow() still pulls it back if the
    // list became shorter. Another value scrolls only when it lies outside the window, and then
    // puts the record in the middle.
    if (current != -2) {
        const int buffer = BufferCount();
        if (current < m_top || current >= m_top + buffer)
            m_top = current - buffer / 2;
        m_current = current;
    }
    normalizeWindow();
    if (m_events) {
        m_events->LedgerScrollBarChanged();
        m_events->LedgerRepaint();
        if (CurrentRecord() != old)
            m_events->LedgerCurrentChanged(CurrentRecord());
    }
}

void TDBLedgerCore::RecordsInserted(int first, int count)
{
    if (!m_active || count <= 0)
        return;
    const int old = CurrentRecord();
    // With top 20 and current 25, three records inserted at 10 give 23 and 28. Records inserted
    // exactly at the top do not move the window, so they come into view. In an empty list nothing
    // is shifted and the first new record becomes current.
    if (m_recordCount > 0) {
        // The records shown and the current record stay where they were.
        if (first <= m_current)
            m_current += count;
        if (first < m_top)
            m_top += count;
    }
    m_recordCount += count;
    normalizeWindow();
    if (m_events) {
        m_events->LedgerScrollBarChanged();
        m_events->LedgerRepaint();
        if (CurrentRecord() != old)
            m_events->LedgerCurrentChanged(CurrentRecord());
    }
}

void TDBLedgerCore::RecordsRemoved(int first, int count)
{
    if (!m_active || count <= 0)
        return;
    const int old = CurrentRecord();
    const int last = first + count - 1;
    bool lostCurrent = false;
    if (m_current > last) {
        m_current -= count;
    } else if (m_current >= first) {
        // With 7 records and current 5, removing rows 3 to 6 first gives 3; only 3 records remain,
        // so normalizeWindow() makes it 2.
        m_current = first; // the record after the removed ones, or the last
        // The number can stay the same while the record behind it differs: removing just row 3
        // while it is current leaves 3. The flag makes the change event go out all the same.
        lostCurrent = true;
    }
    if (m_top > last)
        m_top -= count;
    else if (m_top >= first)
        m_top = first;
    m_recordCount = std::max(0, m_recordCount - count);
    normalizeWindow();
    if (m_events) {
        m_events->LedgerScrollBarChanged();
        m_events->LedgerRepaint();
        if (CurrentRecord() != old || lostCurrent)
            m_events->LedgerCurrentChanged(CurrentRecord());
    }
}

void TDBLedgerCore::SetDataState(TLedgerDataState state)
{
    if (state == m_dataState)
        return;
    m_dataState = state;
    if (m_events) {
        // The scroll bar depends on the state too, since ScrollInfo() holds the thumb still during
        // an insert.
        m_events->LedgerScrollBarChanged();
        m_events->LedgerRepaint();
    }
}

// ---------------------------------------------------------------- navigation

void TDBLedgerCore::moveTo(int record, bool centre)
{
    if (!m_active || m_recordCount <= 0)
        return;
    record = std::clamp(record, 0, m_recordCount - 1);
    const int oldTop = m_top, oldCurrent = m_current;
    const int buffer = BufferCount();
    m_current = record;
    // A record already in the window causes no scrolling. With top 20 and a buffer of 10, going to
    // record 30 moves the top to 21, or to 25 when centred.
    if (record < m_top || record >= m_top + buffer) {
        if (centre)
            m_top = record - buffer / 2;
        else if (record < m_top)
            m_top = record;
        else
            m_top = record - buffer + 1;
    }
    normalizeWindow();
    finishMove(oldTop, oldCurrent);
}

void TDBLedgerCore::finishMove(int oldTop, int oldCurrent)
{
    if (m_top == oldTop && m_current == oldCurrent)
        return;
    if (m_events) {
        // Passes how many records the window moved, then the old current slot within the old
        // window and the new one within the new. Stepping from record 29 to 30 with top 20 and a
        // buffer of 10 gives 1, 9 and 9.
        m_events->LedgerScrolled(m_top - oldTop, oldCurrent - oldTop, m_current - m_top);
        if (m_current != oldCurrent)
            m_events->LedgerCurrentChanged(m_current);
    }
}

void TDBLedgerCore::MoveFirst()
{
    moveTo(0, false);
}

void TDBLedgerCore::MoveLast()
{
    // An empty list passes -1 here, which moveTo() turns away before it clamps.
    moveTo(m_recordCount - 1, false);
}

void TDBLedgerCore::MovePrior()
{
    MoveBy(-1);
}

void TDBLedgerCore::MoveNext()
{
    MoveBy(1);
}

// A page is the records shown; a control too small to show one pages by nothing.
void TDBLedgerCore::MovePageUp()
{
    MoveBy(-std::max(m_visibleRecords, 0));
}

void TDBLedgerCore::MovePageDown()
{
    MoveBy(std::max(m_visibleRecords, 0));
}

void TDBLedgerCore::MoveBy(int distance)
{
    if (distance == 0 || !m_active || m_recordCount <= 0)
        return;
    // Added in 64 bits, as a large distance could overflow an int; a target outside the list stops
    // at the first or last record.
    const long long target = (long long)m_current + distance;
    moveTo(int(std::clamp<long long>(target, 0, m_recordCount - 1)), false);
}

void TDBLedgerCore::SetCurrentRecord(int record)
{
    // A negative record is ignored, whereas one past the end selects the last record through the
    // clamp in moveTo().
    if (!m_active || m_recordCount <= 0 || record < 0)
        return;
    moveTo(record, true);
}

// Returns true for a navigation key even if the record could not move, as at either end of the
// list, so the result means handled, not moved.
bool TDBLedgerCore::KeyDown(int key)
{
    if (!m_active)
        return false;
    switch (key) {
    case Qt::Key_PageUp:
        MovePageUp();
        return true;
    case Qt::Key_PageDown:
        MovePageDown();
        return true;
    case Qt::Key_End:
        MoveLast();
        return true;
    case Qt::Key_Home:
        MoveFirst();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        MovePrior();
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        MoveNext();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- scroll bar

TLedgerScrollInfo TDBLedgerCore::ScrollInfo(int oldPos) const
{
    TLedgerScrollInfo info;
    if (m_sequenced) {
        const int page = std::max(m_visibleRecords, 0);
        info.Min = 1;
        info.Page = page;
        // Max - Page + 1 equals the record count, the highest position the thumb needs: 100
        // records with a page of 10 give Max 109 and a last position of 100.
        info.Max = m_recordCount + page - 1;
        // The thumb follows the current record; while inserting it stays.
        info.Pos = m_dataState == TLedgerDataState::Insert ? oldPos : RecNo();
    } else {
        // Without record numbers the bar has five positions: 0 at the start, 4 at the end and 2
        // anywhere between. If both ends apply, 0 wins. ScrollRequest() reads 1 and 3 as a page up
        // or down.
        info.Min = 0;
        info.Max = 4;
        info.Page = 0;
        info.Pos = Bof() ? 0 : (Eof() ? 4 : 2);
    }
    return info;
}

void TDBLedgerCore::ScrollRequest(TLedgerScrollCode code, int trackPos)
{
    if (!m_active)
        return;
    const int page = std::max(m_visibleRecords, 0);
    switch (code) {
    case TLedgerScrollCode::LineUp:
        MoveBy(-1);
        break;
    case TLedgerScrollCode::LineDown:
        MoveBy(1);
        break;
    case TLedgerScrollCode::PageUp:
        MoveBy(-page);
        break;
    case TLedgerScrollCode::PageDown:
        MoveBy(page);
        break;
    case TLedgerScrollCode::Top:
        MoveFirst();
        break;
    case TLedgerScrollCode::Bottom:
        MoveLast();
        break;
    case TLedgerScrollCode::ThumbTrack:
        break; // nothing moves until the thumb is released
    case TLedgerScrollCode::ThumbPosition:
        if (m_sequenced) {
            // Positions count from 1, unlike the record indices from 0 used by moveTo().
            if (trackPos <= 1)
                MoveFirst();
            else if (trackPos >= m_recordCount)
                MoveLast();
            else
                SetRecNo(trackPos);
        } else {
            switch (trackPos) {
            case 0:
                MoveFirst();
                break;
            case 1:
                MoveBy(-page);
                break;
            case 3:
                MoveBy(page);
                break;
            case 4:
                MoveLast();
                break;
            default:
                break;
            }
        }
        break;
    }
}

// ---------------------------------------------------------------- mouse

TLedgerHit TDBLedgerCore::HitTest(int x, int y) const
{
    TLedgerHit hit;
    const int recordHeight = RecordHeight();
    hit.Row = divTrunc(y - 1, recordHeight) + (m_showHeader ? 0 : 1);
    hit.Line = divTrunc((y - 1) % recordHeight, LineHeight() + 1);
    // Outside the lines, at the side borders or while inactive, the result carries Row and Line
    // but no cell.
    if (hit.Line > m_rowDefs.Count() - 1 || hit.Line < 0 || !m_active || x <= 0 ||
        x >= m_clientWidth - 1)
        return hit;
    const TDBLedgerCellDefs &cells = m_rowDefs.Items(hit.Line)->CellDefs();
    int lastVisible = -1;
    for (int c = 0; c < cells.Count(); ++c) {
        TDBLedgerCellDefItem *cell = cells.Items(c);
        if (!cell->Visible())
            continue; // a hidden cell keeps an old geometry: never hit it
        lastVisible = c;
        if (cell->Left() <= x && x < cell->Left() + cell->CalcWidth()) {
            hit.Cell = cell;
            hit.RowDef = hit.Line;
            hit.CellIndex = c;
            return hit;
        }
    }
    // The space to the right of the cells counts as the last visible cell of the line.
    if (lastVisible >= 0) {
        hit.Cell = cells.Items(lastVisible);
        hit.RowDef = hit.Line;
        hit.CellIndex = lastVisible;
    }
    return hit;
}

TLedgerHit TDBLedgerCore::MouseDown(int x, int y)
{
    const TLedgerHit hit = HitTest(x, y);
    if (!hit || !m_active)
        return TLedgerHit{};
    // MouseUp() takes no coordinates, so the click it reports belongs to the cell and row stored
    // here, wherever the button is released.
    m_pressedCell = hit.Cell;
    m_pressedRow = hit.Row;
    if (hit.Row > 0) {
        if (WindowRecordCount() >= hit.Row)
            MoveBy(hit.Row - ActiveRecord() - 1);
    } else if (hit.Cell->AllowClickTitle()) {
        hit.Cell->SetTitlePressed(true);
        if (m_events)
            m_events->LedgerTitleChanged(hit.Cell);
    }
    return hit;
}

TLedgerClick TDBLedgerCore::MouseUp()
{
    TLedgerClick click;
    TDBLedgerCellDefItem *cell = m_pressedCell;
    const int row = m_pressedRow;
    // Forgotten at once, so a second release without a new press reports nothing.
    m_pressedCell = nullptr;
    m_pressedRow = 0;
    if (!cell)
        return click;
    if (row != 0) {
        // Checked again because the list may have shrunk between press and release.
        if (m_active && row <= WindowRecordCount())
            click = TLedgerClick{TLedgerClick::CellClick, row, cell};
    } else if (cell->AllowClickTitle()) {
        if (cell->ShowSortIcon())
            CycleSortState(cell);
        // The title still counts as pressed after this; ReleaseTitle() has to be called to raise
        // it.
        click = TLedgerClick{TLedgerClick::TitleClick, 0, cell};
    }
    return click;
}

void TDBLedgerCore::ReleaseTitle(TDBLedgerCellDefItem *cell)
{
    if (!cell)
        return;
    cell->SetTitlePressed(false);
    if (m_events)
        m_events->LedgerTitleChanged(cell);
}

bool TDBLedgerCore::DoubleClickAllowed(int x, int y) const
{
    const TLedgerHit hit = HitTest(x, y);
    return hit && hit.Row > 0 && hit.Row <= WindowRecordCount() && x > 0 && x < m_clientWidth - 1;
}

void TDBLedgerCore::CycleSortState(TDBLedgerCellDefItem *cell)
{
    // Worked out before the states are cleared, which sets this cell to 0 as well. Repeated clicks
    // run 0, 2, 1, 2, and clearing first leaves this cell as the only one with a sort state.
    const int next = cell->SortState() == 2 ? 1 : 2;
    ClearSortIcons();
    cell->SetSortState(next);
    if (m_events)
        m_events->LedgerTitleChanged(cell);
}

void TDBLedgerCore::ClearSortIcons()
{
    for (int r = 0; r < m_rowDefs.Count(); ++r) {
        TDBLedgerCellDefs &cells = m_rowDefs.Items(r)->CellDefs();
        for (int c = 0; c < cells.Count(); ++c) {
            TDBLedgerCellDefItem *cell = cells.Items(c);
            // Only titles whose state really changes are reported.
            if (cell->SortState() != 0) {
                cell->SetSortState(0);
                if (m_events)
                    m_events->LedgerTitleChanged(cell);
            }
        }
    }
}

void TDBLedgerCore::CellRemoved(const TDBLedgerCellDefItem *cell)
{
    // The pointer is only compared, and MouseUp() later finds no pressed cell and reports no
    // click.
    if (cell == m_pressedCell)
        m_pressedCell = nullptr;
}

// ---------------------------------------------------------------- colours

QColor TDBLedgerCore::CellColor(const TDBLedgerRowDefItem *row, int slot) const
{
    if (CurrentRecord() >= 0 && slot == ActiveRecord())
        return Editing() ? QColor(0, 0, 255) : m_indicatorColor;
    return row->Color();
}

QColor TDBLedgerCore::CellColor(const TDBLedgerRowDefItem *row, const TDBLedgerCellDefItem *cell,
                                int slot) const
{
    // an empty list has no current row to mark
    if ((CurrentRecord() >= 0 && slot == ActiveRecord()) || !cell || !cell->Color().isValid())
        return CellColor(row, slot);
    // A cell's own colour goes before the row's, but not before the marking of the current record.
    return cell->Color();
}

QColor TDBLedgerCore::TextColorFor(const QColor &brush)
{
    const QColor rgb = brush.toRgb();
    // Text takes the complement of its background: black on white, and yellow (255, 255, 0) on the
    // blue of a record being edited.
    return QColor(255 - rgb.red(), 255 - rgb.green(), 255 - rgb.blue());
}
