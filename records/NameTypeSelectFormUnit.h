#pragma once
#include <QDialog>
#include <QList>

class QComboBox;
class QPushButton;

// "Select Name Type": the chooser of the type of a new name.
class TNameTypeSelectForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNameTypeSelectForm(QWidget *parent = nullptr);

    // Empty or the single -1: "Individual" is chosen; one other type: that type
    // when it is listed; several types: nothing is chosen. All six are offered.
    void SetAllowedTypes(const QList<int> &types);
    // The chosen item's type; -1 when nothing is chosen.
    int GetSelectedType() const;

    QComboBox *NameTypeCB = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;
};
