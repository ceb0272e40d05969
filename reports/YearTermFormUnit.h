#pragma once
#include <QDialog>

class QSpinBox;
class QPushButton;

// "Year and Term": asks a candidate committee for its election year and the
// term of the office sought when the committee record lacks them.
class TYearTermForm : public QDialog
{
    Q_OBJECT
public:
    // The years run from minYear to maxYear in steps of two, starting at startYear.
    TYearTermForm(int minYear, int maxYear, int startYear, QWidget *parent = nullptr);

    QSpinBox *sbYear = nullptr;
    QSpinBox *sbTerm = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};
