/*
 * Paints the records of an item model and turns mouse, key and scroll bar input into requests to
 * m_core, which holds the layout, the top record and the current record. The core answers through
 * the Ledger... callbacks, which repaint, shift pixels, set the bar and emit signals. With a
 * TRecordSet as model, its current row and the core's follow each other, and m_syncingRecordSet
 * stops the echo. Column names are looked up in m_columns, so that map has to be rebuilt before
 * the core binds its cells to a changed model.
 */
#include "DBLedger.h"

#include "DateUtil.h"
#include "Money.h"
#include "RecordSet.h"
#include "WaitCursor.h"

#include <QAbstractItemModel>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>

namespace {

const QColor kGray(128, 128, 128);
// Also the background of the glyphs, which transparentGlyph recognises by exactly this colour.
const QColor kSilver(192, 192, 192);

// A one-pixel outline through the corners (x1, y1) and (x2, y2).
void outline(QPainter &p, int x1, int y1, int x2, int y2)
{
    // Both end points are drawn, so callers pass the last pixel, such as width - 1, and not the
    // size.
    p.drawLine(x1, y1, x2, y1);
    p.drawLine(x1, y2, x2, y2);
    p.drawLine(x1, y1, x1, y2);
    p.drawLine(x2, y1, x2, y2);
}

QPixmap transparentGlyph(const QImage &image)
{
    // The glyphs come as RGB32, which has no alpha channel, so without this conversion the silver
    // pixels could not become clear.
    QImage copy = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < copy.height(); ++y)
        for (int x = 0; x < copy.width(); ++x)
            if (copy.pixelColor(x, y) == kSilver)
                copy.setPixelColor(x, y, Qt::transparent);
    return QPixmap::fromImage(copy);
}

} // namespace

TDBLedger::TDBLedger(QWidget *parent) : QAbstractScrollArea(parent)
{
    // The core calls back into this object from here on; the destructor takes the pointer away
    // again.
    m_core.SetEvents(this);
    m_core.SetFieldLookup([this](const QString &name) { return FieldColumn(name); });
    // Titles are measured with the text and font that paintTitle uses, so the widths derived here
    // fit what is drawn.
    m_core.SetTitleMeasure([this](const TDBLedgerCellDefItem *cell) {
        const QFontMetrics fm(CellFont(), viewport());
        return TLedgerTextExtent{fm.horizontalAdvance(TitleText(cell)), fm.height()};
    });
    m_color = palette().color(QPalette::Base);
    for (int g = 0; g < 3; ++g)
        m_glyphs[g] = transparentGlyph(Glyph(TLedgerGlyph(g)));

    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // The bar stays in place even with nothing to scroll and is merely disabled, so the client
    // width does not jump with the number of records.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The control paints every pixel of its client area: no erasing first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);

    QScrollBar *bar = verticalScrollBar();
    bar->setTracking(false); // dragging the thumb moves nothing until it is released
    bar->setSingleStep(1);
    connect(bar, &QAbstractSlider::actionTriggered, this, &TDBLedger::onScrollAction);
    connect(bar, &QAbstractSlider::sliderReleased, this, &TDBLedger::onSliderReleased);

    resize(400, 150);
    // A widget that is not shown yet gets its resize event later, so the first layout is computed
    // here.
    m_core.CalcLayout(viewport()->width(), viewport()->height());
    updateScrollBar();
}

TDBLedger::~TDBLedger()
{
    // The members go before QObject drops its connections; cutting them first keeps a model signal
    // from reaching a half-destroyed ledger.
    for (const auto &c : m_connections)
        disconnect(c);
    m_core.SetEvents(nullptr);
}

// ---------------------------------------------------------------- model

void TDBLedger::SetModel(QAbstractItemModel *model)
{
    if (model == m_model)
        return;
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_model = model;
    // Null for any other kind of model; the current record is then kept by the core alone.
    m_recordSet = qobject_cast<TRecordSet *>(model);
    // Comes before Activate, so that a lookup by field name already finds the new model's columns.
    rebuildColumns();
    if (!model) {
        m_core.Deactivate();
        return;
    }
    auto add = [this](QMetaObject::Connection c) { m_connections << c; };
    add(connect(model, &QObject::destroyed, this, [this] {
        // The model is gone (the guard is already empty): show no records.
        m_connections.clear();
        m_model = nullptr;
        m_recordSet = nullptr;
        m_columns.clear();
        m_core.Deactivate();
    }));
    add(connect(model, &QAbstractItemModel::modelReset, this, &TDBLedger::modelReset));
    add(connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this,
                &TDBLedger::modelLayoutAboutToChange));
    add(connect(model, &QAbstractItemModel::layoutChanged, this, &TDBLedger::modelLayoutChanged));
    // A row move is handled like a sort: the record is remembered before it and found again at its
    // new row.
    add(connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this,
                &TDBLedger::modelLayoutAboutToChange));
    add(connect(model, &QAbstractItemModel::rowsMoved, this, &TDBLedger::modelLayoutChanged));
    add(connect(model, &QAbstractItemModel::dataChanged, this, &TDBLedger::modelDataChanged));
    // last is inclusive, so rows 3 to 5 count as 5 - 3 + 1 = 3 records. Rows under a parent are
    // not records of this list.
    add(connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &parent, int first, int last) {
                    if (!parent.isValid())
                        m_core.RecordsInserted(first, last - first + 1);
                }));
    add(connect(model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &parent, int first, int last) {
                    if (!parent.isValid())
                        m_core.RecordsRemoved(first, last - first + 1);
                }));
    // Column numbers may have shifted, so the names are mapped again before the cells are bound to
    // them.
    auto columnsChanged = [this] {
        rebuildColumns();
        m_core.BindFields();
        viewport()->update();
    };
    add(connect(model, &QAbstractItemModel::headerDataChanged, this, columnsChanged));
    add(connect(model, &QAbstractItemModel::columnsInserted, this, columnsChanged));
    add(connect(model, &QAbstractItemModel::columnsRemoved, this, columnsChanged));
    add(connect(model, &QAbstractItemModel::columnsMoved, this, columnsChanged));
    int current = 0;
    if (m_recordSet) {
        add(connect(m_recordSet, &TRecordSet::currentRowChanged, this,
                    &TDBLedger::recordSetCurrentChanged));
        // A negative row means the set has no current one; the ledger then starts at record 0 and
        // offers its own record to the set below.
        current = std::max(m_recordSet->CurrentRow(), 0);
    }
    m_core.Activate(model->rowCount(), current);
    if (m_recordSet && m_recordSet->CurrentRow() != CurrentRecord())
        LedgerCurrentChanged(CurrentRecord()); // a set without a current row gets ours
}

void TDBLedger::rebuildColumns()
{
    m_columns.clear();
    if (!m_model)
        return;
    // The first column of a name wins.
    for (int c = m_model->columnCount() - 1; c >= 0; --c) {
        // Going from the last column down lets the lower index overwrite the higher: for a name at
        // columns 1 and 4, 4 is stored first and then replaced by 1.
        const QString name = m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (!name.isEmpty())
            m_columns.insert(name.toLower(), c);
    }
}

int TDBLedger::FieldColumn(const QString &fieldName) const
{
    // Upper and lower case do not matter. An unknown name gives -1, which callers must test before
    // they build an index from it.
    return m_columns.value(fieldName.toLower(), -1);
}

QVariant TDBLedger::FieldValue(int record, const QString &fieldName) const
{
    const int column = FieldColumn(fieldName);
    // No model, an unknown field or a record outside the rows all give an invalid value, which
    // FieldText shows as an empty text.
    if (!m_model || column < 0 || record < 0 || record >= m_model->rowCount())
        return QVariant();
    return m_model->data(m_model->index(record, column), Qt::DisplayRole);
}

QString TDBLedger::FieldText(int record, const QString &fieldName) const
{
    return DisplayText(FieldValue(record, fieldName));
}

QString TDBLedger::DisplayText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return TlvDate::formatDate(value.toDate());
    case QMetaType::QDateTime:
        return TlvDate::formatDateTime(value.toDateTime());
    default:
        // A custom type gets its id at run time and so cannot be a case label.
        if (value.metaType() == QMetaType::fromType<Money>())
            return value.value<Money>().format();
        return value.toString();
    }
}

void TDBLedger::modelReset()
{
    // A reset may bring other columns as well as other rows, so the cells are bound again before
    // the core takes the new row count.
    rebuildColumns();
    m_core.BindFields();
    m_core.DataSetChanged(m_model ? m_model->rowCount() : 0,
                          m_recordSet ? m_recordSet->CurrentRow() : -2);
}

void TDBLedger::modelLayoutAboutToChange()
{
    // The model keeps a persistent index up to date while it reorders, which a plain row number
    // would not survive: if record 4 is sorted to the top, the index says row 0 afterwards.
    const int current = CurrentRecord();
    m_layoutCurrent = m_model && current >= 0 ? QPersistentModelIndex(m_model->index(current, 0))
                                              : QPersistentModelIndex();
}

void TDBLedger::modelLayoutChanged()
{
    int current = -2;
    // The set's own current row takes precedence over the remembered index. With neither, -2 is
    // passed on as the sign that no row is known here.
    if (m_recordSet)
        current = m_recordSet->CurrentRow();
    else if (m_layoutCurrent.isValid())
        current = m_layoutCurrent.row(); // the same record stays current
    // Dropped at once, so the model need not go on tracking it and a later layout change cannot
    // pick up an old record.
    m_layoutCurrent = QPersistentModelIndex();
    m_core.DataSetChanged(m_model ? m_model->rowCount() : 0, current);
}

void TDBLedger::modelDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (topLeft.parent().isValid())
        return;
    const int top = m_core.TopRecord();
    const int count = m_core.WindowRecordCount();
    // The changed rows are cut down to those in the window. With top record 10 and 5 records
    // shown, rows 12 to 20 become 12 to 14, which are slots 2 to 4. An empty window leaves last
    // below first.
    const int first = std::max(topLeft.row(), top);
    const int last = std::min(bottomRight.row(), top + count - 1);
    if (first > last)
        return; // nothing shown changed
    // The union of the first and last band also covers the slots between them.
    QRect area = m_core.SlotBand(first - top).united(m_core.SlotBand(last - top));
    viewport()->update(area);
}

void TDBLedger::recordSetCurrentChanged(int record)
{
    // While the flag is set, the change came from the ledger itself. A set that loses its current
    // row leaves the ledger where it is.
    if (m_syncingRecordSet || record < 0)
        return;
    // The core may report the new record through LedgerCurrentChanged; the flag stops that from
    // writing it back to the set.
    m_syncingRecordSet = true;
    m_core.SetCurrentRecord(record);
    m_syncingRecordSet = false;
}

// ---------------------------------------------------------------- core events

void TDBLedger::LedgerRepaint()
{
    viewport()->update();
}

void TDBLedger::LedgerScrolled(int distance, int oldActive, int newActive)
{
    const int recordHeight = m_core.RecordHeight();
    const int visible = m_core.VisibleRecords();
    // A positive distance moves the pixels up. With 5 visible records, a distance of 3 shifts them
    // by three record heights and only the uncovered strip is painted anew; from 4 on hardly
    // anything could be reused, so all is repainted.
    if (distance != 0) {
        if (std::abs(distance) >= visible - 1)
            viewport()->update();
        else
            viewport()->scroll(0, -distance * recordHeight, m_core.DataArea());
    }
    // The old current record where it was and where its pixels went, and the new.
    viewport()->update(m_core.SlotBand(oldActive));
    // With slot 4 current and a scroll by 1, the copied pixels carry the old frame into slot 3,
    // where it has to be painted over.
    if (distance != 0)
        viewport()->update(m_core.SlotBand(oldActive - distance));
    viewport()->update(m_core.SlotBand(newActive));
    updateScrollBar();
}

void TDBLedger::LedgerScrollBarChanged()
{
    updateScrollBar();
}

void TDBLedger::LedgerTitleChanged(TDBLedgerCellDefItem *cell)
{
    if (m_core.ShowHeader())
        viewport()->update(m_core.TitlePressRect(cell));
}

void TDBLedger::LedgerCurrentChanged(int record)
{
    // Comparing the rows avoids a needless write, and the flag keeps the set's answer from coming
    // back as a new request.
    if (m_recordSet && !m_syncingRecordSet && record >= 0 && m_recordSet->CurrentRow() != record) {
        m_syncingRecordSet = true;
        m_recordSet->SetCurrentRow(record);
        m_syncingRecordSet = false;
    }
    // Sent also when the change began in the record set, so listeners need to watch only the
    // ledger.
    emit currentRecordChanged(record);
}

// ---------------------------------------------------------------- scroll bar

void TDBLedger::updateScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    // While this is set, onScrollAction and onSliderReleased ignore the bar, so adjusting it
    // cannot turn into a scroll request.
    m_updatingBar = true;
    if (!m_core.Active()) {
        bar->setRange(0, 0);
        bar->setEnabled(false);
    } else {
        const TLedgerScrollInfo info = m_core.ScrollInfo(bar->value());
        // Should PositionMax lie below Min, the range shrinks to the single position Min instead
        // of being turned around.
        if (bar->minimum() != info.Min || bar->maximum() != info.PositionMax())
            bar->setRange(info.Min, std::max(info.Min, info.PositionMax()));
        if (bar->pageStep() != info.Page)
            bar->setPageStep(info.Page);
        // During an action Qt has moved the slider position but not yet the value. Comparing the
        // value alone could miss this and leave the thumb where the action put it.
        if (bar->value() != info.Pos || bar->sliderPosition() != info.Pos)
            bar->setValue(info.Pos);
        bar->setEnabled(info.Enabled());
    }
    m_updatingBar = false;
}

void TDBLedger::onScrollAction(int action)
{
    if (m_updatingBar)
        return;
    QScrollBar *bar = verticalScrollBar();
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        m_core.ScrollRequest(TLedgerScrollCode::LineDown);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        m_core.ScrollRequest(TLedgerScrollCode::LineUp);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        m_core.ScrollRequest(TLedgerScrollCode::PageDown);
        break;
    case QAbstractSlider::SliderPageStepSub:
        m_core.ScrollRequest(TLedgerScrollCode::PageUp);
        break;
    case QAbstractSlider::SliderToMinimum:
        m_core.ScrollRequest(TLedgerScrollCode::Top);
        break;
    case QAbstractSlider::SliderToMaximum:
        m_core.ScrollRequest(TLedgerScrollCode::Bottom);
        break;
    case QAbstractSlider::SliderMove:
        // A drag and the wheel both arrive as SliderMove, and the held slider tells them apart. A
        // drag returns early, because updateScrollBar would pull the thumb away from the mouse.
        // For the wheel, a value of 7 and a slider position of 10 mean three records down.
        if (bar->isSliderDown()) {
            m_core.ScrollRequest(TLedgerScrollCode::ThumbTrack);
            return;
        }
        // The wheel: move the current record by the lines turned.
        if (m_core.Active())
            m_core.MoveBy(bar->sliderPosition() - bar->value());
        break;
    default:
        return;
    }
    // The thumb shows the current record, not where the action put it.
    updateScrollBar();
}

void TDBLedger::onSliderReleased()
{
    if (m_updatingBar)
        return;
    // With tracking off, the slider position is where the thumb was let go, while the value is
    // still the old one.
    m_core.ScrollRequest(TLedgerScrollCode::ThumbPosition, verticalScrollBar()->sliderPosition());
    // Brings position and value together again. If they differed after the release, Qt would send
    // another SliderMove, which onScrollAction would take for the wheel.
    updateScrollBar();
}

void TDBLedger::scrollContentsBy(int, int)
{
    // The ledger moves its records itself; the bar only reports requests.
}

// ---------------------------------------------------------------- navigation

void TDBLedger::MoveFirst()
{
    // Tested before the wait cursor is made, so an inactive ledger does not flash it; the other
    // three moves do the same.
    if (!m_core.Active())
        return;
    TWaitCursor wait;
    m_core.MoveFirst();
}

void TDBLedger::MoveLast()
{
    if (!m_core.Active())
        return;
    TWaitCursor wait;
    m_core.MoveLast();
}

void TDBLedger::MovePageUp()
{
    if (!m_core.Active())
        return;
    TWaitCursor wait;
    m_core.MovePageUp();
}

void TDBLedger::MovePageDown()
{
    if (!m_core.Active())
        return;
    TWaitCursor wait;
    m_core.MovePageDown();
}

void TDBLedger::SetColor(const QColor &value)
{
    if (value == m_color)
        return;
    // Fills the area without records and, unless the border style is Single, the outer border as
    // well.
    m_color = value;
    viewport()->update();
}

// ---------------------------------------------------------------- glyphs

QImage TDBLedger::Glyph(TLedgerGlyph glyph)
{
    QImage image(7, 7, QImage::Format_RGB32);
    image.fill(kSilver);
    const QColor light(255, 255, 255);
    switch (glyph) {
    case UpArrow:
        // Apex at the top; lit from the top left.
        for (int y = 0; y < 7; ++y) {
            // The two sides part by a pixel every second row: both are at 3 in row 0, at 2 and 4
            // in rows 2 and 3, and at 0 and 6 in row 6, where the grey base line then covers them.
            image.setPixelColor(3 - y / 2, y, light);
            image.setPixelColor(3 + y / 2, y, y == 0 ? light : kGray);
        }
        for (int x = 0; x < 7; ++x)
            image.setPixelColor(x, 6, kGray);
        break;
    case DownArrow:
        // Apex at the bottom.
        for (int x = 0; x < 7; ++x)
            image.setPixelColor(x, 0, light);
        for (int y = 1; y < 7; ++y) {
            // The sides start at 0 and 6 and meet at 3 in row 6, where grey is set last and stays.
            image.setPixelColor(y / 2, y, light);
            image.setPixelColor(6 - y / 2, y, kGray);
        }
        break;
    case Dot:
        // The limit of 5 keeps the middle 5 by 5 square without its corners: (1, 2) gives 4 + 1 =
        // 5 and is drawn, (1, 1) gives 8 and is not.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                if ((x - 3) * (x - 3) + (y - 3) * (y - 3) <= 5)
                    image.setPixelColor(x, y, kGray);
        break;
    }
    return image;
}

// ---------------------------------------------------------------- painting

QString TDBLedger::TitleText(const TDBLedgerCellDefItem *cell) const
{
    // A name set on the cell wins over the model's header. A cell without a column, or a ledger
    // without a model, falls back to the field name, so titles can show before any data.
    if (!cell->DispName().isEmpty())
        return cell->DispName();
    const int field = cell->Field();
    if (field >= 0 && m_model)
        return m_model->headerData(field, Qt::Horizontal, Qt::DisplayRole).toString();
    return cell->FieldName();
}

QFont TDBLedger::CellFont() const
{
    QFont font = this->font();
    // The size follows the row height and not the widget's font: a height of 16 gives 14 pixels.
    // The floor of 1 is there because Qt rejects a pixel size of zero or less.
    font.setPixelSize(std::max(m_core.RowHeight() - 2, 1));
    return font;
}

void TDBLedger::FitCellsToValues()
{
    // Goes through all records once for each bound cell, so the cost grows with rows times cells.
    // Cells are only ever widened: a width of 40, a title needing 45 and a widest value of 50
    // pixels give 54.
    const QFontMetrics fm(CellFont(), viewport());
    const int records = m_model ? m_model->rowCount() : 0;
    TDBLedgerRowDefs &rows = m_core.RowDefs();
    for (int r = 0; r < rows.Count(); ++r) {
        TDBLedgerCellDefs &cells = rows.Items(r)->CellDefs();
        for (int c = 0; c < cells.Count(); ++c) {
            TDBLedgerCellDefItem *cell = cells.Items(c);
            // A cell without a matching column skips the loop, but its title can still widen it.
            const int column = FieldColumn(cell->FieldName());
            int widest = 0;
            for (int record = 0; column >= 0 && record < records; ++record)
                widest = std::max(widest, fm.horizontalAdvance(DisplayText(m_model->data(
                                              m_model->index(record, column), Qt::DisplayRole))));
            // a text starts 2 pixels in and keeps as much room on its right
            const int width =
                std::max({cell->Width(), m_core.TitleMinWidth(cell), widest > 0 ? widest + 4 : 0});
            if (width != cell->Width())
                cell->SetWidth(width);
        }
    }
    // Tells a surrounding layout to ask for the size again after the widths have changed.
    updateGeometry();
}

int TDBLedger::MinimumLedgerWidth() const
{
    // The size hint is used because the bar's actual width means nothing before it has been laid
    // out.
    const int bar = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                        ? 0
                        : verticalScrollBar()->sizeHint().width();
    return m_core.MinimumClientWidth() + bar + 2 * frameWidth();
}

void TDBLedger::paintTitle(QPainter &p, const QFontMetrics &fm, TDBLedgerCellDefItem *cell)
{
    const QRect rect = m_core.TitleRect(cell);
    // A pressed title shifts its text and icon one pixel right and down and swaps the light and
    // dark edges.
    const int o = cell->TitlePressed() ? 1 : 0;
    const QString text = TitleText(cell);
    const int rowHeight = m_core.LineHeight();

    p.save();
    p.setClipRect(rect, Qt::IntersectClip);
    p.fillRect(rect, palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::ButtonText));
    // The added 1 rounds an odd rest downwards on the screen: with a line height of 16 and a font
    // height of 13, the text starts (16 - 13 + 1) / 2 = 2 pixels below the edge.
    const int textTop = cell->Top() + 1 + (rowHeight - fm.height() + 1) / 2 + o;
    p.drawText(cell->Left() + 3 + o, textTop + fm.ascent(), text);
    p.restore();

    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor topLeft = o ? dark : light;
    const QColor bottomRight = o ? light : dark;
    p.setPen(topLeft);
    p.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
    p.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom());
    // Drawn after the top and left edges, so the two shared corners take this colour.
    p.setPen(bottomRight);
    p.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    p.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());

    if (cell->ShowSortIcon()) {
        // The icon follows 3 pixels after the text, so it moves with the title's length; the 7
        // below is the glyph's height.
        const int x = cell->Left() + 3 + fm.horizontalAdvance(text) + 3 + o;
        const int y = cell->Top() + 1 + (rect.height() - 7) / 2 + o;
        const int g = cell->SortState() == 1 ? UpArrow : (cell->SortState() == 2 ? DownArrow : Dot);
        p.drawPixmap(x, y, m_glyphs[g]);
    }
}

void TDBLedger::paintDataCell(QPainter &p, const QFontMetrics &fm, int rowDef, int cellIndex,
                              TDBLedgerCellDefItem *cell, int slot, int record)
{
    const QRect rect = m_core.DataCellRect(cell, slot);
    QString text;
    QVariant foreground; // the model's colour for the text, if any
    // A slot beyond the last record has a negative record and is still filled as an empty cell,
    // since nothing erases the viewport beforehand.
    if (record >= 0 && m_model) {
        const int field = cell->Field();
        if (field >= 0) {
            const QModelIndex index = m_model->index(record, field);
            text = DisplayText(m_model->data(index, Qt::DisplayRole));
            foreground = m_model->data(index, Qt::ForegroundRole);
        }
    }
    const QColor brush = m_core.CellColor(m_core.RowDefs().Items(rowDef), cell, slot);
    p.fillRect(rect, brush);

    const int textWidth = fm.horizontalAdvance(text);
    const int y = rect.top() + (rect.height() - fm.height()) / 2;
    int x;
    switch (cell->Alignment()) {
    case TLedgerAlignment::Right:
        // With the left edge at 100, a width of 80 and a text of 30, the text starts at 148 and
        // ends 2 pixels before the edge.
        x = rect.left() + rect.width() - textWidth - 2;
        break;
    case TLedgerAlignment::Center:
        x = rect.left() + (rect.width() - textWidth) / 2;
        break;
    default:
        x = rect.left() + 2;
        break;
    }

    p.save();
    // A colour from the model goes first; without one, the text colour is chosen to suit the
    // cell's background.
    if (foreground.canConvert<QBrush>())
        p.setPen(foreground.value<QBrush>().color());
    else if (foreground.canConvert<QColor>())
        p.setPen(foreground.value<QColor>());
    else
        p.setPen(TDBLedgerCore::TextColorFor(brush));
    p.setBrush(Qt::NoBrush);
    bool handled = false;
    // The handler finds the background already filled and may draw on it. Setting handled replaces
    // the text; the lines are still drawn afterwards, and restore undoes the handler's painter
    // settings.
    if (OnDrawCell && record >= 0)
        OnDrawCell(this, p, rowDef, cellIndex, slot, rect, TLedgerDrawState(), handled);
    if (!handled && !text.isEmpty()) {
        p.setClipRect(rect, Qt::IntersectClip);
        p.drawText(x, y + fm.ascent(), text);
    }
    p.restore();

    p.setPen(kSilver);
    // The line lies one pixel left of the cell's own rectangle, so the fill does not cover it.
    // Cells at the left edge get none.
    if (m_core.VerticalLines() && cell->Left() != 0)
        p.drawLine(rect.left() - 1, rect.top(), rect.left() - 1, rect.bottom());
    // Separates the rows inside one record; the line between records is drawn by paintEvent.
    if (m_core.HorizontalLines() && cell->Top() != 0)
        p.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
}

void TDBLedger::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    const int cw = viewport()->width();
    const int ch = viewport()->height();
    const QRect dirty = event->rect();

    const QFont font = CellFont();
    p.setFont(font);
    const QFontMetrics fm(font, viewport());
    p.setPen(kGray);

    const bool active = m_core.Active();
    const int a = m_core.ActiveRecord();
    const TDBLedgerRowDefs &rows = m_core.RowDefs();

    // The titles take about one record's height at the top, so an update that starts further down
    // leaves them out.
    if (m_core.ShowHeader() && dirty.top() <= m_core.RecordHeight() + 1) {
        for (int r = 0; r < rows.Count(); ++r) {
            const TDBLedgerCellDefs &cells = rows.Items(r)->CellDefs();
            for (int c = 0; c < cells.Count(); ++c)
                if (cells.Items(c)->Visible())
                    paintTitle(p, fm, cells.Items(c));
        }
    }

    // From here on later layers lie over earlier ones: records, separators, the outer border and
    // last the frame of the current record.
    p.fillRect(m_core.FreeArea(), m_color);

    const int visible = m_core.VisibleRecords();
    for (int s = 0; s < visible; ++s) {
        // Slots outside the updated area are skipped, which keeps the repaint after a scroll
        // small.
        if (!m_core.SlotBand(s).intersects(dirty))
            continue;
        const int record = m_core.RecordOfSlot(s);
        for (int r = 0; r < rows.Count(); ++r) {
            const TDBLedgerCellDefs &cells = rows.Items(r)->CellDefs();
            for (int c = 0; c < cells.Count(); ++c)
                if (cells.Items(c)->Visible())
                    paintDataCell(p, fm, r, c, cells.Items(c), s, record);
        }
        if (m_core.HorizontalLines()) {
            p.setPen(kGray);
            p.drawLine(0, m_core.SlotTop(s), cw - 1, m_core.SlotTop(s));
        }
    }
    // Closes the last record at its lower edge, which no slot in the loop draws.
    if (m_core.HorizontalLines() && visible >= 0) {
        p.setPen(kGray);
        p.drawLine(0, m_core.SlotTop(visible), cw - 1, m_core.SlotTop(visible));
    }

    if (m_core.BorderStyle() == TLedgerBorderStyle::Single)
        p.setPen(hasFocus() ? QColor(Qt::black) : kGray);
    else
        p.setPen(m_color);
    outline(p, 0, 0, cw - 1, ch - 1);

    if (active && m_core.CurrentRecord() >= 0 && m_core.IndicatorWidth() >= 1) {
        p.setPen(Qt::black);
        const int y1 = m_core.SlotTop(a);
        // The top of the next slot, so the frame also covers the separator below the current
        // record. For an indicator width of 2 and a client width of 200, the outlines run from 0
        // to 199 and from 1 to 198.
        const int y2 = m_core.SlotTop(a + 1);
        for (int i = 0; i < m_core.IndicatorWidth(); ++i)
            outline(p, i, y1 + i, cw - 1 - i, y2 - i);
    }
}

void TDBLedger::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_core.CalcLayout(viewport()->width(), viewport()->height());
    viewport()->update();
}

void TDBLedger::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // Another font measures the titles anew.
    if (event->type() == QEvent::FontChange)
        m_core.InvalidateLayout();
}

// ---------------------------------------------------------------- mouse and keys

void TDBLedger::mousePressEvent(QMouseEvent *event)
{
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    // The core remembers what was pressed; MouseUp later tells whether it became a click on a
    // cell, on a title or on neither.
    m_core.MouseDown(pos.x(), pos.y());
}

void TDBLedger::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const TLedgerClick click = m_core.MouseUp();
    if (click.Kind == TLedgerClick::CellClick) {
        DoClickCell(click.Row, click.Cell);
    } else if (click.Kind == TLedgerClick::TitleClick) {
        // A handler of clickTitle may delete the ledger, so the guard is asked before m_core is
        // touched again. The title is released only after the handlers have run.
        QPointer<TDBLedger> self(this);
        DoClickTitle(click.Cell);
        if (self)
            m_core.ReleaseTitle(click.Cell);
    }
}

void TDBLedger::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept(); // consumed wherever it happens
    if (event->button() != Qt::LeftButton)
        return;
    // Qt sends this event in place of the second press, so the core gets no MouseDown for it and
    // is asked here whether the position counts.
    const QPoint pos = event->position().toPoint();
    if (m_core.DoubleClickAllowed(pos.x(), pos.y()))
        emit doubleClicked();
}

void TDBLedger::DoClickCell(int row, TDBLedgerCellDefItem *cell)
{
    emit clickCell(row, cell);
}

void TDBLedger::DoClickTitle(TDBLedgerCellDefItem *cell)
{
    emit clickTitle(cell);
}

void TDBLedger::keyPressEvent(QKeyEvent *event)
{
    bool navigation = false;
    // An inactive ledger uses no keys itself, but still reports them through keyDown.
    if (m_core.Active()) {
        switch (event->key()) {
        case Qt::Key_PageUp:
            MovePageUp();
            navigation = true;
            break;
        case Qt::Key_PageDown:
            MovePageDown();
            navigation = true;
            break;
        case Qt::Key_End:
            MoveLast();
            navigation = true;
            break;
        case Qt::Key_Home:
            MoveFirst();
            navigation = true;
            break;
        default:
            navigation = m_core.KeyDown(event->key());
            break;
        }
    }
    // The signal follows the move, so listeners see the new current record. They may also delete
    // the ledger, for instance by closing its window, hence the guard before going on.
    QPointer<TDBLedger> self(this);
    emit keyDown(event->key(), event->modifiers());
    if (!self)
        return;
    if (navigation)
        event->accept();
    else
        event->ignore(); // Enter, Escape and the like go on to the window
}

void TDBLedger::repaintFocusParts()
{
    const int cw = viewport()->width();
    const int ch = viewport()->height();
    // paintEvent picks the border's colour by focus, so four strips of one pixel and the current
    // record are renewed instead of the whole viewport.
    viewport()->update(QRect(0, 0, cw, 1));
    viewport()->update(QRect(0, ch - 1, cw, 1));
    viewport()->update(QRect(0, 0, 1, ch));
    viewport()->update(QRect(cw - 1, 0, 1, ch));
    viewport()->update(m_core.SlotBand(m_core.ActiveRecord()));
}

void TDBLedger::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    repaintFocusParts();
}

void TDBLedger::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    repaintFocusParts();
}

void SetLedgerCells(TDBLedger &ledger, std::initializer_list<TLedgerCellSpec> specs)
{
    TDBLedgerCellDefs &cells = ledger.RowDefs().Items(0)->CellDefs();
    for (const TLedgerCellSpec &d : specs) {
        // A lone cell without a field name counts as a blank and is filled first; further entries
        // add cells. For two entries on such a row, the first reuses the blank and the second is
        // added. A later call appends to the cells already there.
        TDBLedgerCellDefItem *cell = cells.Count() == 1 && cells.Items(0)->FieldName().isEmpty()
                                         ? cells.Items(0)
                                         : cells.Add();
        cell->SetFieldName(QString::fromLatin1(d.field));
        cell->SetDispName(QString::fromLatin1(d.title));
        cell->SetWidthType(d.fixed ? laFixed : laVariable);
        cell->SetWidth(d.width);
    }
}
