/*
 * Shows the driver's live settings and writes them back on OK. The constructor fills the controls
 * from cfg_, and TakeOver copies them to cfg_ before the dialog closes with OK; Cancel just
 * closes. EditLink works differently: its dialog gets a storage on viewerSettings_ itself, so what
 * was confirmed there is not undone by cancelling this one. Both are references to the caller's
 * objects, which have to outlive the dialog.
 */
#include "plugins/ct_drivers/CtPlugKodak/KodakCtCfgForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/IniFileStorage.h"
#include "foundation/ui/DialogParts.h"
#include "platform/rtl/Format.h"
#include "plugins/ct_drivers/CtPlugKodak/KodakCtDriver.h"
#include "plugins/ct_drivers/common/CommandLineViewerLinks.h"
#include "plugins/ct_drivers/common/CtViewerLinks.h"
#include "plugins/ct_drivers/common/ObjectSettingsEditForm.h"

namespace orbenta::CtPlugin {
namespace {

QString Text(const std::string& Value) { return QString::fromStdString(Value); }

// The display names of List with the viewer ids as item data; the entry of Current selected.
void FillViewers(QComboBox& Box, const TSettingsObjectFactoryList& List, const std::string& Current)
{
    // -1 stands for no match, so an id that no factory carries leaves the box without a selection.
    int selected = -1;
    for (int i = 0; i < List.Count(); ++i) {
        const TSettingsObjectFactory* entry = List.GetItem(i);
        Box.addItem(Text(entry->Caption()), Text(entry->Name()));
        // The first match wins. Letter case is ignored: a stored "cs3d" selects the entry "CS3D",
        // and OK then stores the entry's spelling.
        if (selected < 0 && QString::compare(Text(entry->Name()), Text(Current), Qt::CaseInsensitive) == 0)
            selected = Box.count() - 1;
    }
    // Needed for -1 too: Qt selects the first item by itself when an empty box is filled, which
    // would show a viewer that was not configured.
    Box.setCurrentIndex(selected);
}

std::string SelectedId(const QComboBox& Box, const char* Default)
{
    // TakeOver relies on this to store the driver's default id when nothing is selected.
    return Box.currentIndex() < 0 ? Default : Box.currentData().toString().toStdString();
}

}  // namespace

TKodakCtCfgForm::TKodakCtCfgForm(TKodakCtCfg& Cfg, TCustomIniFile& ViewerSettings, QWidget* Parent)
    : QDialog(Parent), EnabledCk(new QCheckBox(this)), ViewerComboBox(new QComboBox(this)),
      ModelViewerCombobox(new QComboBox(this)),
      ViewerCfgBtn(DialogButton("configure", LangText(296, "..."), "ViewerCfgBtn", this)),
      ModelViewerCfgBtn(DialogButton("configure", LangText(296, "..."), "ModelViewerCfgBtn", this)),
      Buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)), cfg_(Cfg),
      viewerSettings_(ViewerSettings)
{
    // The tests find the dialog's controls by their object names, so renaming one breaks them.
    setObjectName("KodakCtCfgForm");
    setWindowTitle(Text(Format(GetLangStr(621), "Kodak")));
    EnabledCk->setObjectName("EnabledCk");
    EnabledCk->setText(Text(GetLangStr(1426)));
    EnabledCk->setChecked(cfg_.Enabled);
    ViewerComboBox->setObjectName("ViewerComboBox");
    ModelViewerCombobox->setObjectName("ModelViewerCombobox");
    FillViewers(*ViewerComboBox, GetCtViewersFactoryList(), cfg_.ViewerID);
    FillViewers(*ModelViewerCombobox, GetCtModelViewersFactoryList(), cfg_.ModelViewerID);
    Buttons->button(QDialogButtonBox::Ok)->setText(Text(GetLangStr(118)));
    Buttons->button(QDialogButtonBox::Cancel)->setText(Text(GetLangStr(119)));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(EnabledCk);
    layout->addWidget(ViewerComboBox);
    layout->addWidget(ViewerCfgBtn, 0, Qt::AlignLeft);
    layout->addWidget(ModelViewerCombobox);
    layout->addWidget(ModelViewerCfgBtn, 0, Qt::AlignLeft);
    layout->addWidget(Buttons);
    connect(ViewerCfgBtn, &QPushButton::clicked, this, [this] { EditLink(GetCtViewersFactoryList(), *ViewerComboBox); });
    connect(ModelViewerCfgBtn, &QPushButton::clicked, this,
            [this] { EditLink(GetCtModelViewersFactoryList(), *ModelViewerCombobox); });
    connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
        TakeOver();
        accept();
    });
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TKodakCtCfgForm::EditLink(const TSettingsObjectFactoryList& List, const QComboBox& Box)
{
    TSettingsObjectFactory* link = Box.currentIndex() < 0 ? nullptr : List.FindByName(SelectedId(Box, ""));
    // A link without a FrameClass has no settings to edit; the click then does nothing.
    if (link == nullptr || link->FrameClass() == nullptr) return;
    const IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&viewerSettings_, false);
    TObjectSettingsEditForm form(*link, *storage, this);
    // Box lies directly in this dialog, so its geometry is in dialog coordinates and has to be
    // mapped to the screen.
    form.move(mapToGlobal(QPoint(0, Box.geometry().bottom())));
    form.exec();
}

void TKodakCtCfgForm::TakeOver()
{
    // UseCsModel and ScanDicomFiles have no control here and keep their values.
    cfg_.Enabled = EnabledCk->isChecked();
    cfg_.ViewerID = SelectedId(*ViewerComboBox, KodakDefaultViewerId);
    cfg_.ModelViewerID = SelectedId(*ModelViewerCombobox, KodakDefaultModelViewerId);
}

}  // namespace orbenta::CtPlugin
