#pragma once
#include "DBLedgerCore.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <initializer_list>

class QAbstractItemModel;

class TRecordSet;

// The program's multi-line list control. It shows the records of a model as a
// list of records, each drawn as one or more lines of cells under a title band,
// keeps a current record that keys, mouse and scroll bar move, and raises title
// clicks, cell clicks and double clicks. Cells name their fields: each column's
// horizontal header is its field name (matched without regard to case). With a
// TRecordSet the ledger's current record and the set's current row are one.
class TDBLedger : public QAbstractScrollArea, private TDBLedgerCoreEvents
{
    Q_OBJECT
public:
    // Custom drawing of a data cell: paint on the canvas and set handled, or leave
    // handled false (perhaps after changing the canvas pen) to have the text drawn.
    using TDrawLedgerCellEvent =
        std::function<void(TDBLedger *sender, QPainter &canvas, int rowDefNum, int cellDefNum,
                           int row, const QRect &rect, TLedgerDrawState state, bool &handled)>;

    enum TLedgerGlyph { UpArrow, DownArrow, Dot };

    explicit TDBLedger(QWidget *parent = nullptr);
    ~TDBLedger() override;

    TDBLedgerCore &Core() { return m_core; }
    const TDBLedgerCore &Core() const { return m_core; }

    // The records shown (not owned); nullptr shows none.
    void SetModel(QAbstractItemModel *model);
    QAbstractItemModel *Model() const { return m_model; }

    // Definitions and properties.
    TDBLedgerRowDefs &RowDefs() { return m_core.RowDefs(); }
    void SetRowDefs(const TDBLedgerRowDefs &defs) { m_core.SetRowDefs(defs); }
    TDBLedgerCellDefItem *FindCellDef(const QString &fieldName) const
    {
        return m_core.FindCellDef(fieldName);
    }
    int RowHeight() const { return m_core.RowHeight(); }
    void SetRowHeight(int value) { m_core.SetRowHeight(value); }
    bool HorizontalLines() const { return m_core.HorizontalLines(); }
    void SetHorizontalLines(bool value) { m_core.SetHorizontalLines(value); }
    bool VerticalLines() const { return m_core.VerticalLines(); }
    void SetVerticalLines(bool value) { m_core.SetVerticalLines(value); }
    int IndicatorWidth() const { return m_core.IndicatorWidth(); }
    void SetIndicatorWidth(int value) { m_core.SetIndicatorWidth(value); }
    QColor IndicatorColor() const { return m_core.IndicatorColor(); }
    void SetIndicatorColor(const QColor &value) { m_core.SetIndicatorColor(value); }
    TLedgerBorderStyle BorderStyle() const { return m_core.BorderStyle(); }
    void SetBorderStyle(TLedgerBorderStyle value) { m_core.SetBorderStyle(value); }
    bool ShowHeader() const { return m_core.ShowHeader(); }
    void SetShowHeader(bool value) { m_core.SetShowHeader(value); }
    bool ShowScroller() const { return m_core.ShowScroller(); }
    void SetShowScroller(bool value) { m_core.SetShowScroller(value); }
    // The colour of the space below the last record.
    QColor Color() const { return m_color; }
    void SetColor(const QColor &value);
    // A record being edited or inserted is shown in blue.
    void SetDataState(TLedgerDataState state) { m_core.SetDataState(state); }

    void ClearSortIcons() { m_core.ClearSortIcons(); }
    void InvalidateLayout() { m_core.InvalidateLayout(); }
    int RecordHeight() const { return m_core.RecordHeight(); }
    int VisibleRecords() const { return m_core.VisibleRecords(); }

    // Navigation.
    void MoveFirst();
    void MoveLast();
    void MovePrior() { m_core.MovePrior(); }
    void MoveNext() { m_core.MoveNext(); }
    void MovePageUp();
    void MovePageDown();

    // The current record as a row of the model, -1 for none.
    int CurrentRecord() const { return m_core.CurrentRecord(); }
    void SetCurrentRecord(int record) { m_core.SetCurrentRecord(record); }
    // The model row shown in a record slot (0-based on screen), -1 for an empty slot.
    int RecordOfSlot(int slot) const { return m_core.RecordOfSlot(slot); }
    // A field of a record (row of the model) by name: its value and its text.
    QVariant FieldValue(int record, const QString &fieldName) const;
    QString FieldText(int record, const QString &fieldName) const;
    // The title a cell shows: its DispName, else its field's name, else FieldName.
    QString TitleText(const TDBLedgerCellDefItem *cell) const;
    // The column of a field name, -1 when the model has none.
    int FieldColumn(const QString &fieldName) const;
    // The font titles and cells are painted with: the ledger's font with its
    // character height set to RowHeight - 2 pixels.
    QFont CellFont() const;
    // Widens each cell that shows a field to the widest text the model now holds
    // in it and to its title; no cell is made narrower. A variable cell takes the
    // new width as its least width and its share alike.
    void FitCellsToValues();
    // The narrowest the control may be with every visible cell at its least width:
    // the cells, their dividers, the scroll bar and the frame.
    int MinimumLedgerWidth() const;

    // The sort glyphs: 7 by 7 on a silver background.
    static QImage Glyph(TLedgerGlyph glyph);
    // The text a cell shows for a value (dates as MM/dd/yyyy).
    static QString DisplayText(const QVariant &value);

    QSize sizeHint() const override { return QSize(400, 150); }

    TDrawLedgerCellEvent OnDrawCell;

signals:
    void currentRecordChanged(int record);
    // A title that allows clicks was clicked (its sort state already cycled).
    void clickTitle(TDBLedgerCellDefItem *cell);
    // A data cell was clicked; row is the record's one-based position on screen.
    void clickCell(int row, TDBLedgerCellDefItem *cell);
    void doubleClicked();
    // Every key pressed on the ledger, after the navigation keys have moved.
    void keyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    virtual void DoClickCell(int row, TDBLedgerCellDefItem *cell);
    virtual void DoClickTitle(TDBLedgerCellDefItem *cell);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent *event) override;

private:
    // TDBLedgerCoreEvents
    void LedgerRepaint() override;
    void LedgerScrolled(int distance, int oldActive, int newActive) override;
    void LedgerScrollBarChanged() override;
    void LedgerTitleChanged(TDBLedgerCellDefItem *cell) override;
    void LedgerCurrentChanged(int record) override;

    void updateScrollBar();
    void onScrollAction(int action);
    void onSliderReleased();
    void rebuildColumns();
    void modelReset();
    void modelLayoutAboutToChange();
    void modelLayoutChanged();
    void modelDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void recordSetCurrentChanged(int record);
    void repaintFocusParts();

    void paintTitle(QPainter &p, const QFontMetrics &fm, TDBLedgerCellDefItem *cell);
    void paintDataCell(QPainter &p, const QFontMetrics &fm, int rowDef, int cellIndex,
                       TDBLedgerCellDefItem *cell, int slot, int record);

    TDBLedgerCore m_core;
    QPointer<QAbstractItemModel> m_model;
    QPointer<TRecordSet> m_recordSet;
    QList<QMetaObject::Connection> m_connections;
    QHash<QString, int> m_columns; // lower-case field name -> column
    QPersistentModelIndex m_layoutCurrent;
    QColor m_color;
    QPixmap m_glyphs[3];
    bool m_updatingBar = false;
    bool m_syncingRecordSet = false;
};

// One cell of a single-line ledger, as a table row: the field, its title, its
// width and whether that width is fixed (else the cell takes a share of the room
// left).
struct TLedgerCellSpec
{
    const char *field;
    const char *title;
    int width;
    bool fixed;
};
// Gives the ledger's first line these cells, in order (the ledger's empty first
// cell is used for the first of them).
void SetLedgerCells(TDBLedger &ledger, std::initializer_list<TLedgerCellSpec> cells);
