/*
 * Shows a record set in a table view, with the cell definitions deciding which columns appear, in
 * what order and how they look. A proxy model lays titles, alignment and colours over the set's
 * own data. The current row travels both ways between view and set, and m_syncing stops the view's
 * answer to a change that came from the set. Title clicks advance the sort state and are announced
 * by a signal; the sorting itself is left to whoever receives it.
 */
#include "RecordListView.h"

#include "RecordSet.h"

#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Titles, alignment and colours of the cells over the record set's columns.
class TCellProxy : public QIdentityProxyModel
{
public:
    // Keeps a pointer to the view's own cell list, so new cells set there take effect here without
    // a new proxy.
    TCellProxy(const QList<TRecordListView::TCell> *cells, QObject *parent)
        : QIdentityProxyModel(parent), m_cells(cells)
    {}
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            if (const TRecordListView::TCell *c = cellOf(section))
                return c->title.isEmpty() ? c->field : c->title;
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // A column without a cell falls through to the source's own value.
        if (role == Qt::TextAlignmentRole)
            if (const TRecordListView::TCell *c = cellOf(index.column()))
                return QVariant::fromValue(c->alignment | Qt::AlignVCenter);
        if (role == Qt::BackgroundRole)
            if (const TRecordListView::TCell *c = cellOf(index.column()))
                if (c->background.isValid())
                    return c->background;
        return QIdentityProxyModel::data(index, role);
    }

private:
    // Finds the cell of a column by field name, ignoring case; null when no cell names it. It asks
    // the source model, because this proxy's header returns the display title in place of the
    // field name.
    const TRecordListView::TCell *cellOf(int column) const
    {
        if (!sourceModel())
            return nullptr;
        const QString name = sourceModel()->headerData(column, Qt::Horizontal).toString();
        for (const auto &c : *m_cells)
            if (c.field.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    }
    const QList<TRecordListView::TCell> *m_cells;
};
} // namespace

TRecordListView::TRecordListView(QWidget *parent) : QWidget(parent), m_view(new QTableView(this))
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_view);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(15 + 1);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->setWordWrap(false);
    // Key presses go to the inner table, which has the focus through the proxy set below, so they
    // are caught there.
    m_view->installEventFilter(this);
    setFocusProxy(m_view);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (!m_set)
            return;
        // Taken from the record set and not from the view's model, whose header may hold a title
        // instead of the field name.
        const QString name = m_set->headerData(section, Qt::Horizontal).toString();
        for (const TCell &cell : m_cells)
            if (cell.field.compare(name, Qt::CaseInsensitive) == 0) {
                ClickTitle(cell.field);
                return;
            }
    });
    connect(m_view, &QTableView::doubleClicked, this, [this] { emit recordDoubleClicked(); });
}

// Resets the sort states to 0, one per cell: m_sortStates runs parallel to m_cells and is read
// with the same index.
void TRecordListView::SetCells(const QList<TCell> &cells)
{
    m_cells = cells;
    m_sortStates = QList<int>(cells.size(), 0);
    rebuildColumns();
}

// Attaches another record set, or detaches with null. The old set's signals are disconnected
// first, so it can no longer move this view.
void TRecordListView::SetRecordSet(TRecordSet *set)
{
    if (m_set)
        disconnect(m_set, nullptr, this, nullptr);
    m_set = set;
    if (!m_proxy)
        m_proxy = new TCellProxy(&m_cells, this);
    m_proxy->setSourceModel(set);
    m_view->setModel(set ? m_proxy : nullptr);
    if (!set)
        return;
    connect(set, &TRecordSet::currentRowChanged, this, [this] { syncFromSet(); });
    // A reset can change the columns, so they are arranged again before the current row is
    // selected.
    connect(set, &QAbstractItemModel::modelReset, this, [this] {
        rebuildColumns();
        syncFromSet();
    });
    // The view gets its selection model from setModel, so this connection has to follow that call.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!m_syncing && m_set && current.isValid())
                    m_set->SetCurrentRow(current.row());
            });
    rebuildColumns();
    syncFromSet();
}

// Ignores heights outside 10 to 30. Each row is one pixel taller than asked: 15 gives 16.
void TRecordListView::SetRowHeight(int height)
{
    if (height < 10 || height > 30)
        return;
    m_view->verticalHeader()->setDefaultSectionSize(height + 1);
}

void TRecordListView::SetHorizontalLines(bool on)
{
    m_view->setShowGrid(on);
}

int TRecordListView::SortState(const QString &field) const
{
    for (int i = 0; i < m_cells.size(); ++i)
        if (m_cells.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return m_sortStates.at(i);
    return 0;
}

// Sets one field's state without clearing the others and without a signal, unlike ClickTitle.
void TRecordListView::SetSortState(const QString &field, int state)
{
    for (int i = 0; i < m_cells.size(); ++i)
        if (m_cells.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            m_sortStates[i] = state;
    showSortIcons();
}

void TRecordListView::ClearSortIcons()
{
    for (int &s : m_sortStates)
        s = 0;
    showSortIcons();
}

// Does nothing for an unknown field or a cell that does not allow title clicks. A cell without a
// sort icon still sends the signal, but its state is not advanced.
void TRecordListView::ClickTitle(const QString &field)
{
    for (int i = 0; i < m_cells.size(); ++i) {
        const TCell &cell = m_cells.at(i);
        if (cell.field.compare(field, Qt::CaseInsensitive) != 0 || !cell.allowClickTitle)
            continue;
        if (cell.showSortIcon) {
            // Worked out before ClearSortIcons sets the states to 0; afterwards the old direction
            // would be lost and each click would give 2.
            const int next = m_sortStates.at(i) == 2 ? 1 : 2;
            ClearSortIcons();
            m_sortStates[i] = next;
            showSortIcons();
        }
        emit titleClicked(cell.field, m_sortStates.at(i));
        return;
    }
}

// Applies the cells to the header: hides all columns, shows those that have a cell, stretches one
// and puts them in cell order. Cells whose field is not in the set are skipped.
void TRecordListView::rebuildColumns()
{
    if (!m_set)
        return;
    QHeaderView *h = m_view->horizontalHeader();
    for (int c = 0; c < m_set->columnCount(); ++c)
        m_view->setColumnHidden(c, true);
    int lastVariable = -1;
    for (const TCell &cell : m_cells) {
        const int c = m_set->FieldIndex(cell.field);
        if (c < 0)
            continue;
        m_view->setColumnHidden(c, false);
        m_view->setColumnWidth(c, cell.width);
        h->setSectionResizeMode(c, cell.fixedWidth ? QHeaderView::Fixed : QHeaderView::Interactive);
        if (!cell.fixedWidth)
            lastVariable = c;
    }
    h->setStretchLastSection(false);
    // The last cell without a fixed width takes up the remaining space; if all are fixed, nothing
    // is stretched.
    if (lastVariable >= 0)
        h->setSectionResizeMode(lastVariable, QHeaderView::Stretch);
    // titles in cell order
    for (int i = 0; i < m_cells.size(); ++i) {
        const int c = m_set->FieldIndex(m_cells.at(i).field);
        if (c >= 0) {
            // Logical column numbers stay the same while positions move. With columns FILERID,
            // NAME and cells NAME, FILERID, the first pass moves NAME from position 1 to 0, and
            // the second finds FILERID already at 1.
            const int visual = h->visualIndex(c);
            if (visual != i)
                h->moveSection(visual, i);
        }
    }
    showSortIcons();
}

// The header has one sort indicator, so if several cells have a state, the last in cell order gets
// it. The indicator stays hidden when no cell has one.
void TRecordListView::showSortIcons()
{
    if (!m_set)
        return;
    QHeaderView *h = m_view->horizontalHeader();
    h->setSortIndicatorShown(false);
    for (int i = 0; i < m_cells.size(); ++i) {
        if (!m_cells.at(i).showSortIcon || m_sortStates.at(i) == 0)
            continue;
        const int c = m_set->FieldIndex(m_cells.at(i).field);
        if (c < 0)
            continue;
        h->setSortIndicatorShown(true);
        h->setSortIndicator(c, m_sortStates.at(i) == 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
}

// Selects the set's current row in the view, or clears the selection when there is none.
void TRecordListView::syncFromSet()
{
    if (!m_set)
        return;
    // While this is set, the selection change made below is not written back to the record set.
    m_syncing = true;
    const int row = m_set->CurrentRow();
    if (row < 0) {
        m_view->selectionModel()->clearSelection();
    } else {
        // The current index is placed in the first cell that has a column, so that it does not
        // land in a hidden one.
        int col = 0;
        for (const TCell &cell : m_cells)
            if (m_set->FieldIndex(cell.field) >= 0) {
                col = m_set->FieldIndex(cell.field);
                break;
            }
        const QModelIndex idx = m_proxy->index(row, col);
        m_view->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
        m_view->scrollTo(idx);
    }
    m_syncing = false;
}

bool TRecordListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // If the table leaves the key unhandled, Qt passes the same event object up to this
        // widget; keyPressEvent compares the address to avoid announcing it twice.
        m_seenKey = event;
        emit keyPressed(ke->key(), ke->modifiers());
        // the keys of the windows' own commands go no further
        if (ke->key() == Qt::Key_Delete || ke->key() == Qt::Key_Return ||
            ke->key() == Qt::Key_Enter)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TRecordListView::keyPressEvent(QKeyEvent *event)
{
    if (event != m_seenKey) // not already passed on by the view's filter
        emit keyPressed(event->key(), event->modifiers());
    // Cleared because the address is valid only during this delivery and a later event could reuse
    // it.
    m_seenKey = nullptr;
    QWidget::keyPressEvent(event);
}
