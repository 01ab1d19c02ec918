/*
 * Lets the user edit the settings of an X-ray driver module and of one device through two modal
 * dialogs, and passes confirmed edits on to the running device. Each dialog asks the module or
 * device for a config frame, loads it from the edited object, and writes back only after OK, so
 * Cancel leaves the object as it was. The device dialog adds a gamma list that works on its own
 * row copies between load and save. The entry points at the end build the dialog on the stack,
 * publish it in ConfigDialog while it runs so that it can be closed from elsewhere, and for a
 * device stop and start it around the change.
 */
#include "plugins/xray_modules/common/ConfigDialogs.h"

#include <QApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cfloat>

#include "foundation/lang/HvxLang.h"
#include "foundation/util/NumberTexts.h"
#include "plugins/xray_modules/common/DeviceInfo.h"
#include "plugins/xray_modules/common/DeviceInstance.h"
#include "plugins/xray_modules/common/FormPlacement.h"
#include "plugins/xray_modules/common/PluginHost.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxModuleBase {
namespace {

// Reads the bytes as UTF-8, which is how Qt converts a std::string.
QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// The buttons at the right edge of both dialogs.
QVBoxLayout* ButtonColumn(QDialog& Dialog, QPushButton*& Ok, QPushButton*& Cancel, QPushButton*& Help)
{
    // The three pointers are outputs. The dialog is the buttons' parent and deletes them; the
    // returned layout has no parent yet, so the caller must add it to the dialog's own layout.
    Ok = new QPushButton(Q(GetLangStr(118)), &Dialog);
    Cancel = new QPushButton(Q(GetLangStr(119)), &Dialog);
    Help = new QPushButton(Q(GetLangStr(29)), &Dialog);
    Ok->setObjectName("OKBtn");
    Cancel->setObjectName("CancelBtn");
    Help->setObjectName("HelpBtn");
    Ok->setDefault(true);
    QObject::connect(Ok, &QPushButton::clicked, &Dialog, &QDialog::accept);
    QObject::connect(Cancel, &QPushButton::clicked, &Dialog, &QDialog::reject);
    auto* column = new QVBoxLayout;
    for (QPushButton* button : {Ok, Cancel, Help}) {
        button->setFixedSize(83, 27);
        column->addWidget(button);
    }
    column->addStretch();
    return column;
}

// The in-place editor of a gamma cell: a text edit holding the gamma; Up and Down without
// modifiers end the edit and move to the neighbouring row.
class TGammaEditLink : public QStyledItemDelegate {
public:
    // The tree is the delegate's Qt parent and deletes it, because setItemDelegate takes no
    // ownership. The frame's vtGamma must therefore exist before the link is made.
    explicit TGammaEditLink(TDevInstCfgCommonFrame& Frame) : QStyledItemDelegate(Frame.vtGamma), frame_(Frame) {}

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex& Index) const override
    {
        // Without an editor for column 0, the image kind stays read-only although the whole item
        // carries the editable flag; its check box works without an editor.
        if (Index.column() != 1) return nullptr;
        auto* editor = new QLineEdit(Parent);
        editor->setObjectName("GammaEdit");
        // The key handling below needs the delegate as event filter of the editor. createEditor is
        // const, hence the cast.
        editor->installEventFilter(const_cast<TGammaEditLink*>(this));
        return editor;
    }
    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override
    {
        // The text comes from the frame's row and not from the cell, so the tree's row numbers
        // must match the indexes of the frame's rows.
        static_cast<QLineEdit*>(Editor)->setText(Q(FloatToStrDot(frame_.Rows().at(size_t(Index.row())).Gamma)));
    }
    void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override
    {
        // The typed text never goes into the model directly. The frame parses it and redraws the
        // cell, so a rejected text leaves the cell showing the old gamma.
        frame_.AcceptGammaText(Index.row(), static_cast<QLineEdit*>(Editor)->text().toStdString());
    }

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        if (Event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(Event);
            if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && key->modifiers() == Qt::NoModifier) {
                auto* editor = static_cast<QWidget*>(Object);
                QTreeWidget* tree = frame_.vtGamma;
                // The target row is worked out before the editor closes. From row 0, Up gives -1,
                // and from the last row Down gives the item count; in both cases the edit ends and
                // the current row stays.
                const int row = tree->currentIndex().row() + (key->key() == Qt::Key_Down ? 1 : -1);
                // Commit has to come before close, since closing discards the editor and the typed
                // text with it.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                if (row >= 0 && row < tree->topLevelItemCount()) tree->setCurrentItem(tree->topLevelItem(row), 1);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(Object, Event);
    }

private:
    TDevInstCfgCommonFrame& frame_;
};

}  // namespace

// ---- the gamma frame ----

TDevInstCfgCommonFrame::TDevInstCfgCommonFrame(QWidget* Owner) : QWidget(Owner), vtGamma(new QTreeWidget(this))
{
    setObjectName("GammaFrame");
    vtGamma->setObjectName("vtGamma");
    vtGamma->setColumnCount(2);
    vtGamma->setHeaderLabels({Q(GetLangStr(1488)), Q(GetLangStr(920))});
    vtGamma->setColumnWidth(0, 100);
    vtGamma->setColumnWidth(1, 117);
    vtGamma->setRootIsDecorated(false);
    vtGamma->setSelectionBehavior(QAbstractItemView::SelectRows);
    vtGamma->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
    vtGamma->setItemDelegate(new TGammaEditLink(*this));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(vtGamma);
    resize(221, 103);
    // Takes over a changed check mark at once. Gamma values in column 1 arrive through
    // AcceptGammaText instead, and the row test skips an item that is not at top level.
    connect(vtGamma, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item, int Column) {
        const int row = vtGamma->indexOfTopLevelItem(Item);
        if (Column == 0 && row >= 0) rows_[size_t(row)].Enabled = Item->checkState(0) == Qt::Checked;
    });
}

// Rebuilds the list with one row for each category the connection supports. If just categories 0
// and 2 are supported, they become rows 0 and 1, which is why each row remembers its category.
// Without a connection the list stays empty, and SaveGamma then writes nothing.
void TDevInstCfgCommonFrame::LoadGamma(TXRayDeviceInstance& Instance)
{
    const QSignalBlocker quiet(vtGamma);
    vtGamma->clear();
    rows_.clear();
    if (Instance.Connection == nullptr) return;
    for (int i = 0; i < XrayDeviceCategoryCount; ++i) {
        const auto category = static_cast<TXrayDeviceCategory>(i);
        if (!Instance.Connection->Supports(category)) continue;
        const TGammaSetting* gamma = Instance.GetGammaSetting(category);
        // The row is stored before its item is drawn, because ShowRow reads the stored row and the
        // tree item under the same index.
        rows_.push_back({ImageKindName(static_cast<uint8_t>(i)).substr(0, 25), gamma->Enabled, gamma->Gamma, category});
        auto* item = new QTreeWidgetItem(vtGamma);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        ShowRow(static_cast<int>(rows_.size()) - 1);
    }
}

// Copies the rows back by category. Until this runs, edits exist only in the frame, so a cancelled
// dialog needs no undo.
void TDevInstCfgCommonFrame::SaveGamma(TXRayDeviceInstance& Instance) const
{
    for (const TRow& row : rows_) {
        TGammaSetting* gamma = Instance.GetGammaSetting(row.Category);
        gamma->Enabled = row.Enabled;
        gamma->Gamma = row.Gamma;
    }
}

void TDevInstCfgCommonFrame::AcceptGammaText(int Row, const std::string& Text)
{
    // An index outside the list throws here. An equal value also returns early: with 1.5 stored,
    // typing 1.50 changes nothing and the cell keeps its text.
    TRow& row = rows_.at(size_t(Row));
    // A text that is no number gives the parse default: the old value stays (the warning said why).
    const double value = StrToFloatCommaDef(Text, DBL_MAX);
    if (value == DBL_MAX || value == row.Gamma) return;
    row.Gamma = value;
    ShowRow(Row);
}

void TDevInstCfgCommonFrame::ShowRow(int Row)
{
    const TRow& row = rows_.at(size_t(Row));
    QTreeWidgetItem* item = vtGamma->topLevelItem(Row);
    // Setting the text of column 0 would otherwise fire itemChanged before the check mark is set.
    // For a new item the handler would then read it as unchecked and clear Enabled, which is still
    // to be read below.
    const QSignalBlocker quiet(vtGamma);
    item->setText(0, Q(row.Name));
    item->setText(1, Q(FloatToStrDot(row.Gamma)));
    item->setCheckState(0, row.Enabled ? Qt::Checked : Qt::Unchecked);
}

// ---- the driver-settings dialog ----

TConfModuleDlg::TConfModuleDlg(QWidget* Owner) : QDialog(Owner), pnFrame(new QWidget(this))
{
    setObjectName("ConfModuleDlg");
    setWindowTitle("?Driver Settings");
    pnFrame->setObjectName("pnFrame");
    new QVBoxLayout(pnFrame);
    pnFrame->layout()->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(pnFrame, 1);
    layout->addLayout(ButtonColumn(*this, OKBtn, CancelBtn, HelpBtn));
    resize(661, 442);
    // Comes after the resize, so that 661 x 442 does not override what the restore sets.
    RestoreModuleFormPlacement(*this, 0, 0);
}

// Runs after OK and Cancel alike, so the placement is stored either way.
TConfModuleDlg::~TConfModuleDlg() { StoreModuleFormPlacement(*this); }

bool TConfModuleDlg::Execute(IXRayModule* Module)
{
    auto* module = static_cast<TXRayModule*>(Module->GetModuleObject());
    // The old frame goes first; the assignment alone would build the new one while the old one
    // still sat in the panel.
    Frame.reset();
    Frame = module->CreateConfigFrame(pnFrame);
    if (Frame) {
        pnFrame->layout()->addWidget(Frame.get());
        // LoadFromObject takes no argument, so the object to edit is set before it is called.
        Frame->EditedModule = module;
        Frame->LoadFromObject();
    }
    // The dialog also opens when the module offers no frame; OK then still marks the module as
    // modified.
    if (exec() != QDialog::Accepted) return false;
    module->Modified = true;
    if (Frame) Frame->SaveToObject();
    return true;
}

// ---- the device dialog ----

TDevInstCfgDlg::TDevInstCfgDlg(QWidget* Owner)
    : QDialog(Owner),
      DeviceInfoPanel(new QWidget(this)),
      lbDeviceType(new QLabel(Q(GetLangStrColon(1482)), DeviceInfoPanel)),
      lbModulename(new QLabel(Q(GetLangStrColon(1483)), DeviceInfoPanel)),
      lbInstanceDescription(new QLabel(Q(GetLangStrColon(259)), DeviceInfoPanel)),
      lb_DeviceType(new QLabel(DeviceInfoPanel)),
      lb_modulename(new QLabel(DeviceInfoPanel)),
      ed_Instancedescription(new QLineEdit(DeviceInfoPanel)),
      Seperator(new QFrame(this)),
      CfgPanel(new QWidget(this)),
      GammaFrame(new TDevInstCfgCommonFrame(this))
{
    setObjectName("DevInstCfgDlg");
    setWindowTitle(Q(GetLangStr(1486)));
    DeviceInfoPanel->setObjectName("DeviceInfoPanel");
    lbDeviceType->setObjectName("lbDeviceType");
    lbModulename->setObjectName("lbModulename");
    lbInstanceDescription->setObjectName("lbInstanceDescription");
    lb_DeviceType->setObjectName("lb_DeviceType");
    lb_modulename->setObjectName("lb_modulename");
    ed_Instancedescription->setObjectName("ed_Instancedescription");
    for (QLabel* value : {lb_DeviceType, lb_modulename}) {
        value->setTextFormat(Qt::PlainText);
        value->setStyleSheet("color: blue");
    }
    ed_Instancedescription->setFixedWidth(329);
    auto* info = new QFormLayout(DeviceInfoPanel);
    info->setLabelAlignment(Qt::AlignRight);
    info->addRow(lbDeviceType, lb_DeviceType);
    info->addRow(lbModulename, lb_modulename);
    info->addRow(lbInstanceDescription, ed_Instancedescription);
    Seperator->setObjectName("Seperator");
    Seperator->setFrameShape(QFrame::HLine);
    CfgPanel->setObjectName("CfgPanel");
    auto* cfg = new QVBoxLayout(CfgPanel);
    cfg->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    left->addWidget(DeviceInfoPanel);
    left->addWidget(Seperator);
    left->addWidget(CfgPanel, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(ButtonColumn(*this, OKBtn, CancelBtn, HelpBtn));
    resize(607, 193);
}

// Frames added to CfgPanel's layout become its children but are owned by the unique_ptr members,
// so they must be gone before Qt deletes the panel's children.
TDevInstCfgDlg::~TDevInstCfgDlg()
{
    // The vendor frames go before the dialog's own children.
    ModuleFrame.reset();
    InstanceFrame.reset();
    if (prepared_) StoreModuleFormPlacement(*this);
}

// To be called before Execute when the dialog should keep its place. Without it the placement is
// neither restored here nor stored on destruction.
void TDevInstCfgDlg::Prepare()
{
    prepared_ = true;
    RestoreModuleFormPlacement(*this, 0, 0);
    OKBtn->setText(Q(GetLangStr(118)));
    CancelBtn->setText(Q(GetLangStr(119)));
    HelpBtn->setText(Q(GetLangStr(29)));
}

bool TDevInstCfgDlg::Execute(IXrayDeviceInstance* Instance)
{
    auto& device = *static_cast<TXRayDeviceInstance*>(Instance->GetInstanceObject());
    TXRayModule& module = *device.Module;
    const std::string connectionDescription = device.Connection != nullptr ? device.Connection->Description : "";
    std::string caption = GetLangStr(1486);
    // The device's own description wins. Without one the caption lists the parts that are not
    // empty: module "A", no connection text and location "B" add " - A - B".
    if (!device.Description.empty()) {
        caption += " - " + device.Description;
    } else {
        for (const std::string& part : {module.GetModuleDescription(), connectionDescription, device.LocationDescription})
            if (!part.empty()) caption += " - " + part;
    }
    setWindowTitle(Q(caption));
    lb_modulename->setText(Q(module.GetModuleDescription()));
    lb_DeviceType->setText(Q(connectionDescription));
    ed_Instancedescription->setText(Q(device.Description));

    GammaFrame->LoadGamma(device);
    const bool keepsGammas = device.KeepsGammas();
    // The gamma frame starts as a child of the dialog outside any layout, so it has to be hidden
    // when the device keeps no gammas, or it would appear over the other widgets.
    GammaFrame->setVisible(keepsGammas);
    if (keepsGammas) CfgPanel->layout()->addWidget(GammaFrame);
    InstanceFrame.reset();
    InstanceFrame = device.CreateConfigFrame(CfgPanel);
    if (InstanceFrame) {
        CfgPanel->layout()->addWidget(InstanceFrame.get());
        InstanceFrame->EditedInstance = &device;
        InstanceFrame->LoadFromObject();
    }
    ModuleFrame.reset();
    ModuleFrame = module.CreateConfigFrame(CfgPanel);
    if (ModuleFrame) {
        CfgPanel->layout()->addWidget(ModuleFrame.get());
        ModuleFrame->EditedModule = &module;
        ModuleFrame->LoadFromObject();
    }
    const bool anyFrame = keepsGammas || InstanceFrame || ModuleFrame;
    Seperator->setVisible(anyFrame);
    CfgPanel->setVisible(anyFrame);
    // As tall as the parts shown need; the width the user left the dialog at.
    resize(std::max(width(), minimumSizeHint().width()), sizeHint().height());

    if (exec() != QDialog::Accepted) return false;
    module.Modified = true;
    if (keepsGammas) GammaFrame->SaveGamma(device);
    if (ModuleFrame) ModuleFrame->SaveToObject();
    if (InstanceFrame) InstanceFrame->SaveToObject();
    const std::string description = ed_Instancedescription->text().toStdString();
    // A cleared field falls back to the connection's description, which is itself empty when there
    // is no connection.
    device.Description = description.empty() ? connectionDescription : description;
    return true;
}

// ---- the base's dialog operations ----

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TXRayModule::CreateConfigFrame(QWidget*) { return nullptr; }

// Builds a frame without a parent and destroys it at once, so an override of CreateConfigFrame
// must cope with a null parent.
bool TXRayModule::HasModuleConfigFrame() { return CreateConfigFrame(nullptr) != nullptr; }

bool TXRayModule::ShowModuleConfigDialog()
{
    if (IConfigLink* link = PluginLink()) SetPluginAppHandle(link->GetApplicationHandle());
    TConfModuleDlg dialog(QApplication::activeWindow());
    ConfigDialog = &dialog;
    // Clears ConfigDialog however the function is left. It is declared after the dialog and so
    // destroyed before it, which means the pointer never outlives the dialog.
    struct TForget {
        QDialog*& Dialog;
        ~TForget() { Dialog = nullptr; }
    } forget{ConfigDialog};
    return dialog.Execute(this);
}

void TXRayModule::CloseModuleConfigDialog()
{
    // Rejecting ends the running exec as Cancel does, so nothing is saved. With no dialog open the
    // call does nothing.
    if (ConfigDialog != nullptr) ConfigDialog->reject();
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TXRayDeviceInstance::CreateConfigFrame(QWidget*) { return nullptr; }

bool TXRayDeviceInstance::ShowConfigDialog(int32_t, TInstanceAssignment*)
{
    if (IConfigLink* link = PluginLink()) SetPluginAppHandle(link->GetApplicationHandle());
    // Noted before the dialog opens, because its event loop may let the connection state change
    // meanwhile. The test relies on the order of the state values.
    const bool wasActive = Connection != nullptr && Connection->ConnectionState > csClosing;
    bool confirmed = false;
    {
        TDevInstCfgDlg dialog(QApplication::activeWindow());
        ConfigDialog = &dialog;
        struct TForget {
            QDialog*& Dialog;
            ~TForget() { Dialog = nullptr; }
        } forget{ConfigDialog};
        dialog.Prepare();
        confirmed = dialog.Execute(this);
        // Settings are applied at once only for a device that is assigned in a prepared
        // acquisition, and while the dialog still exists.
        if (confirmed && Host != nullptr && Host->IsAcquisitionPrepared() && Host->IsInstanceAssigned(this))
            ApplySettings();
    }
    if (!confirmed) return false;
    if (Host != nullptr) Host->DeviceDisplayNameChanged(this);
    bool restart = false;
    // Acquisition stops before the device stop is queued, and below the device start is queued
    // before acquisition resumes. A connection under csOpening skips the stop.
    if (Connection != nullptr && Connection->ConnectionState >= csOpening) {
        restart = Host != nullptr && Host->IsAcquisitionPrepared();
        if (restart) Host->StopAcquisition();
        if (CommandController != nullptr) CommandController->AddStopDevice(this);
    }
    if (wasActive) {
        if (CommandController != nullptr) CommandController->AddStartDevice(this);
        // Here restart implies that Host is set, so no further null test is needed.
        if (restart) Host->StartAcquisition(Module->LastXrayParam, 1);
    }
    return true;
}

void TXRayDeviceInstance::CloseConfigDialog()
{
    // Makes ShowConfigDialog return false, so the device is neither renamed at the host nor
    // restarted.
    if (ConfigDialog != nullptr) ConfigDialog->reject();
}

}  // namespace orbenta::MxModuleBase
