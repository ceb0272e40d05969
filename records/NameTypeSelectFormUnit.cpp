/*
 * Builds the dialog that picks the type of a new name; the list holds each type code as item data,
 * so the choice is read back as a code and not as a list position.
 */
#include "NameTypeSelectFormUnit.h"

#include "NameUtil.h"
#include "TypeCodes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TNameTypeSelectForm::TNameTypeSelectForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NameTypeSelectForm"));
    setWindowTitle(QStringLiteral("Select Name Type"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Select name type and then press OK")));
    NameTypeCB = new QComboBox;
    NameTypeCB->setObjectName(QStringLiteral("NameTypeCB"));
    for (int type = FirstNameTypeID; type <= TNameType::Other; ++type)
        NameTypeCB->addItem(NameTypeName(type), type);
    // Qt makes the first item added to an empty combo box current, so the choice is cleared here.
    NameTypeCB->setCurrentIndex(-1);
    lay->addWidget(NameTypeCB);
    auto *buttons = new QHBoxLayout;
    OkButton = new QPushButton(QStringLiteral("Ok"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    lay->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TNameTypeSelectForm::SetAllowedTypes(const QList<int> &types)
{
    // The single -1 is tested before the general one-type case, where findData(-1) would find
    // nothing and clear the choice. With {3}, the item whose data is 3 is chosen.
    if (types.isEmpty() || (types.size() == 1 && types.first() == -1))
        NameTypeCB->setCurrentIndex(0);
    else if (types.size() == 1)
        NameTypeCB->setCurrentIndex(NameTypeCB->findData(types.first()));
    else
        NameTypeCB->setCurrentIndex(-1);
}

// Ok accepts without looking at the choice, so callers must expect -1 even after an accepted
// dialog.
int TNameTypeSelectForm::GetSelectedType() const
{
    return NameTypeCB->currentIndex() < 0 ? -1 : NameTypeCB->currentData().toInt();
}
