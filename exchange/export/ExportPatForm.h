// "Export patient": the open patient's images as JPEG files into a folder, with small text files
// of patient and image data on request, or as a web page of frames (clinic and patient on top,
// thumbnails on the left, the chosen image in the main frame). Modal; OK runs the export and
// closes the window. The choices are kept in the settings for the next export.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orbenta {

class IExportFormsHost;
class TPhotoData;

class TExportPatForm : public QDialog {
public:
    TExportPatForm(QWidget* Parent, IExportFormsHost& Host);
    ~TExportPatForm() override;

private:
    // The export of OK with the controls as they are; false when it stopped before the images
    // (no folder, or a page that could not be written).
    bool RunExport();
    void LoadSettings();
    void SaveSettings();
    void SelectDirBtnClick();
    void OKBtnClick();
    bool ExportImage(TPhotoData& Photo, const std::string& Folder, bool WebPage, std::string& LeftPage);

    IExportFormsHost& host_;
    QLabel* curDirLabel_ = nullptr;
    QLineEdit* curPathEdit_ = nullptr;
    QPushButton* selectDirBtn_ = nullptr;
    QLabel* selCntLabel_ = nullptr;
    QGroupBox* exportFormatGrp_ = nullptr;
    QRadioButton* folderFormat_ = nullptr;
    QRadioButton* webPageFormat_ = nullptr;
    QCheckBox* expAllCk_ = nullptr;
    QCheckBox* compressCk_ = nullptr;
    QCheckBox* expPatInfoCk_ = nullptr;
    QCheckBox* expPhotoInfoCk_ = nullptr;
};

}  // namespace orbenta
