// The seven pages of the application settings dialog: their controls, texts and signals.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <span>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/ProgramSound.h"
#include "foundation/util/TextUtils.h"
#include "platform/rtl/Format.h"
#include "settings_ui/application/AppSettingsScales.h"
#include "settings_ui/application/ConfigAppForm.h"
#include "settings_ui/application/ConfigAppHost.h"

namespace orbenta {

namespace {

using TSettings = TProgramSettings;

// GetLangStr is read once, when the control is built, so a text already on a page does not follow
// a later change of language. The string is taken as UTF-8.
QString PageText(int32_t Text) { return QString::fromStdString(GetLangStr(Text)); }
// Adds the colon itself, so it suits texts that carry none; a text that ends in its own colon goes
// through PageText instead, or it would show two.
QString PageLabelText(int32_t Text) { return QString::fromStdString(GetLangStr(Text) + ":"); }

// One check box as data: object name, number of its language text, and the settings field it
// edits. The pointer to member lets a loop build boxes for different fields and put the pair of
// box and field into checks_.
struct TPageCheck {
    const char* Name;
    int32_t Text;
    bool TSettings::*Field;
};

// Row order is the order on the page. A new row gets its box and its checks_ entry from the loop
// that walks the table, with no further code on the page.
const TPageCheck StartupChecks[] = {{"StartMaximizedCb", 1290, &TSettings::StartMaximized},
                                    {"AllowMultiInstanceCk", 501, &TSettings::MultiInstance}};
const TPageCheck CaptionChecks[] = {{"DisplayDentistNameCk", 502, &TSettings::DisplayDentistName},
                                    {"DisplayPatientIdCk", 881, &TSettings::DisplayPatientID},
                                    {"DisplayPatientNameCk", 882, &TSettings::DisplayPatientName},
                                    {"DisplayOrderNumCk", 883, &TSettings::DisplayOrderNum},
                                    {"DisplaySofiNumCk", 1297, &TSettings::DisplaySofiNum},
                                    {"DisplayBirthdateCk", 358, &TSettings::DisplayBirthDate}};
const TPageCheck PatientListChecks[] = {{"DisplayPatSrcCk", 637, &TSettings::DisplayPatSrcID},
                                        {"PatSelOpenDentSelCk", 664, &TSettings::PatSelOpenDentSel}};
// The three caption groups of the View page: the four boxes of each, by group.
const TPageCheck ThumbCaptionChecks[] = {{"thumbphotoidck", 385, &TSettings::ThumbCaptionPhotoID},
                                         {"thumbcreateddateck", 386, &TSettings::ThumbCaptionCDate},
                                         {"thumbphotonotesck", 387, &TSettings::ThumbCaptionPhNotes},
                                         {"thumbtoothposck", 388, &TSettings::ThumbCaptionToothPos}};
// Same four texts as the thumbnail table, 385 to 388, but other fields. The object names differ
// too, so that a lookup by name finds one box.
const TPageCheck LargeCaptionChecks[] = {{"largeimgphotoidck", 385, &TSettings::ImgCaptionPhotoID},
                                         {"largeimgcreateddateck", 386, &TSettings::ImgCaptionCDate},
                                         {"largeimgphotonotesck", 387, &TSettings::ImgCaptionPhNotes},
                                         {"largeimgtoothposck", 388, &TSettings::ImgCaptionToothPos}};
const TPageCheck StatusCaptionChecks[] = {{"thumbtsphotoidck", 385, &TSettings::TStatCaptionPhotoID},
                                          {"thumbtscreateddateck", 386, &TSettings::TStatCaptionCDate},
                                          {"thumbtsphotonotesck", 387, &TSettings::TStatCaptionPhNotes},
                                          {"thumbtstoothposck", 388, &TSettings::TStatCaptionToothPos}};
const TPageCheck MiscChecks[] = {{"DisplayAgeInImageDateCk", 1392, &TSettings::DisplayAgeInImageDate},
                                 {"CloseImagesBeforeAcquireCk", 1261, &TSettings::CloseImagesBeforeAcquire},
                                 {"OpenDefViewWhenAcquiringCk", 1291, &TSettings::OpenDefViewWhenAcquiring}};

// The position becomes the button id of the radio button: text 310 has id 2. Inserting a text in
// the middle shifts the ids of all that follow, so the order must match the numbers the startup
// view is known by.
const int32_t StartupViewTexts[] = {680, 681, 310, 683, 684, 685, 969};
// Combo rows 0 to 13 in this order. The text numbers are not sorted, and sorting them would change
// which row stands for which split: text 1144 is row 12, after 1145 in row 11.
const int32_t SplitModeTexts[] = {34, 113, 114, 129, 130, 149, 89, 99, 120, 121, 122, 1145, 1144, 1521};
// The position is the combo row here as well. The closing 0 is no text number but makes PageCombo
// add a fixed, untranslated name as row 7.
const int32_t SearchOptionTexts[] = {317, 1221, 1223, 1225, 1444, 1224, 1222, 0};  // 0: "Casus"

// The colour counterpart of TPageCheck; the field is a 32-bit integer, and the pair of panel and
// field goes into colors_.
struct TPageColor {
    const char* Name;
    int32_t Text;
    int32_t TSettings::*Field;
};
const TPageColor AnnotationColors[] = {{"defaultcolorpanel", 218, &TSettings::NonSelectedColor},
                                       {"selectedcolorpanel", 219, &TSettings::SelectedColor},
                                       {"activecolorpanel", 370, &TSettings::ActiveColor}};
// A table of one row, so that this colour is built and registered by the same helper as the
// annotation colours.
const TPageColor ImageColors[] = {{"outsidecolorpanel", 449, &TSettings::OutsideColor}};

// Name is a stem, not a whole object name: "StartupSound" gives StartupSoundEdit,
// StartupSoundSelectBtn and StartupSoundTestBtn.
struct TPageSound {
    const char* Name;
    int32_t Text;
    bool Colon;  // the text has none of its own
    std::string TSettings::*Field;
};
const TPageSound Sounds[] = {{"StartupSound", 174, false, &TSettings::StartupSound},
                             {"OpenPatientSound", 175, false, &TSettings::OpenPatientSound},
                             {"NewPatientSound", 176, false, &TSettings::NewPatientSound},
                             {"NewPhotoSound", 735, false, &TSettings::NewPhotoSound},
                             {"LoadPhotoSound", 793, false, &TSettings::LoadPhotoSound},
                             {"ReadyToExposeSound", 1583, true, &TSettings::ReadyToExposeSound}};

// Key names the value in the "rootfolders" group. The control lists keep this pointer without
// copying the characters, so a key has to be a string that lives as long as the program, as the
// literals below do.
struct TPageRoot {
    const char* Name;
    int32_t Text;
    const char* Key;
    bool Switch;  // a check box, else a folder edit
};
// The name of a folder edit must contain "Edit" once, because the name of its browse button is
// made by replacing that part. The switches stand directly before or after the folders in page
// order, since rows are laid out as listed.
const TPageRoot RootFolders[] = {{"ImageImportRootEdit", 2044, "imageimport", false},
                                 {"ImageExportEdit", 2045, "imageexport", false},
                                 {"XrayImportEdit", 2046, "xrayimport", false},
                                 {"ImportFilesRootEdit", 2060, "importfiles", false},
                                 {"ImportObdRootEdit", 2047, "importobd", false},
                                 {"ExportObdEdit", 2048, "exportobd", false},
                                 {"ExportPatientRootEdit", 2049, "exportpatient", false},
                                 {"SelectionExportRootEdit", 2051, "selectionexport", false},
                                 {"EnableCtRootFolderCk", 2058, "ctfolderenabled", true},
                                 {"ImportCtRecordingRootEdit", 2052, "importct", false},
                                 {"ExportCtRecordingRootEdit", 2053, "exportct", false},
                                 {"DirectImageImportRootEdit", 2054, "directimgimport", false},
                                 {"EnableImplantFolderRootCk", 2050, "implantfolderenabled", true}};

// Text 0 leaves the title empty, for a group whose title is set later or which stays hidden. The
// layout is left to the caller.
QGroupBox* PageGroup(QWidget* Parent, const char* Name, int32_t Text)
{
    auto* group = new QGroupBox(Text != 0 ? PageText(Text) : QString(), Parent);
    group->setObjectName(Name);
    return group;
}

QPushButton* PageButton(QWidget* Parent, const char* Name, int32_t Text, const char* Icon = nullptr)
{
    auto* button = new QPushButton(PageText(Text), Parent);
    button->setObjectName(Name);
    // A push button in a QDialog is auto-default unless told otherwise, and Enter could then press
    // a test or reset button while the user is typing in a field.
    button->setAutoDefault(false);
    if (Icon != nullptr) button->setIcon(QIcon::fromTheme(Icon));
    return button;
}

// Ticks is the distance between tick marks, and 0 means none. A new slider stands at 0, and the
// ranges used on these pages include 0, so setting the range does not move the value.
QSlider* PageBar(QWidget* Parent, const char* Name, int32_t Minimum, int32_t Maximum, int32_t Ticks)
{
    auto* bar = new QSlider(Qt::Horizontal, Parent);
    bar->setObjectName(Name);
    bar->setRange(Minimum, Maximum);
    if (Ticks > 0) {
        bar->setTickPosition(QSlider::TicksBelow);
        bar->setTickInterval(Ticks);
    }
    return bar;
}

QLabel* PageLabel(QWidget* Parent, const char* Name, const QString& Text)
{
    auto* label = new QLabel(Text, Parent);
    label->setObjectName(Name);
    return label;
}

// The row number equals the position in Texts, and no item data is attached, so the order of the
// array is what gives a row its meaning. The first item added becomes the current one.
QComboBox* PageCombo(QWidget* Parent, const char* Name, std::span<const int32_t> Texts)
{
    auto* box = new QComboBox(Parent);
    box->setObjectName(Name);
    for (int32_t text : Texts) box->addItem(text != 0 ? PageText(text) : QStringLiteral("Casus"));
    return box;
}

}  // namespace

// Builds the controls without putting settings values into them. Plain boxes and edits are
// registered with their field in checks_ and edits_; those that need their own handling, such as
// the language, monitor and period controls, are kept in members. The page is a child of the
// dialog, and the dialog deletes it with all its controls.
QWidget* TConfigAppForm::BuildGeneralPage()
{
    auto* page = new QWidget(this);
    // Takes the base class QLayout so that vertical and horizontal layouts both work. The parent
    // is passed separately because a layout such as the one for the reopen box is filled before it
    // belongs to the page and could not supply a parent yet.
    auto addChecks = [this](QWidget* Parent, QLayout* Layout, std::span<const TPageCheck> Checks) {
        for (const TPageCheck& entry : Checks) {
            auto* box = new QCheckBox(PageText(entry.Text), Parent);
            box->setObjectName(entry.Name);
            Layout->addWidget(box);
            checks_.emplace_back(box, entry.Field);
        }
    };
    // Returns nothing; a caller that needs the edit again finds it by its object name, as the
    // workplace preview does.
    auto addEdit = [this](QWidget* Parent, QFormLayout* Layout, const char* Name, int32_t Text,
                          std::string TSettings::*Field) {
        auto* edit = new QLineEdit(Parent);
        edit->setObjectName(Name);
        Layout->addRow(PageLabelText(Text), edit);
        edits_.emplace_back(edit, Field);
    };

    auto* layout = new QGridLayout(page);
    auto* basics = new QFormLayout;
    languageCb_ = new QComboBox(page);
    languageCb_->setObjectName("CurLanguageCb");
    // The items carry the names without the language codes, so row n stands for entry n of
    // ProgramLanguages(); leaving an entry out or sorting here would break that match.
    for (const TProgramLanguage& language : ProgramLanguages()) languageCb_->addItem(QString::fromUtf8(language.Name));
    basics->addRow(PageText(990), languageCb_);
    // The order gives the row numbers, not the size of the text numbers: 1127 is row 1 and 1125 is
    // row 2. Sorting the list would change what a stored row number means.
    const int32_t numbering[] = {1124, 1127, 1125, 1126};
    toothNumberingCb_ = PageCombo(page, "DefToothNumberingCb", numbering);
    basics->addRow(PageLabelText(1128), toothNumberingCb_);
    const int32_t dentitions[] = {2086, 2087};
    dentitionCb_ = PageCombo(page, "DefDentitionCb", dentitions);
    basics->addRow(PageLabelText(2085), dentitionCb_);
    layout->addLayout(basics, 0, 0);
    auto* reopen = new QVBoxLayout;
    // A table of one row, so that a single box still passes through addChecks and lands in
    // checks_.
    const TPageCheck reopenCheck[] = {{"ReopenPhotosCk", 363, &TSettings::OpenPhotos}};
    addChecks(page, reopen, reopenCheck);
    layout->addLayout(reopen, 1, 0);

    QGroupBox* startup = PageGroup(page, "StartupGrp", 2084);
    auto* startupLayout = new QVBoxLayout(startup);
    // No monitors are added while the page is built, so the box is empty until it is filled
    // elsewhere.
    monitorCb_ = new QComboBox(startup);
    monitorCb_->setObjectName("MonitorCombo");
    startupLayout->addWidget(monitorCb_);
    addChecks(startup, startupLayout, StartupChecks);
    layout->addWidget(startup, 2, 0);

    QGroupBox* caption = PageGroup(page, "MainCaptionGrp", 880);
    auto* captionLayout = new QVBoxLayout(caption);
    addChecks(caption, captionLayout, CaptionChecks);
    auto* labelForm = new QFormLayout;
    addEdit(caption, labelForm, "CaptionLabelEdit", 1244, &TSettings::CaptionLabel);
    captionLayout->addLayout(labelForm);
    // Spans rows 0 to 2 of the right column, beside the basic choices, the reopen box and the
    // startup group.
    layout->addWidget(caption, 0, 1, 3, 1);

    QGroupBox* patientList = PageGroup(page, "PatientListGrp", 1087);
    addChecks(patientList, new QVBoxLayout(patientList), PatientListChecks);
    layout->addWidget(patientList, 3, 0);

    QGroupBox* workplace = PageGroup(page, "WorkplaceGrp", 1584);
    auto* workplaceForm = new QFormLayout(workplace);
    addEdit(workplace, workplaceForm, "WorkplaceEdit", 1585, &TSettings::NameOfOrbenta);
    // The name is kept as typed (its variables stay for every computer that reads it); below it,
    // the name it gives here.
    auto* workplaceName = new QLabel(workplace);
    workplaceName->setObjectName("WorkplaceNameLabel");
    // By default a QLabel guesses from the content whether it is rich text; plain text shows typed
    // characters such as angle brackets as they are.
    workplaceName->setTextFormat(Qt::PlainText);
    workplaceForm->addRow(QString(), workplaceName);
    // The edit is looked up under the name addEdit has just given it, so both strings must stay
    // equal; with no match there is nothing to connect and the preview stays blank. textChanged
    // also fires when code sets the text, so loading a stored name fills the preview too, not just
    // typing.
    connect(workplace->findChild<QLineEdit*>("WorkplaceEdit"), &QLineEdit::textChanged, workplaceName,
            [workplaceName](const QString& Typed) {
                // Variables are expanded first and the result is then cleaned, so characters that
                // come out of a variable's value are treated as well. Only the label gets this
                // result; the edit keeps what was typed.
                workplaceName->setText("= " + QString::fromStdString(MakeFileNameSafe(ExpandEnvVars(Typed.toStdString()))));
            });
    addEdit(workplace, workplaceForm, "RoomnumberEdit", 1806, &TSettings::NumberOfRoom);
    layout->addWidget(workplace, 3, 1);

    QGroupBox* exportImage = PageGroup(page, "ExportImageGrp", 923);
    auto* exportLayout = new QHBoxLayout(exportImage);
    const TPageCheck stampCheck[] = {{"StampImagesCk", 1774, &TSettings::StampImagesEnabled}};
    addChecks(exportImage, exportLayout, stampCheck);
    // Built by hand because the dots are appended to the language text, while PageButton takes a
    // bare text number.
    auto* configure = new QPushButton(QString::fromStdString(GetLangStr(296) + "..."), exportImage);
    configure->setObjectName("CfgStampImagesBtn");
    configure->setAutoDefault(false);
    connect(configure, &QPushButton::clicked, this, [this] { CfgStampImagesBtnClick(); });
    exportLayout->addWidget(configure);
    layout->addWidget(exportImage, 4, 0, 1, 2);

    // Roles are switched on in the role settings; the box only carries the value through.
    QGroupBox* roles = PageGroup(page, "RoleSecurityGrp", 0);
    userRolesCk_ = new QCheckBox(roles);
    userRolesCk_->setObjectName("UserRolesEnabledCk");
    (new QVBoxLayout(roles))->addWidget(userRolesCk_);
    // A hidden group takes no room in the grid, and because it is hidden explicitly, showing the
    // page does not bring it back. The box still exists, so userRolesCk_ can be read and set.
    roles->hide();
    layout->addWidget(roles, 5, 0);

    // The image search options are kept and stored, but not offered on this page.
    QGroupBox* search = PageGroup(page, "PatSearchGrp", 1472);
    auto* searchForm = new QFormLayout(search);
    // Registered in checks_ like a visible box, so whatever walks that list handles this hidden
    // one too.
    const TPageCheck limitCheck[] = {{"LimitOneYearCk", 1465, &TSettings::LimitPatSearch}};
    // A layout of its own lets addChecks fill it and lets the form give it a whole row across both
    // columns.
    auto* limitRow = new QVBoxLayout;
    addChecks(search, limitRow, limitCheck);
    searchForm->addRow(limitRow);
    defPeriodEdit_ = new QSpinBox(search);
    defPeriodEdit_->setObjectName("DefPeriodEdit");
    // The spin box clamps what it is given: a stored 400 would come back as 365. The suffix added
    // next is display only and not part of value().
    defPeriodEdit_->setRange(0, 365);
    defPeriodEdit_->setSuffix(" " + PageText(1376));
    searchForm->addRow(PageLabelText(1375), defPeriodEdit_);
    searchOptionCb_ = PageCombo(search, "InitalSearchOptionCb", SearchOptionTexts);
    searchForm->addRow(PageLabelText(1473), searchOptionCb_);
    search->hide();
    layout->addWidget(search, 5, 1);
    // The empty row 6 takes the spare height, which keeps the groups together at the top.
    layout->setRowStretch(6, 1);
    return page;
}

// The caption groups and the miscellaneous group go through checks_; the startup view and the
// split are choices by number and are kept in members. Nothing is selected among the startup views
// here, so checkedId() gives -1 until a value is loaded.
QWidget* TConfigAppForm::BuildViewPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    // Builds the group together with its boxes and leaves the placing to the caller, since the
    // groups differ in position and span.
    auto checkGroup = [this, page](const char* Name, int32_t Text, std::span<const TPageCheck> Checks) {
        QGroupBox* group = PageGroup(page, Name, Text);
        auto* groupLayout = new QVBoxLayout(group);
        for (const TPageCheck& entry : Checks) {
            auto* box = new QCheckBox(PageText(entry.Text), group);
            box->setObjectName(entry.Name);
            groupLayout->addWidget(box);
            checks_.emplace_back(box, entry.Field);
        }
        return group;
    };
    layout->addWidget(checkGroup("ThumbCaptionGrp", 382, ThumbCaptionChecks), 0, 0);
    layout->addWidget(checkGroup("LargeImgCaptionGrp", 383, LargeCaptionChecks), 0, 1);
    layout->addWidget(checkGroup("ToothStatusCaptionGrp", 384, StatusCaptionChecks), 0, 2);

    QGroupBox* views = PageGroup(page, "StartupViewGrp", 705);
    auto* viewsLayout = new QVBoxLayout(views);
    startupView_ = new QButtonGroup(this);
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(StartupViewTexts)); ++i) {
        auto* item = new QRadioButton(PageText(StartupViewTexts[i]), views);
        item->setObjectName(QString("StartupView%1Rb").arg(i));
        // The explicit id ties the button to its place in StartupViewTexts. Without it
        // QButtonGroup would hand out negative ids of its own.
        startupView_->addButton(item, i);
        viewsLayout->addWidget(item);
    }
    // Takes rows 1 and 2 of the first column, beside the split choice and the miscellaneous group.
    layout->addWidget(views, 1, 0, 2, 1);

    auto* split = new QFormLayout;
    splitCb_ = PageCombo(page, "StartupSplitCb", SplitModeTexts);
    split->addRow(PageText(971), splitCb_);
    layout->addLayout(split, 1, 1, 1, 2);
    layout->addWidget(checkGroup("MiscGrp", 1280, MiscChecks), 2, 1, 1, 2);
    layout->setRowStretch(3, 1);
    return page;
}

// The bars and test buttons work as pairs: a bar's handler takes up the new value, and the test
// button then asks the host to show it on the active image. valueChanged also fires when code
// moves a bar, so loading values reaches the same handlers as dragging.
QWidget* TConfigAppForm::BuildImagesPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    // Puts the scale texts under a bar. Stretch goes between the texts but not before the first or
    // after the last, so three texts sit left, middle and right, and two sit at the ends.
    auto ends = [](QWidget* Parent, QGridLayout* Grid, int32_t Row, std::span<const int32_t> Texts) {
        auto* row = new QHBoxLayout;
        for (size_t i = 0; i < Texts.size(); ++i) {
            if (i > 0) row->addStretch();
            row->addWidget(new QLabel(PageText(Texts[i]), Parent));
        }
        Grid->addLayout(row, Row, 0);
    };
    const int32_t threeEnds[] = {1010, 1011, 1012};
    const int32_t twoEnds[] = {1059, 1060};

    QGroupBox* contrast = PageGroup(page, "HistoStretchGrp", 0);
    // Set separately because PageGroup cannot add the colon; it was given 0 for an empty title.
    contrast->setTitle(PageLabelText(1212));
    auto* contrastGrid = new QGridLayout(contrast);
    brightnessLabel_ = PageLabel(contrast, "HistoStretchBrightnessLabel", {});
    contrastGrid->addWidget(brightnessLabel_, 0, 0);
    // A slider holds whole steps only, while BrightnessOffset and Gamma are doubles, so these
    // ranges are bar steps. From -50 to 50 with a mark at every 10 gives 11 marks, with the
    // neutral 0 under the middle one.
    brightnessTb_ = PageBar(contrast, "HistoStretchCorrTb", -50, 50, 10);
    contrastGrid->addWidget(brightnessTb_, 1, 0);
    ends(contrast, contrastGrid, 2, threeEnds);
    gammaLabel_ = PageLabel(contrast, "HistoStretchGammaLabel", {});
    contrastGrid->addWidget(gammaLabel_, 3, 0);
    gammaTb_ = PageBar(contrast, "HistoStretchGammaTb", -40, 40, 5);
    contrastGrid->addWidget(gammaTb_, 4, 0);
    QPushButton* contrastTest = PageButton(contrast, "HistCorrTestBtn", 1061);
    contrastGrid->addWidget(contrastTest, 1, 1);
    layout->addWidget(contrast);
    connect(brightnessTb_, &QSlider::valueChanged, this, [this] { BrightnessBarChanged(); });
    connect(gammaTb_, &QSlider::valueChanged, this, [this] { GammaBarChanged(); });
    // No value is passed: the host works on the image settings record, which the bars have already
    // changed.
    connect(contrastTest, &QPushButton::clicked, this, [this] { host_.StretchActiveImage(); });

    // Fills the group and bar members through the references and returns the test button, which no
    // member keeps. The groups start without a title; the kept pointers allow one to be set later.
    auto filterGroup = [&](const char* Name, const char* BarName, const char* TestName, QGroupBox*& Group,
                           QSlider*& Bar) {
        Group = PageGroup(page, Name, 0);
        auto* grid = new QGridLayout(Group);
        // Eleven positions, 0 to 10, with a mark at each.
        Bar = PageBar(Group, BarName, 0, 10, 1);
        grid->addWidget(Bar, 0, 0);
        ends(Group, grid, 1, twoEnds);
        QPushButton* test = PageButton(Group, TestName, 1061);
        grid->addWidget(test, 0, 1);
        layout->addWidget(Group);
        return test;
    };
    QPushButton* sharpnessTest =
        filterGroup("SharpnessFactorGrp", "SharpnessStrengthTb", "SharpnessTestBtn", sharpnessGrp_, sharpnessTb_);
    QPushButton* smoothingTest =
        filterGroup("SmoothingFactorGrp", "SmoothingStrengthTb", "SmoothingTestBtn", smoothingGrp_, smoothingTb_);
    // Connected after both groups are complete, so both bars and both group pointers are set
    // before a handler can run.
    connect(sharpnessTb_, &QSlider::valueChanged, this, [this] { SharpnessBarChanged(); });
    connect(smoothingTb_, &QSlider::valueChanged, this, [this] { SmoothingBarChanged(); });
    connect(sharpnessTest, &QPushButton::clicked, this, [this] { SharpnessTestBtnClick(); });
    // Smooth on, sharpen off, contrast values kept. Switching sharpen off also takes the super
    // filter away, so the test shows the smoothing by itself.
    connect(smoothingTest, &QPushButton::clicked, this, [this] { host_.SetActiveImageFilters(false, true, false); });

    auto* bottom = new QHBoxLayout;
    QGroupBox* version = PageGroup(page, "AutoHistVersionGrp", 1624);
    auto* versionLayout = new QHBoxLayout(version);
    autoHistVersion_ = new QButtonGroup(this);
    for (int32_t i = 0; i < 2; ++i) {
        auto* item = new QRadioButton(i == 0 ? QStringLiteral("1.0") : QStringLiteral("2.0"), version);
        // The object name counts from 1 but the button id from 0: AutoHistVersion1Rb shows "1.0"
        // and has id 0.
        item->setObjectName(QString("AutoHistVersion%1Rb").arg(i + 1));
        autoHistVersion_->addButton(item, i);
        versionLayout->addWidget(item);
    }
    bottom->addWidget(version);
    bottom->addStretch();
    QPushButton* reset = PageButton(page, "ImgResetBtn", 214);
    // Switches both filters off and resets the contrast of the active image. The bars on this page
    // are not moved by it.
    connect(reset, &QPushButton::clicked, this, [this] { host_.SetActiveImageFilters(false, false, true); });
    bottom->addWidget(reset);
    layout->addLayout(bottom);
    layout->addStretch();
    return page;
}

// Four preset buttons choose which preset the three bars edit. The bars share one handler,
// SFilterBarChanged, and the test button and the live box share SFilterTestBtnClick, so a tried
// value takes the same path from both.
QWidget* TConfigAppForm::BuildSuperFilterPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    auto* presets = new QHBoxLayout;
    presetButtons_ = new QButtonGroup(this);
    presetButtons_->setExclusive(true);
    for (int32_t i = 0; i < 4; ++i) {
        // Letter, object name and id count differently: button A is SFilter1Btn with id 0, button
        // D is SFilter4Btn with id 3. The id is the preset number, 0 to 3, that the host also
        // expects.
        auto* button = new QPushButton(QString(QChar('A' + i)), page);
        button->setObjectName(QString("SFilter%1Btn").arg(i + 1));
        button->setCheckable(true);
        button->setAutoDefault(false);
        presetButtons_->addButton(button, i);
        presets->addWidget(button);
    }
    presets->addStretch();
    layout->addLayout(presets, 0, 0, 1, 3);
    // idClicked comes from clicks and not from setChecked, so code can mark a button as down
    // without running the handler. A click on the button that is already down still reports its
    // id.
    connect(presetButtons_, &QButtonGroup::idClicked, this, [this](int Id) { SFilterBtnClick(Id); });

    // The bar is connected before it is returned, and the member for it is assigned only after
    // that. Setting a value inside this helper would therefore run SFilterBarChanged while bar
    // members are still null; the range starting at 0 leaves the value alone.
    auto barRow = [&](int32_t Row, const char* Name, const char* LabelName, int32_t Text, int32_t Maximum,
                      QLabel*& Value) {
        layout->addWidget(new QLabel(PageLabelText(Text), page), Row, 0);
        QSlider* bar = PageBar(page, Name, 0, Maximum, 0);
        layout->addWidget(bar, Row, 1);
        Value = PageLabel(page, LabelName, {});
        // Keeps the column from narrowing and widening with short value texts, which would change
        // the length of the bars during dragging.
        Value->setMinimumWidth(90);
        layout->addWidget(Value, Row, 2);
        connect(bar, &QSlider::valueChanged, this, [this] { SFilterBarChanged(); });
        return bar;
    };
    radiusTb_ = barRow(1, "SFilterStDevTb", "SFilterStDevValueLabel", 1142, RadiusBarMaximum, radiusLabel_);
    amountTb_ = barRow(2, "SFilterAmTb", "SFilterAmValueLabel", 1702, AmountBarMaximum, amountLabel_);
    thresholdTb_ = barRow(3, "SFilterThrTb", "SFilterThrValueLabel", 1537, ThresholdBarMaximum, thresholdLabel_);

    auto* buttons = new QHBoxLayout;
    QPushButton* test = PageButton(page, "SFilterTestBtn", 1061);
    // Two similar names with different effects: SFilterResetBtn takes the super filter off the
    // active image, while ResetSFilterBtn runs ResetSFilterBtnClick.
    QPushButton* reset = PageButton(page, "SFilterResetBtn", 214);
    QPushButton* defaults = PageButton(page, "ResetSFilterBtn", 1191);
    // Kept in a member and not added to checks_, so it is not tied to a settings field on this
    // page.
    liveUpdatingCk_ = new QCheckBox(PageText(1703), page);
    liveUpdatingCk_->setObjectName("SfLiveUpdatingCk");
    // The casts give the list one element type; a braced list of mixed button and check box
    // pointers would not compile here.
    for (QWidget* widget : {static_cast<QWidget*>(test), static_cast<QWidget*>(reset),
                            static_cast<QWidget*>(defaults), static_cast<QWidget*>(liveUpdatingCk_)})
        buttons->addWidget(widget);
    buttons->addStretch();
    layout->addLayout(buttons, 4, 0, 1, 3);
    layout->setRowStretch(5, 1);
    connect(test, &QPushButton::clicked, this, [this] { SFilterTestBtnClick(); });
    // -1 is the host's value for off; the presets and the bars stay as they are.
    connect(reset, &QPushButton::clicked, this, [this] { host_.SetActiveImageSuperFilter(-1); });
    connect(defaults, &QPushButton::clicked, this, [this] { ResetSFilterBtnClick(); });
    // Ticking the box applies the present bar values at once instead of waiting for the next move.
    // Unticking does nothing to the image. clicked, unlike toggled, does not fire when code sets
    // the box.
    connect(liveUpdatingCk_, &QCheckBox::clicked, this, [this](bool Checked) {
        if (Checked) SFilterTestBtnClick();
    });
    return page;
}

QWidget* TConfigAppForm::BuildColorsPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    // The click handler receives just the panel, so the entry in colors_ is what leads from a
    // panel back to its settings field.
    auto colorGroup = [this, page](const char* Name, int32_t Text, std::span<const TPageColor> Colors) {
        QGroupBox* group = PageGroup(page, Name, Text);
        auto* form = new QFormLayout(group);
        for (const TPageColor& entry : Colors) {
            auto* panel = new QPushButton(group);
            panel->setObjectName(entry.Name);
            panel->setAutoDefault(false);
            // The button has no text to give it a width; the fixed size makes the panels equal
            // colour fields.
            panel->setFixedSize(64, 24);
            connect(panel, &QPushButton::clicked, this, [this, panel] { ColorPanelClick(panel); });
            form->addRow(PageText(entry.Text), panel);
            colors_.emplace_back(panel, entry.Field);
        }
        return group;
    };
    layout->addWidget(colorGroup("AnnotationColorsGrp", 221, AnnotationColors));
    layout->addWidget(colorGroup("ImageColorsGrp", 450, ImageColors));
    layout->addStretch();
    return page;
}

QWidget* TConfigAppForm::BuildSoundsPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    auto* enabled = new QCheckBox(QString::fromStdString(GetLangStr(172) + " " + GetLangStr(173)), page);
    enabled->setObjectName("soundenabledck");
    // The switch is built outside a table because its label joins two texts, so it has to be
    // registered in checks_ by hand.
    checks_.emplace_back(enabled, &TSettings::OnOff);
    layout->addWidget(enabled, 0, 0, 1, 4);
    // Row 0 holds the switch. The six sounds fill rows 1 to 6, which leaves row at 7 for the
    // stretch after the loop.
    int32_t row = 1;
    for (const TPageSound& sound : Sounds) {
        // A std::string, so that the suffixes can be appended with +; two character pointers could
        // not be added.
        const std::string name = sound.Name;
        layout->addWidget(new QLabel(QString::fromStdString(GetLangStr(sound.Text) + (sound.Colon ? ":" : "")), page),
                          row, 0);
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QString::fromStdString(name + "Edit"));
        layout->addWidget(edit, row, 1);
        edits_.emplace_back(edit, sound.Field);
        auto* select = new QPushButton(QIcon::fromTheme("document-open"), QStringLiteral("..."), page);
        select->setObjectName(QString::fromStdString(name + "SelectBtn"));
        select->setToolTip(PageText(739));
        select->setAutoDefault(false);
        layout->addWidget(select, row, 2);
        // The temporary string behind c_str() lives until the end of this statement, and
        // PageButton has copied the name into the object by then.
        QPushButton* test = PageButton(page, (name + "TestBtn").c_str(), 1061, "media-playback-start");
        layout->addWidget(test, row, 3);
        connect(select, &QPushButton::clicked, this, [this, edit] { SelectSoundClick(edit); });
        // Reads the edit at the moment of the click, so a path that was typed but not stored yet
        // can be heard. An empty edit does nothing.
        connect(test, &QPushButton::clicked, this, [edit] {
            if (!edit->text().isEmpty()) PlaySoundFile(edit->text().toStdString(), true);
        });
        ++row;
    }
    layout->setRowStretch(row, 1);
    return page;
}

// Walks RootFolders once and sorts the controls into two lists by kind, rootChecks_ for switches
// and rootEdits_ for folders, both paired with the key. These values belong to the "rootfolders"
// group and not to fields of the program settings, which is why checks_ and edits_ are not used.
QWidget* TConfigAppForm::BuildFoldersPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    int32_t row = 0;
    for (const TPageRoot& root : RootFolders) {
        if (root.Switch) {
            auto* box = new QCheckBox(PageText(root.Text), page);
            box->setObjectName(root.Name);
            // Starts in column 1 so that the box lines up with the folder edits, and covers the
            // browse column. The row is advanced here because continue skips the folder part.
            layout->addWidget(box, row++, 1, 1, 2);
            rootChecks_.emplace_back(box, root.Key);
            continue;
        }
        layout->addWidget(new QLabel(PageLabelText(root.Text), page), row, 0);
        auto* edit = new QLineEdit(page);
        edit->setObjectName(root.Name);
        layout->addWidget(edit, row, 1);
        QString buttonName = QString::fromLatin1(root.Name);
        // ImageImportRootEdit gives ImageImportRootBtn. A name without "Edit" would leave the
        // button with the same name as its edit.
        buttonName.replace("Edit", "Btn");
        auto* browse = new QPushButton(QIcon::fromTheme("folder-open"), QStringLiteral("..."), page);
        browse->setObjectName(buttonName);
        browse->setToolTip(QStringLiteral("Select folder"));
        browse->setAutoDefault(false);
        // The edit is captured by value: the variable ends with this pass of the loop, while the
        // handler runs much later.
        connect(browse, &QPushButton::clicked, this, [this, edit] { RootBtnClick(edit); });
        // The row advances with the last of the three controls, so label, edit and button share
        // one row.
        layout->addWidget(browse, row++, 2);
        rootEdits_.emplace_back(edit, root.Key);
    }
    // After the thirteen entries row is 13, an empty row that takes the spare height.
    layout->setRowStretch(row, 1);
    return page;
}

}  // namespace orbenta
