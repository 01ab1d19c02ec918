/*
 * Shows one tab per filter set and keeps list_ in step with the tab in front. A page is filled
 * from its set when it comes to the front and written back when it is left or OK is pressed.
 * currentPage_ remembers which set the visible controls belong to, and reverting_ silences
 * PageChanged while the code itself changes tabs.
 */
#include "acquisition/prefilters/ui/PreFiltersDlg.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "acquisition/prefilters/ui/PreFiltersCfgView.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

TPreFiltersDlg::TPreFiltersDlg(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("PreFiltersDlg");
    setWindowTitle("Pre-filters configuration");
    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    auto* buttons = new QDialogButtonBox(this);
    OkBtn = buttons->addButton(QString::fromStdString(GetLangStr(118)), QDialogButtonBox::AcceptRole);
    OkBtn->setObjectName("OkBtn");
    CancelBtn = buttons->addButton(QString::fromStdString(GetLangStr(119)), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName("CancelBtn");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TPreFiltersDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TPreFiltersDlg::reject);
    connect(Pages, &QTabWidget::currentChanged, this, &TPreFiltersDlg::PageChanged);
}

bool TPreFiltersDlg::Execute(QWidget* Owner, TPreFiltersCfgList& List, bool WithoutIllumination)
{
    TPreFiltersDlg dialog(Owner);
    dialog.Load(List, WithoutIllumination);
    dialog.adjustSize();
    // The size must be settled first, hence adjustSize above. With the owner's centre at (960,
    // 540) and a dialog of 800 x 600, whose rect centre is (399, 299), the dialog moves to (561,
    // 241).
    if (Owner) dialog.move(Owner->window()->frameGeometry().center() - dialog.rect().center());
    if (dialog.exec() != QDialog::Accepted) return false;
    List.Assign(dialog.list_);
    return true;
}

void TPreFiltersDlg::Load(const TPreFiltersCfgList& List, bool WithoutIllumination)
{
    list_.Assign(List);
    reverting_ = true;  // no page is left while the pages are made
    while (Pages->count() > 0) {
        QWidget* page = Pages->widget(0);
        // removeTab does not delete the page, so it is deleted by hand, and its view goes with it.
        Pages->removeTab(0);
        delete page;
    }
    for (int i = 0; i < list_.Count(); ++i) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromStdString(Format("TabSheet_%d", i + 1)));
        auto* view = new TPreFiltersCfgView(page);
        view->setObjectName(QString::fromStdString(Format("PreFiltersCfgView_%d", i)));
        view->SetWithoutIllumination(WithoutIllumination);
        auto* fill = new QVBoxLayout(page);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(view);
        Pages->addTab(page, QString::fromStdString(list_.Item(i)->Name));
    }
    reverting_ = false;
    currentPage_ = list_.Count() > 0 ? 0 : -1;
    Pages->setCurrentIndex(currentPage_);
    // Tab 0 became current while reverting_ was set, so no signal fills it. The other views are
    // filled by PageChanged when they are first opened.
    if (currentPage_ == 0) ViewAt(0)->Show(*list_.Item(0));
}

// Index must name an existing page, as the widget is used unchecked; callers rule out -1 first.
TPreFiltersCfgView* TPreFiltersDlg::ViewAt(int Index) const
{
    return Pages->widget(Index)->findChild<TPreFiltersCfgView*>();
}

bool TPreFiltersDlg::TakeCurrentPage()
{
    // Without sets there is nothing to take, and OK still succeeds.
    if (currentPage_ < 0) return true;
    try {
        ViewAt(currentPage_)->Take(*list_.Item(currentPage_));
        return true;
    } catch (const Exception& e) {
        ShowErrorMsg(e.Message);
        return false;
    }
}

// The signal comes after the switch and carries only the new index, while currentPage_ still names
// the page being left. Going from 0 to 2 with a bad value on 0, the take fails, tab 0 is selected
// again and currentPage_ remains 0.
void TPreFiltersDlg::PageChanged(int Index)
{
    if (reverting_) return;
    if (!TakeCurrentPage()) {
        // The page with the faulty value stays in front so that the user can correct it.
        reverting_ = true;
        Pages->setCurrentIndex(currentPage_);
        reverting_ = false;
        return;
    }
    currentPage_ = Index;
    if (Index >= 0) ViewAt(Index)->Show(*list_.Item(Index));
}

// Pages left earlier are already in list_, so just the front one is taken. A faulty value keeps
// the dialog open.
void TPreFiltersDlg::accept()
{
    if (TakeCurrentPage()) QDialog::accept();
}

}  // namespace orbenta
