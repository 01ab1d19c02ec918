// Scale factors of image types: how much lengths on an image of a type (an intra-oral position,
// "Pan", "Ceph") differ from the real object. The editor of the named factors, the choice of one
// for a newly acquired image (remembered per image type) and the correction of a factor from a
// measured and a known length.
//
// File "ScaleFactors.ini" in the user's configuration folder of the program (the program's work
// folder): section "ScaleFactors" holds name=factor with "." as decimal separator (read with
// "," too); section "LastScales" holds "Last" + image type + "Scale" = the name chosen last.
// GUI thread only.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace orbenta {

class TCustomIniFile;

// The full name of the file.
std::string ScaleFactorsIniFileName();

struct TScaleFactorEntry {
    std::string Name;
    double Factor = 0;
};
// The factors of section "ScaleFactors" in file order. A value that is no number is reported
// ("Invalid number:", line break, text) and given as 1.7E308.
std::vector<TScaleFactorEntry> ReadScaleFactors(const TCustomIniFile& Ini);
// The key under "LastScales" that remembers the choice for ImageType.
std::string LastScaleKey(const std::string& ImageType);
// A factor as the user's locale writes it.
std::string LocaleFactorText(double Factor);

// The table of named factors: keys editable, Insert adds a row, Ctrl+Delete deletes one.
class TEditScaleFactorsForm : public QDialog {
public:
    explicit TEditScaleFactorsForm(QWidget* Owner);
    ~TEditScaleFactorsForm() override;

    QTableWidget* scalefactorsvl = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    void FormCreate();
    void FormDestroy();
    // Saves when anything changed and every row holds a unique name and a number; otherwise
    // points at the first faulty row and stays open.
    void OKBtnClick();
    void scalefactorsvlStringsChange() { modified_ = true; }
    bool Modified() const { return modified_; }

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void AddRow(const std::string& Name, const std::string& Value);
    bool SaveRows();

    bool modified_ = false;
};

// Shows the editor; true when it ended with OK.
bool EditScaleFactors(QWidget* Owner);

class TSelectScaleFactorForm : public QDialog {
public:
    TSelectScaleFactorForm(QWidget* Owner, const std::string& ImageType);
    ~TSelectScaleFactorForm() override;

    QTableWidget* ScaleFactorsGrid = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    void FormCreate();
    void FormDestroy();
    void ScaleFactorsGridDblClick() { accept(); }

private:
    std::string imageType_;
};

// Lets the user pick a factor for an image of ImageType, starting at the one chosen last for that
// type. On OK with at least one factor, Factor becomes the chosen one and the choice is
// remembered; on Cancel Factor stays. True when the dialog ended with OK.
bool SelectScaleFactor(QWidget* Owner, const std::string& ImageType, double& Factor);

// Corrects a factor from a measured length and the known real length.
class TAdjustScaleFactorForm : public QDialog {
public:
    explicit TAdjustScaleFactorForm(QWidget* Owner = nullptr);

    QLineEdit* MeasuredLengthEdit = nullptr;
    QLineEdit* ScaledLengthEdit = nullptr;  // the known length
    QLineEdit* ScaleFactorEdit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // MeasuredLength 0 raises "Not allowed when value is zero" before the dialog opens. On OK,
    // KnownLength and Factor are the values entered; on Cancel KnownLength is MeasuredLength and
    // Factor stays. True on OK.
    bool Execute(double& KnownLength, double& Factor, double MeasuredLength);

    void FormCreate();
    void ScaledLengthEditChange();
    void ScaleFactorEditChange();

private:
    double startFactor_ = 1;
    double measured_ = 0;
    double known_ = 0;
    double factor_ = 1;
    bool updating_ = false;
};

}  // namespace orbenta
