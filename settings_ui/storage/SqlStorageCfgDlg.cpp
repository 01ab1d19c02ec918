#include "settings_ui/storage/SqlStorageCfgDlg.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "foundation/ui/ObjectSettingsFrame.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace

TSqlStorageCfgForm::TSqlStorageCfgForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("SqlStorageCfgForm");
    setWindowTitle(Q(GetLangStr(1040)));
    DatabaseTypeLabel = new QLabel(Q(GetLangStr(1548) + ":"), this);
    DatabaseTypeLabel->setObjectName("DatabaseTypeLabel");
    DatabaseTypeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DatabaseTypeComboBox = new QComboBox(this);
    DatabaseTypeComboBox->setObjectName("DatabaseTypeComboBox");
    DatabaseTypeComboBox->setMinimumWidth(260);
    DbParametersPanel = new QWidget(this);
    DbParametersPanel->setObjectName("DbParametersPanel");
    DbParametersPanel->setMinimumSize(560, 260);
    auto* panelLayout = new QVBoxLayout(DbParametersPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    OkBtn = new QPushButton(QIcon::fromTheme("dialog-ok"), Q(GetLangStr(118)), this);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QIcon::fromTheme("dialog-cancel"), Q(GetLangStr(119)), this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setAutoDefault(false);

    auto* type = new QHBoxLayout;
    type->addWidget(DatabaseTypeLabel);
    type->addWidget(DatabaseTypeComboBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(type);
    layout->addWidget(DbParametersPanel, 1);
    layout->addWidget(Bevel1);
    layout->addLayout(buttons);

    connect(DatabaseTypeComboBox, &QComboBox::activated, this, [this] { DatabaseTypeComboBoxSelect(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

bool TSqlStorageCfgForm::Execute(TSettingsObjectFactoryList& Factories, TSettingsObjectFactory*& SelectedFactory,
                                 const IntfPtr<ISettingsStorage>& Storage)
{
    DatabaseTypeComboBox->clear();
    for (int i = 0; i < Factories.Count(); ++i) {
        TSettingsObjectFactory* factory = Factories.GetItem(i);
        DatabaseTypeComboBox->addItem(Q(factory->Caption()), QVariant::fromValue(static_cast<void*>(factory)));
    }
    factories_ = &Factories;
    storage_ = Storage;
    selected_ = SelectedFactory;
    // The very factory, not one of the same name.
    DatabaseTypeComboBox->setCurrentIndex(
        selected_ ? DatabaseTypeComboBox->findData(QVariant::fromValue(static_cast<void*>(selected_))) : -1);
    UpdateFrame();
    if (exec() != QDialog::Accepted) return false;
    if (frame_ && storage_) frame_->SaveToStorage(*storage_);
    SelectedFactory = selected_;
    return true;
}

void TSqlStorageCfgForm::DatabaseTypeComboBoxSelect()
{
    const int index = DatabaseTypeComboBox->currentIndex();
    selected_ = index < 0 ? nullptr
                          : static_cast<TSettingsObjectFactory*>(DatabaseTypeComboBox->itemData(index).value<void*>());
    UpdateFrame();
}

void TSqlStorageCfgForm::OkBtnClick()
{
    if (!selected_) {
        MessageDlg("Please select a database type", TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    accept();
}

void TSqlStorageCfgForm::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        OkBtnClick();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TSqlStorageCfgForm::UpdateFrame()
{
    if (selected_ == shown_) return;
    if (frame_) {
        // What was typed stays in the storage for the next page of the same settings.
        if (storage_) frame_->SaveToStorage(*storage_);
        delete frame_;
        frame_ = nullptr;
    }
    shown_ = selected_;
    if (!selected_) return;
    frame_ = selected_->CreateFrame(this);
    if (!frame_) return;
    frame_->setParent(DbParametersPanel);
    DbParametersPanel->layout()->addWidget(frame_);
    frame_->show();
    if (storage_) frame_->LoadFromStorage(*storage_);
}

}  // namespace orbenta
