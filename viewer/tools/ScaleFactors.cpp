/*
 * Keeps named scale factors in an ini file, with one dialog to edit the list and one to pick an
 * entry for an image type; a third dialog works out a factor from a known length. The first two
 * load the file through ReadScaleFactors as they are built, and their results are saved through
 * WriteIni. Factors are saved with a point but shown with the user's decimal separator, so text
 * has to pass through the matching conversion in each direction. The third dialog touches no file:
 * Execute hands its result back through its reference parameters.
 */
#include "viewer/tools/ScaleFactors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/NumberTexts.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Both sections share one file, so a save must replace only what belongs to it.
const char* const FactorsSection = "ScaleFactors";
const char* const LastScalesSection = "LastScales";
// What a value that is no number reads as.
constexpr double InvalidFactor = 1.7E308;

QString ScaleLangText(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

QPushButton* MakeButton(QWidget* Parent, const char* Name, int32_t Text, const char* Icon)
{
    auto* button = new QPushButton(QIcon::fromTheme(Icon), ScaleLangText(Text), Parent);
    button->setObjectName(Name);
    return button;
}

// The editor's table, which tells whether a cell is being edited.
class TFactorTable : public QTableWidget {
public:
    explicit TFactorTable(QWidget* Parent) : QTableWidget(0, 2, Parent) {}
    // state() is protected in the Qt view class, hence the subclass.
    bool Editing() const { return state() == EditingState; }
};

// The cast is unchecked: only tables made by MakeFactorTable may be passed, as those really are
// TFactorTable objects.
bool IsEditing(QTableWidget* Table)
{
    return static_cast<TFactorTable*>(Table)->Editing();
}

// Column 0 takes the name, column 1 the factor. The editor and the picker both build on this table
// and set their own edit triggers.
QTableWidget* MakeFactorTable(QWidget* Parent, const char* Name)
{
    auto* table = new TFactorTable(Parent);
    table->setObjectName(Name);
    table->setHorizontalHeaderLabels({ScaleLangText(861), ScaleLangText(939)});
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    return table;
}

// A number in the user's locale: its decimal separator only, no thousands separator.
bool TryLocaleFloat(const std::string& Text, double& Value)
{
    // With a comma as separator, "1,5" becomes "1.5" for the parser. A point in the input has to
    // be refused before the replacement, since afterwards the two cannot be told apart.
    const std::string decimal = LocaleNumberSeparators().Decimal;
    std::string dotted = Text;
    if (decimal != ".") {
        if (dotted.find('.') != std::string::npos) return false;
        for (size_t at = dotted.find(decimal); at != std::string::npos; at = dotted.find(decimal, at + 1))
            dotted.replace(at, decimal.size(), ".");
    }
    return TryStrToFloat(dotted, Value);
}

// A number written with "," or "." as decimal separator.
bool TryCommaOrDotFloat(std::string Text, double& Value)
{
    // "1,5" and "1.5" both give 1.5; a comma is not taken as a thousands mark, so "1,234" reads as
    // 1.234.
    std::replace(Text.begin(), Text.end(), ',', '.');
    return TryStrToFloat(Text, Value);
}

std::string FormatLength(double Value)
{
    // Rounds to five decimals for display, so the exact value has to be kept elsewhere, as known_
    // and factor_ do.
    return FormatFloat("0.#####", Value, LocaleNumberSeparators());
}

std::string CellText(const QTableWidget& Table, int Row, int Column)
{
    // A cell that was never given an item yields a null pointer here and reads as empty.
    const QTableWidgetItem* item = Table.item(Row, Column);
    return item ? item->text().trimmed().toStdString() : std::string();
}

// The folder is the program's work folder, made at start; made here too so that a first save
// never fails for want of it.
void WriteIni(TMemIniFile& Ini)
{
    // The ini object holds its changes in memory; UpdateFile is what puts them on disk. Both
    // callers run this inside a try block, so that a failed write ends in a message.
    MakeFolders(ExtractFilePath(Ini.FileName()));
    Ini.UpdateFile();
}

}  // namespace

std::string ScaleFactorsIniFileName()
{
    return SystemFolderPath(TSystemFolder::UserConfig) + "/Orbenta/ScaleFactors.ini";
}

// Gives the entries in the order ReadSection lists them. A value that cannot be parsed brings up a
// message, but its entry stays, with InvalidFactor, so the row does not vanish from the dialogs.
std::vector<TScaleFactorEntry> ReadScaleFactors(const TCustomIniFile& Ini)
{
    TStringList names;
    Ini.ReadSection(FactorsSection, names);
    std::vector<TScaleFactorEntry> entries;
    for (int i = 0; i < names.Count(); ++i) {
        const std::string value = Ini.ReadString(FactorsSection, names[i], "");
        double factor = 0;
        if (!TryCommaOrDotFloat(value, factor)) {
            ShowErrorMsg("Invalid number:\r\n" + value);
            factor = InvalidFactor;
        }
        entries.push_back({names[i], factor});
    }
    return entries;
}

// For an image type "X" the key is "LastXScale", so each type remembers its own choice.
std::string LastScaleKey(const std::string& ImageType)
{
    return "Last" + ImageType + "Scale";
}

// The counterpart of TryLocaleFloat: 0.5 becomes "0,5" where the comma is the separator, a form
// the editor can parse again on saving.
std::string LocaleFactorText(double Factor)
{
    std::string text = FloatToStr(Factor);
    const std::string decimal = LocaleNumberSeparators().Decimal;
    const size_t at = text.find('.');
    if (at != std::string::npos) text.replace(at, 1, decimal);
    return text;
}

// ---- TEditScaleFactorsForm ----

TEditScaleFactorsForm::TEditScaleFactorsForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("EditScaleFactorsForm");
    setWindowTitle(ScaleLangText(1414));
    scalefactorsvl = MakeFactorTable(this, "scalefactorsvl");
    // Double click is left out of the edit triggers because it acts as OK.
    scalefactorsvl->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                                    QAbstractItemView::SelectedClicked);
    OKBtn = MakeButton(this, "OKBtn", 118, "dialog-ok");
    OKBtn->setDefault(true);
    CancelBtn = MakeButton(this, "CancelBtn", 119, "dialog-cancel");
    HelpBtn = MakeButton(this, "HelpBtn", 29, "help-contents");
    // The program's help pages are not bound yet.
    HelpBtn->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scalefactorsvl);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(scalefactorsvl, &QTableWidget::cellDoubleClicked, this, [this] { OKBtnClick(); });
    FormCreate();
}

TEditScaleFactorsForm::~TEditScaleFactorsForm()
{
    FormDestroy();
}

void TEditScaleFactorsForm::FormCreate()
{
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
    const TMemIniFile ini(ScaleFactorsIniFileName());
    // The values are shown as the numbers they denote, in the user's locale; that is no change.
    for (const TScaleFactorEntry& entry : ReadScaleFactors(ini)) AddRow(entry.Name, LocaleFactorText(entry.Factor));
    if (scalefactorsvl->rowCount() > 0) scalefactorsvl->selectRow(0);
    // Connected only after the rows are in: setItem raises itemChanged as well, so loading would
    // otherwise run the change handler.
    connect(scalefactorsvl, &QTableWidget::itemChanged, this, [this] { scalefactorsvlStringsChange(); });
}

void TEditScaleFactorsForm::FormDestroy()
{
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
}

void TEditScaleFactorsForm::AddRow(const std::string& Name, const std::string& Value)
{
    const int row = scalefactorsvl->rowCount();
    scalefactorsvl->insertRow(row);
    scalefactorsvl->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(Name)));
    scalefactorsvl->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(Value)));
}

void TEditScaleFactorsForm::keyPressEvent(QKeyEvent* Event)
{
    // Keys the table leaves alone while no cell is being edited.
    if (!IsEditing(scalefactorsvl)) {
        if (Event->key() == Qt::Key_Insert) {
            AddRow("", "");
            scalefactorsvlStringsChange();
            scalefactorsvl->setCurrentCell(scalefactorsvl->rowCount() - 1, 0);
            return;
        }
        if (Event->key() == Qt::Key_Delete && Event->modifiers().testFlag(Qt::ControlModifier) &&
            scalefactorsvl->currentRow() >= 0) {
            scalefactorsvl->removeRow(scalefactorsvl->currentRow());
            // Taking out a row raises no itemChanged, so the handler is called directly.
            scalefactorsvlStringsChange();
            return;
        }
    }
    QDialog::keyPressEvent(Event);
}

void TEditScaleFactorsForm::OKBtnClick()
{
    // The commit has to come before modified_ is tested, as it may itself be the change. Without a
    // change the file is not written; a refused or failed save leaves the dialog open.
    if (IsEditing(scalefactorsvl))
        scalefactorsvl->setCurrentItem(nullptr);  // commits the cell being edited
    if (!modified_ || SaveRows()) accept();
}

// Checks all rows before the file is touched: the first bad one is selected and reported, and
// nothing is written. Empty rows are removed from the bottom up, because a removal shifts the rows
// below it; they stay removed even when a later check refuses the save.
bool TEditScaleFactorsForm::SaveRows()
{
    // Rows left wholly empty (added and not filled) are no entries.
    for (int row = scalefactorsvl->rowCount() - 1; row >= 0; --row)
        if (CellText(*scalefactorsvl, row, 0).empty() && CellText(*scalefactorsvl, row, 1).empty())
            scalefactorsvl->removeRow(row);
    std::vector<std::pair<std::string, double>> rows;
    std::set<std::string, TIniNameLess> names;
    for (int row = 0; row < scalefactorsvl->rowCount(); ++row) {
        // An equals sign in a name would move the split between name and value: "a=b" with factor
        // 2 would be stored as a=b=2 and read back as name a, value b=2.
        const std::string name = CellText(*scalefactorsvl, row, 0);
        double factor = 0;
        // An ini section keeps one value per name (letter case ignored) and none without a name,
        // so such rows would be lost: they are refused like a value that is no number.
        if (name.empty() || !names.insert(name).second || name.find_first_of("=[]") != std::string::npos ||
            !TryLocaleFloat(CellText(*scalefactorsvl, row, 1), factor)) {
            scalefactorsvl->selectRow(row);
            AppMessageDlg(GetLangStr(109), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
            return false;
        }
        rows.emplace_back(name, factor);
    }
    try {
        TMemIniFile ini(ScaleFactorsIniFileName());
        // Erasing first drops renamed and deleted entries. The last choices in the other section
        // were loaded with the file and are written back with it.
        ini.EraseSection(FactorsSection);
        // Written with a point whatever the locale, so the file stays readable when the user's
        // separator changes.
        for (const auto& [name, factor] : rows) ini.WriteString(FactorsSection, name, FloatToStrDot(factor));
        WriteIni(ini);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
    return true;
}

// True means the dialog was closed with OK, also when nothing was changed.
bool EditScaleFactors(QWidget* Owner)
{
    TEditScaleFactorsForm form(Owner);
    return form.exec() == QDialog::Accepted;
}

// ---- TSelectScaleFactorForm ----

TSelectScaleFactorForm::TSelectScaleFactorForm(QWidget* Owner, const std::string& ImageType)
    : QDialog(Owner), imageType_(ImageType)
{
    setObjectName("SelectScaleFactorForm");
    setWindowTitle(ScaleLangText(862) + " (" + QString::fromStdString(ImageType) + ")");
    ScaleFactorsGrid = MakeFactorTable(this, "ScaleFactorsGrid");
    ScaleFactorsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    OKBtn = MakeButton(this, "OKBtn", 118, "dialog-ok");
    OKBtn->setDefault(true);
    CancelBtn = MakeButton(this, "CancelBtn", 119, "dialog-cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ScaleFactorsGrid);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ScaleFactorsGrid, &QTableWidget::cellDoubleClicked, this, [this] { ScaleFactorsGridDblClick(); });
    FormCreate();
}

TSelectScaleFactorForm::~TSelectScaleFactorForm()
{
    FormDestroy();
}

void TSelectScaleFactorForm::FormCreate()
{
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
    const TMemIniFile ini(ScaleFactorsIniFileName());
    const QString last = QString::fromStdString(ini.ReadString(LastScalesSection, LastScaleKey(imageType_), ""));
    // The first row is the fallback when no choice is stored for this image type or the stored
    // name has gone from the list.
    int selected = 0;
    for (const TScaleFactorEntry& entry : ReadScaleFactors(ini)) {
        const int row = ScaleFactorsGrid->rowCount();
        ScaleFactorsGrid->insertRow(row);
        ScaleFactorsGrid->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(entry.Name)));
        ScaleFactorsGrid->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(LocaleFactorText(entry.Factor))));
        if (selected == 0 && QString::fromStdString(entry.Name).compare(last, Qt::CaseInsensitive) == 0) selected = row;
    }
    if (ScaleFactorsGrid->rowCount() > 0) ScaleFactorsGrid->selectRow(selected);
}

void TSelectScaleFactorForm::FormDestroy()
{
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
}

// False means the dialog was cancelled. On OK with no current row, or with a factor that cannot be
// read, the result is true and Factor stays as the caller set it.
bool SelectScaleFactor(QWidget* Owner, const std::string& ImageType, double& Factor)
{
    TSelectScaleFactorForm form(Owner, ImageType);
    if (form.exec() != QDialog::Accepted) return false;
    const QTableWidget& grid = *form.ScaleFactorsGrid;
    const int row = grid.currentRow();
    if (row < 0) return true;
    double factor = 0;
    if (TryCommaOrDotFloat(CellText(grid, row, 1), factor)) Factor = factor;
    try {
        TMemIniFile ini(ScaleFactorsIniFileName());
        // The name is stored, not the number, so a factor edited later is still found under the
        // same choice.
        ini.WriteString(LastScalesSection, LastScaleKey(ImageType), CellText(grid, row, 0));
        WriteIni(ini);
    } catch (const std::exception& e) {
        // Failing to remember the choice is reported but does not undo it: the picked factor still
        // stands.
        ShowErrorMsg(e.what());
    }
    return true;
}

// ---- TAdjustScaleFactorForm ----

TAdjustScaleFactorForm::TAdjustScaleFactorForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("AdjustScaleFactorForm");
    FormCreate();
}

void TAdjustScaleFactorForm::FormCreate()
{
    setWindowTitle(ScaleLangText(1994));
    const auto edit = [this](const char* Name) {
        auto* field = new QLineEdit(this);
        field->setObjectName(Name);
        return field;
    };
    MeasuredLengthEdit = edit("MeasuredLengthEdit");
    MeasuredLengthEdit->setReadOnly(true);
    ScaledLengthEdit = edit("ScaledLengthEdit");
    ScaleFactorEdit = edit("ScaleFactorEdit");
    OKBtn = MakeButton(this, "OKBtn", 118, "dialog-ok");
    OKBtn->setDefault(true);
    CancelBtn = MakeButton(this, "CancelBtn", 119, "dialog-cancel");
    auto* fields = new QGridLayout;
    const auto row = [&](int Row, int32_t Text, QLineEdit* Field, bool Unit) {
        auto* label = new QLabel(ScaleLangText(Text) + ":", this);
        label->setBuddy(Field);
        fields->addWidget(label, Row, 0);
        fields->addWidget(Field, Row, 1);
        if (Unit) fields->addWidget(new QLabel("mm", this), Row, 2);
    };
    row(0, 2015, MeasuredLengthEdit, true);
    row(1, 1995, ScaledLengthEdit, true);
    row(2, 2014, ScaleFactorEdit, false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged also fires for setText, so without the updating_ check each handler would set
    // off the other.
    connect(ScaledLengthEdit, &QLineEdit::textChanged, this, [this] { ScaledLengthEditChange(); });
    connect(ScaleFactorEdit, &QLineEdit::textChanged, this, [this] { ScaleFactorEditChange(); });
}

// Length times factor is held at the measured length times the starting factor. Measured 50 mm at
// factor 2 fixes the product at 100: typing 40 as the known length gives factor 2.5, typing factor
// 4 gives a length of 25. Cancel writes both results too: KnownLength becomes the measured length
// and Factor its starting value.
bool TAdjustScaleFactorForm::Execute(double& KnownLength, double& Factor, double MeasuredLength)
{
    // Thrown before any member or argument is changed. With a zero measurement, each known length
    // would give factor 0.
    if (MeasuredLength == 0) throw Exception("Not allowed when value is zero");
    startFactor_ = Factor;
    measured_ = MeasuredLength;
    factor_ = Factor;
    known_ = MeasuredLength * startFactor_ / factor_;
    updating_ = true;
    MeasuredLengthEdit->setText(QString::fromStdString(FormatLength(measured_)));
    ScaledLengthEdit->setText(QString::fromStdString(FormatLength(known_)));
    ScaleFactorEdit->setText(QString::fromStdString(FormatLength(factor_)));
    updating_ = false;
    // An earlier run may have ended with invalid text and OK disabled.
    OKBtn->setEnabled(true);
    if (exec() == QDialog::Accepted) {
        KnownLength = known_;
        Factor = factor_;
        return true;
    }
    KnownLength = measured_;
    Factor = startFactor_;
    return false;
}

void TAdjustScaleFactorForm::ScaledLengthEditChange()
{
    if (updating_) return;
    double known = 0;
    // Zero is refused because the length is a divisor below. Invalid text only disables OK:
    // known_, factor_ and the other field keep the last valid pair.
    const bool valid = TryCommaOrDotFloat(ScaledLengthEdit->text().trimmed().toStdString(), known) && known > 0;
    OKBtn->setEnabled(valid);
    if (!valid) return;
    known_ = known;
    factor_ = measured_ * startFactor_ / known_;
    updating_ = true;
    ScaleFactorEdit->setText(QString::fromStdString(FormatLength(factor_)));
    updating_ = false;
}

// Mirror of ScaledLengthEditChange: here the factor leads and the length follows.
void TAdjustScaleFactorForm::ScaleFactorEditChange()
{
    if (updating_) return;
    double factor = 0;
    const bool valid = TryCommaOrDotFloat(ScaleFactorEdit->text().trimmed().toStdString(), factor) && factor > 0;
    OKBtn->setEnabled(valid);
    if (!valid) return;
    factor_ = factor;
    // With 50 mm measured at factor 2, a typed 3 gives 33.333... mm; the field shows five
    // decimals, while known_ keeps the full value for Execute to return.
    known_ = measured_ * startFactor_ / factor_;
    updating_ = true;
    ScaledLengthEdit->setText(QString::fromStdString(FormatLength(known_)));
    updating_ = false;
}

}  // namespace orbenta
