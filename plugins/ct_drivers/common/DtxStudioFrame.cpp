#include "plugins/ct_drivers/common/DtxStudioFrame.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "foundation/ui/DialogParts.h"
#include "foundation/util/CursorStack.h"
#include "links/vdds/VddsController.h"
#include "platform/rtl/Exceptions.h"
#include "plugins/ct_drivers/common/DtxStudioLink.h"
#include "plugins/ct_drivers/common/ViewerFrameParts.h"

namespace orbenta::CtPlugin {
namespace {

// An editable list that offers the registered imaging programs when it opens; closed without a
// choice it keeps the text it had.
class TImagingProgramCombo final : public QComboBox {
public:
    explicit TImagingProgramCombo(QWidget* Owner) : QComboBox(Owner)
    {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
    }

    void showPopup() override
    {
        remembered_ = currentText();
        {
            const IntfPtr<IInterface> busy = AutoHourGlass();
            TStringList programs;
            ShowingErrors([&] {
                TVddsController controller;
                controller.SetActive(true);
                controller.GetImagingPrograms(programs);
            });
            clear();
            addItem(QString());
            for (int i = 0; i < programs.Count(); ++i) addItem(QString::fromStdString(programs[i]));
            setCurrentIndex(-1);
            setEditText(remembered_);
        }
        QComboBox::showPopup();
    }

    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (currentIndex() <= 0) setEditText(remembered_);
    }

private:
    QString remembered_;
};

}  // namespace

TDtxStudioSettingsCfgFrame::TDtxStudioSettingsCfgFrame(QWidget* Owner)
    : TObjectSettingsFrame(Owner), vddsBvsComboBox_(new TImagingProgramCombo(this)), programFolderEdit_(new QLineEdit(this))
{
    auto* layout = new QFormLayout(this);
    vddsBvsComboBox_->setObjectName("VddsBvsComboBox");
    auto* vddsLabel = new QLabel("Vdds imaging program:", this);
    vddsLabel->setObjectName("VddsBvsLabel");
    vddsLabel->setBuddy(vddsBvsComboBox_);
    layout->addRow(vddsLabel, vddsBvsComboBox_);
    programFolderEdit_->setObjectName("DtxStudioProgramFolderEdit");
    programFolderEdit_->setPlaceholderText(LangText(1839));
    auto* folderLabel = new QLabel(LangText(1846, ":"), this);
    folderLabel->setObjectName("DtxStudioProgramFolderLabel");
    folderLabel->setBuddy(programFolderEdit_);
    auto* selectButton = FolderButton(this, "SelectDtxStudioProgramFolderBtn");
    connect(selectButton, &QToolButton::clicked, this, [this] { ChooseProgramDir(); });
    layout->addRow(folderLabel, FieldWithButton(programFolderEdit_, selectButton));
}

TDtxStudioSettings& TDtxStudioSettingsCfgFrame::DtxSettings() { return SettingsAs<TDtxStudioSettings>(Settings()); }

void TDtxStudioSettingsCfgFrame::SettingsToControls()
{
    TDtxStudioSettings& settings = DtxSettings();
    vddsBvsComboBox_->setEditText(QString::fromStdString(settings.VddsID));
    programFolderEdit_->setText(QString::fromStdString(settings.ProgramDir));
}

void TDtxStudioSettingsCfgFrame::ControlsToSettings()
{
    TDtxStudioSettings& settings = DtxSettings();
    settings.VddsID = vddsBvsComboBox_->currentText().trimmed().toStdString();
    settings.ProgramDir = StoredText(programFolderEdit_);
}

void TDtxStudioSettingsCfgFrame::ChooseProgramDir()
{
    std::string start = programFolderEdit_->text().trimmed().toStdString();
    if (start.empty()) start = TOppFileBasedLink::DetectProgramDir().value_or("");
    const std::string chosen = ChooseFolder(this, "Select Dtx Studio program folder", start);
    if (!chosen.empty()) programFolderEdit_->setText(QString::fromStdString(chosen));
}

}  // namespace orbenta::CtPlugin
