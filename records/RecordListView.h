#pragma once
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class TRecordSet;
class QTableView;
class QIdentityProxyModel;
class QModelIndex;

// The list of records of the names list and the committee selection: one line
// per record, titled cells by field name, a current record kept in step with the
// record set, sortable titles with the ledger's sort states (0 none, 2 ascending,
// 1 descending; a click turns 0 or 1 into 2 and 2 into 1 and clears the others).
class TRecordListView : public QWidget
{
    Q_OBJECT
public:
    struct TCell
    {
        QString field;
        QString title;
        int width = 100;
        bool fixedWidth = false;
        Qt::Alignment alignment = Qt::AlignLeft;
        bool allowClickTitle = false;
        bool showSortIcon = false;
        QColor background;
    };

    explicit TRecordListView(QWidget *parent = nullptr);

    void SetCells(const QList<TCell> &cells);
    void SetRecordSet(TRecordSet *set);
    TRecordSet *RecordSet() const { return m_set; }
    void SetRowHeight(int height);
    void SetHorizontalLines(bool on);

    int SortState(const QString &field) const;
    void SetSortState(const QString &field, int state);
    void ClearSortIcons();

    // Acts as a click on the title of the field's cell (what a user's click does).
    void ClickTitle(const QString &field);
    QTableView *View() const { return m_view; }

signals:
    void titleClicked(const QString &field, int sortState);
    void recordDoubleClicked();
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuildColumns();
    void syncFromSet();
    void showSortIcons();

    QTableView *m_view;
    TRecordSet *m_set = nullptr;
    QIdentityProxyModel *m_proxy = nullptr;
    QList<TCell> m_cells;
    QList<int> m_sortStates;
    bool m_syncing = false;
    const QEvent *m_seenKey = nullptr; // the key event the view's filter has passed on
};
