/*
 * Lets the user pick a driver from a tree of modules that a filter text narrows. Execute stores
 * the preselected driver in result_, has Fill build the tree and runs the dialog; typing calls
 * Fill again. Driver nodes hold plain pointers into the cache, and so does the value returned, so
 * the cache must keep its entries in place as long as either is used. OK and a double click both
 * go through Confirm.
 */
#include "acquisition/config/ui/AddDeviceConnectionForm.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "acquisition/loader/MxModulesCache.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/ui/DialogParts.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

constexpr int kDriverRole = Qt::UserRole;
constexpr int32_t TextNoXrayModulesIn = 2170;

// Module nodes hold nothing under kDriverRole, which reads as 0 and so gives nullptr. That is how
// the callers tell a module from a driver.
const TMxDriverInfo* DriverOf(const QTreeWidgetItem* Node)
{
    return Node ? reinterpret_cast<const TMxDriverInfo*>(Node->data(0, kDriverRole).value<quintptr>()) : nullptr;
}

}  // namespace

TAddDeviceConnectionForm::TAddDeviceConnectionForm(const TMxModulesCache& Cache, QWidget* Parent)
    : QDialog(Parent), cache_(Cache)
{
    setObjectName("AddDeviceConnectionForm");
    setWindowTitle(QString::fromStdString(GetLangStr(1842)));
    auto* filterLabel = new QLabel(QString::fromStdString(GetLangStr(1833) + ":"), this);
    FilterEdit = new QLineEdit(this);
    FilterEdit->setObjectName("FilterEdit");
    filterLabel->setBuddy(FilterEdit);
    Tree = new QTreeWidget(this);
    Tree->setObjectName("Tree");
    Tree->setHeaderHidden(true);
    NoModulesLabel = new QLabel(this);
    NoModulesLabel->setObjectName("NoModulesLabel");
    NoModulesLabel->setTextFormat(Qt::PlainText);
    NoModulesLabel->setWordWrap(true);
    NoModulesLabel->setText(QString::fromStdString(Format(GetLangStr(TextNoXrayModulesIn), Cache.ModuleFolder())));
    // The cache is looked at once, at construction; the label doesn't follow a later change.
    NoModulesLabel->setVisible(Cache.GetCount() == 0);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QString::fromStdString(GetLangStr(118)), QDialogButtonBox::AcceptRole)->setObjectName("OKBtn");
    buttons->addButton(QString::fromStdString(GetLangStr(119)), QDialogButtonBox::RejectRole)->setObjectName("CancelBtn");
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(FilterEdit, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(NoModulesLabel);
    layout->addWidget(Tree, 1);
    layout->addWidget(buttons);
    connect(FilterEdit, &QLineEdit::textChanged, this, &TAddDeviceConnectionForm::Fill);
    connect(buttons, &QDialogButtonBox::accepted, this, &TAddDeviceConnectionForm::Confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, &TAddDeviceConnectionForm::Confirm);
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Current) {
        // Selecting a module node, or losing the current item, leaves the last chosen driver in
        // result_.
        if (const TMxDriverInfo* driver = DriverOf(Current)) result_ = driver;
    });
    ShowWholeTitle(*this);
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

TAddDeviceConnectionForm::~TAddDeviceConnectionForm()
{
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
}

void TAddDeviceConnectionForm::Fill()
{
    const QString filter = FilterEdit->text();
    // Rebuilding the tree can change the current item and, through the handler in the constructor,
    // result_ as well. The choice is saved first and settled again at the end.
    const TMxDriverInfo* remembered = result_;
    Tree->clear();
    QTreeWidgetItem* preselected = nullptr;
    QTreeWidgetItem* single = nullptr;
    int shown = 0;
    for (int m = 0; m < cache_.GetCount(); ++m) {
        const TMxModuleInfo& module = cache_.GetModule(m);
        // The node is made without a tree and joins it only once a driver under it matches. Until
        // then nothing owns it, so the empty one is deleted by hand below.
        auto* moduleNode = new QTreeWidgetItem(QStringList(QString::fromStdString(module.GetDisplayName())));
        for (int d = 0; d < module.GetDriverCount(); ++d) {
            const TMxDriverInfo& driver = module.GetDriver(d);
            const QString text = QString::fromStdString(driver.Description.empty() ? driver.DriverID : driver.Description);
            // The filter looks at the driver's text only, ignoring case. Typing a module's name
            // doesn't bring up its drivers unless their own texts contain it.
            if (!filter.isEmpty() && !text.contains(filter, Qt::CaseInsensitive)) continue;
            auto* node = new QTreeWidgetItem(moduleNode, QStringList(text));
            node->setData(0, kDriverRole, QVariant::fromValue(reinterpret_cast<quintptr>(&driver)));
            if (&driver == remembered) preselected = node;
            single = node;
            ++shown;
        }
        if (moduleNode->childCount() == 0) {
            delete moduleNode;
            continue;
        }
        Tree->addTopLevelItem(moduleNode);
        if (!filter.isEmpty()) moduleNode->setExpanded(true);
    }
    // The remembered driver wins if it is visible. Otherwise a filter that leaves exactly one
    // driver selects it; with two left, or with an empty filter, nothing is selected. single is
    // the last driver added, so it means something only when shown is 1.
    QTreeWidgetItem* chosen = preselected ? preselected : (!filter.isEmpty() && shown == 1 ? single : nullptr);
    if (chosen != nullptr) {
        chosen->parent()->setExpanded(true);
        Tree->setCurrentItem(chosen);
        Tree->scrollToItem(chosen);
    }
    // A driver hidden by the filter stays remembered, so clearing the filter selects it again,
    // unless another was chosen meanwhile.
    result_ = chosen ? DriverOf(chosen) : remembered;
}

void TAddDeviceConnectionForm::Confirm()
{
    // The tree is asked rather than result_, which may still name a driver that the filter hides.
    // OK or a double click on a module node therefore ends in the message.
    const TMxDriverInfo* driver = DriverOf(Tree->currentItem());
    if (driver == nullptr) {
        ShowInfoMsg("Please select a device");
        return;
    }
    result_ = driver;
    accept();
}

const TMxDriverInfo* TAddDeviceConnectionForm::Execute(const TMxDriverInfo* Preselected)
{
    // result_ must be set before Fill, which looks for it among the nodes. Cancel returns nullptr
    // even when a driver was preselected.
    result_ = Preselected;
    Fill();
    return exec() == QDialog::Accepted ? result_ : nullptr;
}

}  // namespace orbenta
