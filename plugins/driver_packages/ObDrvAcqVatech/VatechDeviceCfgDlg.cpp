/*
 * Lets the user edit the Vatech driver's settings. The dialog loads a values record into a
 * settings struct and gives it to the frame, which keeps a copy in settings_ and shows most of it
 * in its fields. The section, root key and key names have no field there; a second dialog changes
 * them directly in settings_. On OK the frame checks the pixel sizes and merges its fields with
 * settings_, and only then is the record written, so cancelling leaves it unchanged.
 */
#include "plugins/driver_packages/ObDrvAcqVatech/VatechDeviceCfgDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>


#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/Format.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqVatech {

using namespace ObDrvAcqBase;

namespace {

QString Lang(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }
// Q and S convert from and to UTF-8, so paths and names with letters beyond ASCII survive being
// shown and read back.
QString Q(const std::string& Text) { return QString::fromStdString(Text); }
std::string S(const QLineEdit* Edit) { return Edit->text().toStdString(); }

// The parent owns the edit and deletes it. The object name lets findChild reach the field.
QLineEdit* Edit(QWidget* Parent, const char* Name)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    return edit;
}

// A button that fills Target from a file dialog starting at its text.
QToolButton* FileButton(QWidget* Parent, const char* Name, QLineEdit* Target, const char* Title, const char* Filter)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(Name);
    button->setIcon(QIcon::fromTheme("document-open"));
    // Captured by value, because the click comes long after this function has returned. Title and
    // Filter are kept as bare pointers, so callers have to pass string literals. Parent as the
    // context ends the connection when it is destroyed.
    QObject::connect(button, &QToolButton::clicked, Parent, [=] {
        const QString file = QFileDialog::getOpenFileName(Parent, Title, Target->text(), Filter);
        // A cancelled dialog returns an empty name, and the field then keeps its text.
        if (!file.isEmpty()) Target->setText(file);
    });
    return button;
}

}  // namespace

// ---- one modality ----

TVatechAcqModSettingsFrame::TVatechAcqModSettingsFrame(QWidget* Parent) : QWidget(Parent)
{
    auto* form = new QFormLayout(this);
    PixSzEdit = Edit(this, "PixSzEdit");
    CmdParametersEdit = Edit(this, "CmdParametersEdit");
    form->addRow(Q(Format(GetLangStr(1891), "")), PixSzEdit);
    form->addRow(Lang(816), CmdParametersEdit);
}

void TVatechAcqModSettingsFrame::Load(const TVatechAcqModalitySettings& Settings)
{
    // A size of 0 means none and is shown as an empty field, which Save reads as 0 again. Save
    // parses the displayed text, so it works with the three decimals shown here.
    PixSzEdit->setText(Settings.DefPixSz == 0 ? QString() : Q(FormatFloatDot("0.###", Settings.DefPixSz)));
    CmdParametersEdit->setText(Q(Settings.CmdParameters));
}

bool TVatechAcqModSettingsFrame::Save(TVatechAcqModalitySettings& Settings) const
{
    const std::optional<double> size = ParsePixelSizeText(S(PixSzEdit));
    // Left before anything is assigned: on false, Settings is unchanged.
    if (!size) return false;
    Settings.DefPixSz = *size;
    Settings.CmdParameters = S(CmdParametersEdit);
    return true;
}

// ---- patient storage ----

TPatientStorageSettingsForm::TPatientStorageSettingsForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("PatientStorageSettingsForm");
    setWindowTitle("Vatech patient storage configuration");
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    auto* ini = new QWidget(Pages);
    auto* iniForm = new QFormLayout(ini);
    IniSectionEdit = Edit(ini, "IniSectionEdit");
    iniForm->addRow("Section:", IniSectionEdit);
    // Index i ties a label to its edit and to the i-th pointer from KeyFields, so this order and
    // the one there have to change together.
    static const char* const labels[7] = {"ChartNo:", "First name:", "Last name:", "Name:", "Gender:", "Birthday:", "Age:"};
    for (size_t i = 0; i < 7; ++i) {
        // The formatted name is a temporary that lives until the end of the statement, which is
        // enough because setObjectName makes its own copy.
        IniKeyEdits[i] = Edit(ini, Format("IniKeyEdit%d", int(i)).c_str());
        iniForm->addRow(labels[i], IniKeyEdits[i]);
    }
    auto* registry = new QWidget(Pages);
    auto* regForm = new QFormLayout(registry);
    RegRootEdit = Edit(registry, "RegRootEdit");
    regForm->addRow("Root key:", RegRootEdit);
    for (size_t i = 0; i < 7; ++i) {
        RegValueEdits[i] = Edit(registry, Format("RegValueEdit%d", int(i)).c_str());
        regForm->addRow(labels[i], RegValueEdits[i]);
    }
    Pages->addTab(ini, "Ini file");
    Pages->addTab(registry, "Registry");
    Pages->setCurrentIndex(0);
    layout->addWidget(Pages);
    layout->addWidget(OkCancelButtons(*this));
}

namespace {

// The pointers lead into Keys, so reading fills the edits and writing changes the caller's struct.
// They are valid only as long as Keys is.
std::array<std::string*, 7> KeyFields(TVatechSdkPatientKeys& Keys)
{
    return {&Keys.ChartNo, &Keys.FirstName, &Keys.LastName, &Keys.Name, &Keys.Gender, &Keys.Birthday, &Keys.Age};
}

}  // namespace

// Fills the fields from both structs, shows the dialog and writes all fields back only when it is
// accepted. On cancel both structs stay as they were, so a caller may ignore the result.
bool TPatientStorageSettingsForm::Execute(TVatechSdkPatientIniFileSettings& Ini, TVatechSdkPatientRegistrySettings& Registry)
{
    IniSectionEdit->setText(Q(Ini.Section));
    RegRootEdit->setText(Q(Registry.RootKey));
    const auto ini = KeyFields(Ini.Keys);
    const auto registry = KeyFields(Registry.Values);
    for (size_t i = 0; i < 7; ++i) {
        IniKeyEdits[i]->setText(Q(*ini[i]));
        RegValueEdits[i]->setText(Q(*registry[i]));
    }
    if (exec() != QDialog::Accepted) return false;
    Ini.Section = S(IniSectionEdit);
    Registry.RootKey = S(RegRootEdit);
    for (size_t i = 0; i < 7; ++i) {
        *ini[i] = S(IniKeyEdits[i]);
        *registry[i] = S(RegValueEdits[i]);
    }
    return true;
}

// ---- the frame ----

TVatechAcqSettingsFrame::TVatechAcqSettingsFrame(QWidget* Parent) : QWidget(Parent)
{
    setObjectName("VatechAcqSettingsFrame");
    auto* layout = new QVBoxLayout(this);
    // Created without a parent; addLayout below hands it to the outer layout.
    auto* form = new QFormLayout;
    ExeFnEdit = Edit(this, "ExeFnEdit");
    form->addRow(Lang(731), FieldWithButton(ExeFnEdit, FileButton(this, "ExeFnBtn", ExeFnEdit, "Select Vatech acquisition program",
                                                                     "Executable files (*)")));
    ImageFnEdit = Edit(this, "ImageFnEdit");
    form->addRow(Lang(949), FieldWithButton(ImageFnEdit, FileButton(this, "ImageFnBtn", ImageFnEdit, "Select Vatech output image",
                                                                       "Image files (*.bmp *.dcm *.jpg *.tif)")));
    CtPathEdit = Edit(this, "CtPathEdit");
    QToolButton* ctButton = FolderButton(this, "CtPathBtn");
    connect(ctButton, &QToolButton::clicked, this, [this] {
        const std::string folder = ChooseFolder(this, "Select Vatech CT output folder", S(CtPathEdit));
        if (!folder.empty()) CtPathEdit->setText(Q(folder));
    });
    form->addRow(Lang(1892) + ":", FieldWithButton(CtPathEdit, ctButton));
    layout->addLayout(form);

    auto* group = new QGroupBox(Lang(1944), this);
    auto* storage = new QFormLayout(group);
    PatStorageCb = new QComboBox(group);
    PatStorageCb->setObjectName("PatStorageCb");
    // The positions 0, 1 and 2 are used as numbers in Load, Save and UpdateEnabling. A new or
    // moved entry has to be followed in all three.
    PatStorageCb->addItems({"None", "Ini file", "Registry"});
    storage->addRow(Lang(1905) + ":", PatStorageCb);
    PatInfoFnEdit = Edit(group, "PatInfoFnEdit");
    PatInfoFnLabel = new QLabel(Lang(1893) + ":", group);
    storage->addRow(PatInfoFnLabel, FieldWithButton(PatInfoFnEdit, FileButton(group, "PatInfoFnBtn", PatInfoFnEdit,
                                                                               "Select patient info inifile", "Ini files (*.ini)")));
    RegKeyEdit = Edit(group, "RegKeyEdit");
    RegKeyLabel = new QLabel(Lang(1901) + ":", group);
    storage->addRow(RegKeyLabel, RegKeyEdit);
    ConfigureBtn = new QPushButton(Lang(296) + "...", group);
    ConfigureBtn->setObjectName("ConfigureBtn");
    storage->addRow(ConfigureBtn);
    layout->addWidget(group);

    ModalityPages = new QTabWidget(this);
    ModalityPages->setObjectName("ModalityPages");
    // In the order of TVatechModality, as m is both the page and the index into the settings.
    static const char* const pages[vmCount] = {"Intra", "Pan", "Ceph", "Tomo"};
    for (int m = 0; m < vmCount; ++m) {
        Modalities[m] = new TVatechAcqModSettingsFrame(ModalityPages);
        Modalities[m]->setObjectName(QString("ModalityFrame%1").arg(pages[m]));
        ModalityPages->addTab(Modalities[m], pages[m]);
    }
    ModalityPages->setCurrentIndex(0);
    layout->addWidget(ModalityPages);

    // Connected only now that the fields exist: filling the empty combo box already changes its
    // index, and UpdateEnabling uses four widgets that were not created at that point.
    connect(PatStorageCb, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabling(); });
    connect(ConfigureBtn, &QPushButton::clicked, this, [this] {
        TPatientStorageSettingsForm form(this);
        // Changes settings_ at once, but they leave the frame only through Save, so cancelling the
        // outer dialog still drops them.
        form.Execute(settings_.Ini, settings_.Registry);
    });
}

void TVatechAcqSettingsFrame::Load(const TVatechAcqSettings& Settings)
{
    // The whole struct is kept because Save starts from it. Values without a field here would
    // otherwise fall back to their defaults.
    settings_ = Settings;
    ExeFnEdit->setText(Q(Settings.ExeFn));
    ImageFnEdit->setText(Q(Settings.ImageFn));
    CtPathEdit->setText(Q(Settings.CtPath));
    for (int m = 0; m < vmCount; ++m) Modalities[m]->Load(Settings.Modalities[m]);
    PatStorageCb->setCurrentIndex(Settings.PatStorageMode == TPatInfoSaveMode::psmNone       ? 0
                                  : Settings.PatStorageMode == TPatInfoSaveMode::psmRegistry ? 2
                                                                                              : 1);
    PatInfoFnEdit->setText(Q(Settings.Ini.FileName));
    RegKeyEdit->setText(Q(Settings.Registry.KeyPath));
    // Called directly because the combo box sends no signal when its index stays the same, as when
    // psmNone is loaded while entry 0 is already selected.
    UpdateEnabling();
}

void TVatechAcqSettingsFrame::UpdateEnabling()
{
    // "None" disables both fields. Their texts stay, and Save stores them whatever the mode is.
    const int index = PatStorageCb->currentIndex();
    PatInfoFnEdit->setEnabled(index == 1);
    PatInfoFnLabel->setEnabled(index == 1);
    RegKeyEdit->setEnabled(index == 2);
    RegKeyLabel->setEnabled(index == 2);
}

bool TVatechAcqSettingsFrame::Save(TVatechAcqSettings& Settings)
{
    // The fields go into a copy, so an invalid size on a later page leaves settings_ and Settings
    // without half of the changes.
    TVatechAcqSettings edited = settings_;
    edited.ExeFn = S(ExeFnEdit);
    edited.ImageFn = S(ImageFnEdit);
    edited.CtPath = S(CtPathEdit);
    static const char* const pages[vmCount] = {"Intra", "Pan", "Ceph", "Tomo"};
    for (int m = 0; m < vmCount; ++m) {
        if (!Modalities[m]->Save(edited.Modalities[m])) {
            // Brings the page with the bad size to the front before the message, which quotes the
            // text as typed. The first bad page ends the check.
            ModalityPages->setCurrentIndex(m);
            ShowErrorMsg(Format("Invalid pixel size on the page %s: %s", pages[m], S(Modalities[m]->PixSzEdit)));
            return false;
        }
    }
    const int index = PatStorageCb->currentIndex();
    edited.PatStorageMode = index == 0 ? TPatInfoSaveMode::psmNone : index == 2 ? TPatInfoSaveMode::psmRegistry : TPatInfoSaveMode::psmIniFile;
    edited.Ini.FileName = S(PatInfoFnEdit);
    edited.Registry.KeyPath = S(RegKeyEdit);
    // Kept as well, so that a further Save starts from the values just taken.
    settings_ = edited;
    Settings = edited;
    return true;
}

// ---- the dialog ----

TVatechDeviceCfgDlg::TVatechDeviceCfgDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("VatechDeviceCfgDlg");
    setWindowTitle("Vatech Device");
    auto* layout = new QVBoxLayout(this);
    Frame = new TVatechAcqSettingsFrame(this);
    layout->addWidget(Frame);
    layout->addWidget(OkCancelButtons(*this));
}

bool TVatechDeviceCfgDlg::Execute(IPersistentValues* Values)
{
    RestoreFormPlacement(*this);
    TVatechAcqSettings settings;
    settings.Load(Values);
    Frame->Load(settings);
    bool stored = false;
    // OK closes only once every value could be taken.
    auto* buttons = findChild<QDialogButtonBox*>();
    // Removes everything on this dialog that the signal was connected to, so that OK cannot close
    // it past the check. It also removes the handler of an earlier Execute, whose references point
    // to variables that are gone.
    disconnect(buttons, &QDialogButtonBox::accepted, this, nullptr);
    // Capturing by reference works because exec runs inside this function, while settings is
    // alive. When Save returns false the dialog simply stays open.
    connect(buttons, &QDialogButtonBox::accepted, this, [&] {
        if (Frame->Save(settings)) accept();
    });
    if (exec() == QDialog::Accepted) {
        // By now the handler above has filled settings from the fields. Values is not written
        // before this point.
        settings.Save(Values);
        stored = true;
    }
    // Stored after cancelling too, so the dialog reopens where the user left it.
    StoreFormPlacement(*this);
    return stored;
}

}  // namespace orbenta::ObDrvAcqVatech
