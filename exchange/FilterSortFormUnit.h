#pragma once
#include "ExportStatements.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class TCalendar;

// "Filter/Sort": chooses and orders the contributors of the filtered export,
// then writes it. Several exports with different criteria can be made in one visit.
class TFilterSortForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFilterSortForm(const TCalendar &calendar, QWidget *owner = nullptr);

    // The criteria as the window holds them.
    TlvExportData::TFilterCriteria ApplyFilterSort() const;
    // The column of a sort list's entry; empty for its "<select ...>" entry.
    static QString SortFieldColumn(const QString &text);
    void ExportFiltered(); // the Export button
    void WordMergeBtnClick();

    void cbSortField1Change();
    void cbSortField2Change();

    QLineEdit *CityEdit = nullptr;
    QLineEdit *StateEdit = nullptr;
    QLineEdit *ZipEdit = nullptr;
    QLineEdit *AffiliationEdit = nullptr;
    QLineEdit *OccupationEdit = nullptr;
    QLineEdit *EmployerEdit = nullptr;
    QLineEdit *MinimumEdit = nullptr;
    QLineEdit *MaximumEdit = nullptr;
    QLineEdit *EventEdit = nullptr;
    QCheckBox *cbStart = nullptr;
    QCheckBox *cbEnd = nullptr;
    QCheckBox *cbEnteredStart = nullptr;
    QCheckBox *cbEnteredEnd = nullptr;
    QDateEdit *dtStart = nullptr;
    QDateEdit *dtEnd = nullptr;
    QDateEdit *dtEnteredStart = nullptr;
    QDateEdit *dtEnteredEnd = nullptr;
    QComboBox *cbSortField1 = nullptr;
    QComboBox *cbSortField2 = nullptr;
    QComboBox *cbSortField3 = nullptr;
    QPushButton *ExportBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
    QPushButton *WordMergeBtn = nullptr;

private:
    const TCalendar &m_calendar;
    QString m_lastFile; // the save dialog's last name, for this visit
};

// "Merge": keeps the path of a word-processor mail-merge document (MergeDoc in
// the settings' General section). No merge is performed.
class TfrmMerge : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMerge(QWidget *owner = nullptr);
    void btnBrowseClick();
    void done(int result) override; // every close writes MergeDoc

    QLineEdit *DocPath = nullptr;
};
