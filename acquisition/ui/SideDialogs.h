// The small dialogs around the X-ray input form: the rotate-and-save palette shown where an image
// was dropped, the choice of one image of the open patient, the tomography reference (which image a
// slice of a tomography line points to) and the settings of the automatic 2D import of one
// input-form configuration. Main thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPoint;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolBar;
class QToolButton;

namespace orbenta {

class TCustomIniFile;
class TO3PhotoListBox;
class TPhotoData;
class TXrayManager;
struct TTomoRef;

// ---- the automatic 2D import settings, in the section of an input-form configuration ----

struct TAuto2DImportSettings {
    int32_t IntervalMs = 5000;
    // Any of "Intra", "Pan", "Ceph", "Scout" joined by ";".
    std::string Modalities;
    bool AllModalities = true;
};

// The defaults without reading for an empty Section (no configuration).
TAuto2DImportSettings ReadAuto2DImportSettings(const TCustomIniFile& Ini, const std::string& Section);
// Nothing for an empty Section.
void WriteAuto2DImportSettings(TCustomIniFile& Ini, const std::string& Section, const TAuto2DImportSettings& Settings);

class TAuto2DImportCfgDlg : public QDialog {
public:
    explicit TAuto2DImportCfgDlg(QWidget* Owner);
    ~TAuto2DImportCfgDlg() override;

    // Shows the settings in Section of Ini; true when closed with OK (they are then written,
    // except for an empty Section).
    bool Execute(TCustomIniFile& Ini, const std::string& Section);
    // Writes the controls; a scan interval that is no whole number is reported and keeps the
    // dialog open with nothing written.
    void accept() override;

    QLineEdit* IntervalEdit;
    QRadioButton* AllRb;
    QRadioButton* SpecificRb;
    QCheckBox* IntraCk;
    QCheckBox* PanCk;
    QCheckBox* CephCk;
    QCheckBox* ScoutCk;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

private:
    void Fill();

    TCustomIniFile* ini_ = nullptr;
    std::string section_;
};

// ---- slice codes of tomography references ----

// The slice codes offered, "1a" ... "10d" and "11a".
const std::vector<std::string>& TomoCodeNames();
// 4 x number + letter index: "1a" is 4, "10d" 43, "11a" 44 (entry i of TomoCodeNames is i + 4).
int32_t TomoCodeOfEntry(int Index);
// The code as annotations show it: its quotient by 4 and the letter "a" + remainder.
std::string TomoCodeText(int32_t Code);

// ---- the rotate-and-save palette ----

class TInformRotMirSaveForm : public QDialog {
public:
    using TEvent = std::function<void(TInformRotMirSaveForm& Sender)>;

    // Placed so that the Save button sits left of Point (screen coordinates), at its height.
    TInformRotMirSaveForm(QWidget* Owner, const QPoint& Point);

    TEvent OnRot180, OnRot90, OnRot270, OnMirrorX, OnMirrorY, OnSave;

    QToolBar* RotMirToolBar;
    QToolButton* Rot180Btn;
    QToolButton* Rot90Btn;
    QToolButton* Rot270Btn;
    QToolButton* MirXBtn;
    QToolButton* MirYBtn;
    QPushButton* SaveBtn;
};

// ---- the choice of one image of the open patient ----

class Tselectimageform : public QDialog {
public:
    // Images: the open patient's records in their order (the caller's; they outlive the form).
    Tselectimageform(QWidget* Owner, std::vector<TPhotoData*> Images);
    ~Tselectimageform() override;

    // The chosen record after OK; none when no item is selected.
    TPhotoData* SelectedImage() const;

    TO3PhotoListBox* selphotolistbox;
    QCheckBox* allimgtypesck;

protected:
    void showEvent(QShowEvent* Event) override;
    // Enter closes with OK (the list passes it on).
    void keyPressEvent(QKeyEvent* Event) override;

private:
    // Panoramic and tomography images only, unless all images are asked for.
    void Refill();

    std::vector<TPhotoData*> images_;
};

// ---- the tomography reference ----

class Taddtomorefform : public QDialog {
public:
    // Images: the open patient's records (for "..."); Manager: opens the input form for "Acquire"
    // (none: Acquire is disabled).
    Taddtomorefform(QWidget* Owner, std::vector<TPhotoData*> Images, TXrayManager* Manager);
    ~Taddtomorefform() override;

    // The dialog that is open, so that the input form it opened can hand it the stored image.
    static Taddtomorefform* Active();
    // The input form stored an image while opened from this dialog.
    void SetStoredImage(int32_t ImageID);

    // The reference made on OK (the caller owns it from then on); none before.
    std::unique_ptr<TTomoRef> TakeResult();
    int32_t ImageID() const { return imageId_; }

    void accept() override;

    QComboBox* tomocodecb;
    QSpinBox* stepsizeud;
    QLineEdit* stepsizeedit;
    QLineEdit* photoidedit;
    QPushButton* selectimagebtn;
    QPushButton* acquirebtn;
    QPushButton* okbtn;
    QPushButton* cancelbtn;
    QPushButton* HelpBtn;

private:
    void SelectImageClick();
    void AcquireClick();

    std::vector<TPhotoData*> images_;
    TXrayManager* manager_;
    int32_t imageId_ = 0;
    std::unique_ptr<TTomoRef> result_;
};

}  // namespace orbenta
