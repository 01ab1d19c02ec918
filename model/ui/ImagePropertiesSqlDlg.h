// The image properties dialog: shows and edits the properties of one image record (notes, print
// flags, tooth positions, pixel size, created date and GUID) beside its read-only facts and its
// cloud-analysis state, and exports the stored image. Opening it is gated by the role function
// "Image-Properties". Main thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/storage_api/DbRecordConnections.h"
#include "model/ui/DialogSupport.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace orbenta {

class TDbConnection;
class TDbImage2D;
class THvxLangIntf;

// Turns the image record into the dialog's texts and takes edited texts back.
class TImagePropertiesController {
public:
    // The facts come from the record's decoded image, or (without pixels) from the main image read
    // once through Read; Image stays the caller's.
    TImagePropertiesController(IO3DbReadConnection* Read, bool AutoOpen, int32_t NumberingSystem, TDbImage2D& Image);

    TDbImage2D& Image() const { return image_; }
    bool AutoOpen() const { return autoOpen_; }
    int32_t NumberingSystem() const { return numberingSystem_; }

    // The texts of the read-only facts.
    std::string PhotoDbText() const;
    std::string ImageSizeText() const;
    std::string DbSizeText() const;
    std::string ColorFormatText() const;
    std::string ResolutionText() const;
    // A pixel size as shown ("0.0###") and its dots per inch ("?" for 0).
    static std::string PixelSizeText(double Micrometres);
    static std::string DpiText(double Micrometres);
    // The tooth codes in the numbering system, lower case.
    std::string ToothPositionsText() const;
    // Date and time texts in the program's short date and long time forms (empty for 0: no date,
    // as the changed time of an image never changed), and back (an invalid text raises
    // EConvertError).
    static std::string DateTimeText(double Time);
    static double ParseDateTimeText(const std::string& Text);
    // A pixel size typed with "," or "." as decimal separator; raises "Invalid value entered!"
    // for anything but a number of at least 0.
    static double ParsePixelSize(const std::string& Text);

    double PixelWidth = 0;
    double PixelHeight = 0;

private:
    void TakeFacts(TDbImage2D& Source);

    TDbImage2D& image_;
    bool autoOpen_;
    int32_t numberingSystem_;
    int64_t memorySize_ = 0;
    int32_t blobSize_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t bitsPerPixel_ = 0;
    double compressionRatio_ = 0;
    std::string formatName_;
};

class TImagePropertiesForm : public QDialog {
public:
    // Storage is the storage controller (it outlives the form); Gate decides the role function.
    TImagePropertiesForm(QWidget* Parent, TDbConnection& Storage, TFunctionGate Gate);
    ~TImagePropertiesForm() override;

    // True when closed with OK: Image then holds the edited values and AutoOpen the check box.
    // False at once when the role gate refuses.
    bool Execute(TDbImage2D& Image, int32_t NumberingSystem, bool& AutoOpen);

    void OKBtnClick();
    void HelpBtnClick();
    void ExportBtnClick();
    void PixelWidthCalbtnClick();
    void PixelHeightCalBtnClick();
    void EditCreatedDateBtnClick();
    void ChangeGuidBtnClick();

    // Shows the help of the dialog (F1 and the help button).
    std::function<void()> OnHelp;

    QTabWidget* Pages;
    QWidget* GeneralPage;
    QLabel* ToothPosLabel;
    QLineEdit* ToothPosEdit;
    QLabel* NotesLabel;
    QPlainTextEdit* NotesMemo;
    QCheckBox* BatchPrintBtn;
    QCheckBox* UsePageWidthBtn;
    QCheckBox* AutoOpenCk;
    QLabel* PhotoIdLabel;
    QLabel* ImageStatusLabel;
    QComboBox* ImageStatusCb;
    QLabel* DoctorLabel;
    QComboBox* DoctorsCb;
    QLabel* FlagsLabel;
    QWidget* ImagePage;
    QLineEdit* CreatedDateEdit;
    QToolButton* EditCreatedDateBtn;
    QLineEdit* SavedDateEdit;
    QLineEdit* ChangedDateEdit;
    QLineEdit* PhotoDbEdit;
    QLineEdit* ImageSizeEdit;
    QLineEdit* ImageDbSizeEdit;
    QLineEdit* ImageColFormatEdit;
    QLineEdit* ImageResolutionEdit;
    QLineEdit* XmuPerDEdit;
    QLabel* DpiWLabel;
    QToolButton* PixelWidthCalbtn;
    QLineEdit* YmuPerDEdit;
    QLabel* DpiHLabel;
    QToolButton* PixelHeightCalBtn;
    QLineEdit* ImageGUIDEdit;
    QToolButton* ChangeGuidBtn;
    QLabel* SourceIDValueLabel;
    QWidget* SecondOpinionPage;
    QLabel* SoDataStatusValueLabel;
    QLineEdit* SoRequestIDEdit;
    QLineEdit* SoIngestionIDEdit;
    QLabel* SoResponseLengthValueLabel;
    QLabel* SoCacheSizeValueLabel;
    QLabel* SoDataErrorMessageLabel;
    QLabel* SoDataErrorMessageValueLabel;
    QLabel* SoWorkstationValueLabel;
    QPushButton* ExportBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void FormCreate();
    QWidget* CreateGeneralPage();
    QWidget* CreateImagePage();
    QWidget* CreateSecondOpinionPage();
    void ShowValues();
    // Takes the edited values into the record in their order; a pixel size that is no number of
    // at least 0 raises, and the values before it stay taken.
    void TakeValues();
    void Calibrate(QLineEdit* Edit, int32_t LabelText);
    void ExportTo(const std::string& Folder);

    TFunctionGate gate_;
    IntfPtr<IO3DbReadConnection> read_;
    std::unique_ptr<TImagePropertiesController> controller_;
};

}  // namespace orbenta
