/*
 * Lets the user pick one string from a list that a filter narrows while typing. Execute fills the
 * list, runs the dialog and returns the choice. An empty string means that nothing is selected, so
 * an empty entry cannot be chosen.
 */
#include "acquisition/config/ui/SelectStringForm.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "model/ui/DialogSupport.h"

namespace orbenta {

namespace {

}  // namespace

TSelectStringForm::TSelectStringForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("SelectStringForm");
    auto* filterLabel = new QLabel(Q(GetLangStr(1833) + ":"), this);
    FilterEdit = new QLineEdit(this);
    FilterEdit->setObjectName("FilterEdit");
    filterLabel->setBuddy(FilterEdit);
    StringList = new QListWidget(this);
    StringList->setObjectName("StringList");
    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(Q(GetLangStr(118)), QDialogButtonBox::AcceptRole);
    OKBtn->setObjectName("OKBtn");
    CancelBtn = buttons->addButton(Q(GetLangStr(119)), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName("CancelBtn");
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(FilterEdit, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(StringList, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TSelectStringForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TSelectStringForm::reject);
    // The selection is read before the list is rebuilt, so it survives as long as its entry still
    // matches the filter.
    connect(FilterEdit, &QLineEdit::textChanged, this, [this] { Fill(Current()); });
    connect(StringList, &QListWidget::itemDoubleClicked, this, &TSelectStringForm::accept);
}

std::string TSelectStringForm::Current() const
{
    const QListWidgetItem* item = StringList->currentItem();
    // Qt can have a current item that is not selected, so both are required before it counts as a
    // choice.
    return item != nullptr && item->isSelected() ? item->text().toStdString() : std::string();
}

void TSelectStringForm::Fill(const std::string& Selected)
{
    const QString filter = FilterEdit->text();
    StringList->clear();
    for (const std::string& text : strings_) {
        const QString entry = Q(text);
        // Matches anywhere in the text and ignores case: "AN" keeps "Panorama".
        if (!filter.isEmpty() && !entry.contains(filter, Qt::CaseInsensitive)) continue;
        auto* item = new QListWidgetItem(entry, StringList);
        if (text == Selected) StringList->setCurrentItem(item);
    }
    // When a filter leaves one entry and nothing is current, that entry is taken, so OK works
    // without a click. Without a filter a lone entry is left for the user to choose.
    if (StringList->currentItem() == nullptr && !filter.isEmpty() && StringList->count() == 1)
        StringList->setCurrentItem(StringList->item(0));
}

bool TSelectStringForm::Execute(const std::string& Caption, const std::vector<std::string>& Strings,
                                std::string& Selected)
{
    setWindowTitle(Q(Caption));
    strings_ = Strings;
    Fill(Selected);
    const bool chosen = exec() == QDialog::Accepted;
    // Cancelling empties Selected, so a caller that wants to keep its former value must check the
    // result first.
    Selected = chosen ? Current() : std::string();
    return chosen;
}

void TSelectStringForm::accept()
{
    // OK and double click both end up here; with nothing selected the dialog simply stays open.
    if (Current().empty()) return;
    QDialog::accept();
}

}  // namespace orbenta
