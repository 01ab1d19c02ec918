// The settings dialogs of the web-service links behind the external programs dialog: the
// osteoporosis analysis (TRovuduzeCfgForm), the Dental Desktop link by web service or VDDS
// (TThreeshapeCfgForm), the cloud image analysis (TSecondOpinionCfgForm) and the AI inference
// (TRovuduzeInferenceCfgForm). The keys, defaults and sealing belong to the links; each form reads
// them on creation and writes on OK only, passwords shown masked. A port or thread count that is
// not a whole number is shown as an error before anything is written, and the form stays open.
// GUI thread only.
#pragma once

#include <QComboBox>
#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

#include "links/vdds/ui/VddsIdComboBox.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace orbenta {

class TRovuduzeCfgForm : public QDialog {
public:
    TRovuduzeCfgForm(QWidget* Owner, std::function<void(const std::string&)> ShowHelp);
    ~TRovuduzeCfgForm() override;
    void OkBtnClick();

    QLineEdit* ServerEdit;
    QLineEdit* PortEdit;
    QLineEdit* UserEdit;
    QLineEdit* PasswordEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

private:
    std::function<void(const std::string&)> showHelp_;
};

class TThreeshapeCfgForm : public QDialog {
public:
    TThreeshapeCfgForm(QWidget* Owner, std::function<void(const std::string&)> ShowHelp);
    ~TThreeshapeCfgForm() override;
    void OkBtnClick();
    // Shows the page of the selected link type.
    void LinkTypeComboBoxChange();

    QComboBox* LinkTypeComboBox;
    QStackedWidget* PageControl;
    QWidget* WebServicePage;
    QWidget* VddsPage;
    QLineEdit* ServerEdit;
    QLineEdit* PortEdit;
    QLineEdit* UserEdit;
    QLineEdit* PasswordEdit;
    QLineEdit* BaseUrlEdit;
    TVddsIdComboBox* VddsIdCombobox;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

private:
    std::function<void(const std::string&)> showHelp_;
};

class TSecondOpinionCfgForm : public QDialog {
public:
    explicit TSecondOpinionCfgForm(QWidget* Owner);
    ~TSecondOpinionCfgForm() override;
    void OkBtnClick();

    QComboBox* ApiUrlComboBox;
    QLineEdit* OrganizationIDEdit;
    QLineEdit* OfficeIDEdit;
    QLineEdit* ClientIDEdit;
    QLineEdit* ClientSecretEdit;
    QGroupBox* AutoAnalyzeGroupBox;
    QCheckBox* AutoAnalyzeCk;
    QCheckBox* AutoAnalyzeIntraOralCk;
    QCheckBox* AutoAnalyzePanoramicCk;
    QComboBox* cbEnforceShowAnnotations;
    QCheckBox* UploadFilteredImageCk;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

class TRovuduzeInferenceCfgForm : public QDialog {
public:
    explicit TRovuduzeInferenceCfgForm(QWidget* Owner);
    ~TRovuduzeInferenceCfgForm() override;
    // Saves the settings and stops the inference uploads until the external programs dialog is
    // confirmed, which starts them again from what was saved.
    void OkBtnClick();
    // The colour dialog preset with the panel's colour; a chosen colour becomes the panel's.
    void ColorPanelClick(QPushButton* Panel);
    // A panel's colour as a Windows colour value (red in the lowest byte).
    static int32_t PanelColor(const QPushButton& Panel);

    QLineEdit* BaseUrlEdit;
    QLineEdit* ApiKeyEdit;
    QPushButton* pnSecondaryLesionsColor;
    QPushButton* pnEnamelColor;
    QPushButton* pnDentineColor;
    QCheckBox* ckUploadFiltered;
    QGroupBox* AutoAnalyzeGroupBox;
    QCheckBox* CkAutoAnalyze;
    QCheckBox* CkAutoAnalyzeIntraOral;
    QCheckBox* CkAutoAnalyzePanoramic;
    QLineEdit* edtmaxThreads;
    QComboBox* cbEnforceShowAnnotations;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

}  // namespace orbenta
