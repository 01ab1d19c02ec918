/*
 * Runs the annotation tool window: a grid of tool buttons, a name row and a stack of pages for the
 * values of the current annotation. A tool button leads through MoveItemBtnClick to SelectTool,
 * which sets the drawing mode of the active image window and picks the page; ShowItem and
 * ShowValues carry an item into the fields. Edits go the other way: handlers fetch the item from
 * EditedItem, change it, and redraw or save through the window and host. current_ is the item
 * shown, bound_ the window last attached, and updating_ marks field changes made by the program.
 */
#include "viewer/tools/ToolBoxForm.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/NumberTexts.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/DibHelpers.h"
#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotImplant.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "model/annotations/AnnotShapes.h"
#include "model/annotations/ui/AnnotEditing.h"
#include "model/records/PhotoData.h"
#include "model/ui/DialogSupport.h"
#include "model/ui/ImgCalDlg.h"
#include "model/ui/ObFileDialog.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Dib.h"
#include "viewer/tools/O3LnHistGr.h"
#include "viewer/tools/ToolBoxHost.h"
#include "viewer/tools/ToolBoxValues.h"
#include "viewer/tools/ToolTexts.h"
#include "viewer/window/AskLcDlg.h"

namespace orbenta {

// Set at the end of the constructor and cleared on closing and in the destructor, each time only
// if it still points to that form. A newer tool box is thus not forgotten when an older one goes
// away.
TToolBoxForm* ToolBox = nullptr;

namespace {

// The settings of the annotation tools: a per-user entry named "annotation".
constexpr int32_t AnnotationSettingsGroup = GROUP_OBINI_DEFUSER;

using tool_texts::LangText;
using tool_texts::ShortHint;

QString LabelText(int32_t Id) { return LangText(Id) + ":"; }

// Null without a settings manager. Readers then fall back to built-in values and writers skip the
// write, so the callers test the result.
std::unique_ptr<TCustomIniFile> OpenSettings(const char* Name, int32_t Group)
{
    return ObSettingsMgr ? ObSettingsMgr->OpenDbIni(Name, Group) : nullptr;
}

QLineEdit* ValueEdit(QWidget* Parent, const char* Name, bool ReadOnly = true)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    edit->setReadOnly(ReadOnly);
    return edit;
}

QPushButton* Button(QWidget* Parent, const char* Name, const QString& Text, const char* Icon = nullptr)
{
    auto* button = new QPushButton(Icon ? QIcon::fromTheme(Icon) : QIcon(), Text, Parent);
    button->setObjectName(Name);
    return button;
}

QCheckBox* CheckBox(QWidget* Parent, const char* Name, const QString& Text)
{
    auto* box = new QCheckBox(Text, Parent);
    box->setObjectName(Name);
    return box;
}

// A number of an implant editor: empty is 0, "," or "." as separator; other text raises.
double EditNumber(const QLineEdit* Edit)
{
    const std::string text = Trim(S(Edit->text()));
    if (text.empty()) return 0;
    double value = 0;
    if (!ParseUserNumber(text, value)) throw EConvertError(Format("'%s' is not a valid floating point value", text));
    return value;
}

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is
// ignored, so a colour that carries the default mark of DefaultLineColorCkClick is converted like
// any other.
QColor ColorOf(uint32_t Value) { return QColor(Value & 0xFF, (Value >> 8) & 0xFF, (Value >> 16) & 0xFF); }
// Leaves the top byte zero. ShowShapeStyle depends on this, since a non-zero top byte there means
// the default colour.
uint32_t ValueOf(const QColor& Color)
{
    return uint32_t(Color.red()) | (uint32_t(Color.green()) << 8) | (uint32_t(Color.blue()) << 16);
}

void ShowPanelColor(QPushButton* Panel, uint32_t Value)
{
    Panel->setStyleSheet(QString("background-color: %1").arg(ColorOf(Value).name()));
}

}  // namespace

// A pair of arrows that holds no value of its own. It only reports the direction through OnClick,
// true for up; while OnClick is unset a click has no effect.
TUpDown::TUpDown(QWidget* Parent, const char* Name) : QWidget(Parent)
{
    setObjectName(Name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    UpBtn = new QToolButton(this);
    UpBtn->setObjectName("UpBtn");
    UpBtn->setArrowType(Qt::UpArrow);
    DownBtn = new QToolButton(this);
    DownBtn->setObjectName("DownBtn");
    DownBtn->setArrowType(Qt::DownArrow);
    layout->addWidget(UpBtn);
    layout->addWidget(DownBtn);
    connect(UpBtn, &QToolButton::clicked, this, [this] {
        if (OnClick) OnClick(true);
    });
    connect(DownBtn, &QToolButton::clicked, this, [this] {
        if (OnClick) OnClick(false);
    });
}

TToolBoxForm::TToolBoxForm(IToolBoxHost& Host, QWidget* Parent) : QWidget(Parent, Qt::Tool), host_(Host)
{
    setObjectName("ToolBoxForm");
    // Closing the window destroys the form, so the cleanup in the destructor runs on each close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(LangText(186));
    // The order is fixed: BuildTools creates the PageControl that BuildPages adds to, and
    // FormCreate sets widgets made by both. The global pointer follows last, when the form is
    // complete. No image window is attached here; that happens in showEvent.
    BuildTools();
    BuildPages();
    FormCreate();
    ToolBox = this;
}

TToolBoxForm::~TToolBoxForm()
{
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
    if (ToolBox == this) ToolBox = nullptr;
    host_.ToolBoxClosed();
    // Attached windows must not keep temporary selections or a selected item after the tool box is
    // gone. The active window is released, or the one attached last when the host reports none.
    if (IToolBoxWindow* window = Window()) ReleaseWindow(*window);
    else if (bound_) ReleaseWindow(*bound_);
    host_.InvalidateImageWindows(nullptr);
}

// Creates one button per entry of ToolButtons, in table order, then the name row and the empty
// page stack. The table order matters elsewhere: the first entry is the move tool, the last one
// the lock button, and indexes into ToolBtns and ToolButtons are used interchangeably.
void TToolBoxForm::BuildTools()
{
    auto* tools = new QGridLayout;
    for (size_t i = 0; i < ToolButtons.size(); ++i) {
        const TToolButtonDef& def = ToolButtons[i];
        auto* button = new QToolButton(this);
        button->setObjectName(def.Name);
        button->setIcon(QIcon::fromTheme(def.Icon));
        // The caption is the hint's text: its "&" is a character, no mnemonic mark.
        button->setText(ShortHint(def.HintId).replace('&', "&&"));
        button->setToolTip(ShortHint(def.HintId));
        // A hint text may have two parts divided by '|'. The part after the bar becomes the status
        // tip; a hint without a bar gets none.
        const std::string hint = GetLangStr(def.HintId);
        if (hint.find('|') != std::string::npos) button->setStatusTip(Q(hint.substr(hint.find('|') + 1)));
        // There is no button group, so checking one tool does not release the others.
        // MoveItemBtnClick and the line sequence handlers do that themselves.
        button->setCheckable(true);
        ToolBtns[i] = button;
        // Six buttons to a row: index 7 lands in row 1, column 1. Entries with a negative DrawItem
        // are no drawing tools and are not connected to MoveItemBtnClick.
        tools->addWidget(button, int(i) / 6, int(i) % 6);
        if (def.DrawItem >= 0) connect(button, &QToolButton::clicked, this, [this, i] { MoveItemBtnClick(int32_t(i)); });
    }
    MoveItemBtn = ToolBtns[0];
    DrawLineSeqBtn = findChild<QToolButton*>("DrawLineSeqBtn");
    SamplingBtn = findChild<QToolButton*>("SamplingBtn");
    LockedBtn = ToolBtns.back();
    connect(LockedBtn, &QToolButton::clicked, this, [this] { SaveBtnClick(); });
    // A double click on the text tool asks for several texts.
    auto* text = findChild<QToolButton*>("DrawTextBtn");
    // Used without a null check, so the table has to contain an entry named DrawTextBtn.
    text->installEventFilter(this);

    ItemNameEdit = ValueEdit(this, "ItemNameEdit", false);
    SaveBtn = Button(this, "SaveBtn", ">");
    // Enabled when an item has unsaved edits, that is by ItemNameEditChange and
    // ApplyImplantEditors, and disabled again after saving or when another item is shown.
    SaveBtn->setEnabled(false);
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    // textEdited is sent for typing only, not for setText, so showing an item does not count as an
    // edit.
    connect(ItemNameEdit, &QLineEdit::textEdited, this, [this] { ItemNameEditChange(); });
    AdjustCUd = new TUpDown(this, "AdjustCUd");
    AdjustCUd->setToolTip(LangText(697));
    // The two arrow pairs share one host call; its first argument tells them apart, true for this
    // pair and false for AdjustBUd.
    AdjustCUd->OnClick = [this](bool Up) { host_.StepWindowLevel(true, Up); };
    AdjustBUd = new TUpDown(this, "AdjustBUd");
    AdjustBUd->setToolTip(LangText(194));
    AdjustBUd->OnClick = [this](bool Up) { host_.StepWindowLevel(false, Up); };

    auto* name = new QHBoxLayout;
    name->addWidget(new QLabel(LangText(360), this));
    name->addWidget(ItemNameEdit, 1);
    name->addWidget(SaveBtn);
    name->addWidget(AdjustCUd);
    name->addWidget(AdjustBUd);
    PageControl = new QStackedWidget(this);
    PageControl->setObjectName("PageControl");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(name);
    layout->addWidget(PageControl, 1);
}

// Creates the pages and connects their controls. A page is addressed by its position in the stack,
// so the order of creation here must agree with the Page constants that ShowPage and PageIndex
// work with. Inserting a page in the middle shifts all later ones.
void TToolBoxForm::BuildPages()
{
    const auto page = [this](const char* Name) {
        auto* widget = new QWidget(PageControl);
        widget->setObjectName(Name);
        PageControl->addWidget(widget);
        return widget;
    };
    const auto form = [](QWidget* Page) { return new QFormLayout(Page); };

    QWidget* none = page("None");
    QFormLayout* f = form(none);
    ImgWidthEdit = ValueEdit(none, "ImgWidthEdit");
    ImgHeightEdit = ValueEdit(none, "ImgHeightEdit");
    CalWidthEdit = ValueEdit(none, "CalWidthEdit");
    CalHeightEdit = ValueEdit(none, "CalHeightEdit");
    f->addRow(LabelText(1447), ImgWidthEdit);
    f->addRow(LabelText(1446), ImgHeightEdit);
    f->addRow(LabelText(1470), CalWidthEdit);
    f->addRow(LabelText(1471), CalHeightEdit);

    QWidget* line = page("Line");
    f = form(line);
    LineLengthEdit = ValueEdit(line, "LineLengthEdit");
    LineCalibrateBtn = Button(line, "LineCalibrateBtn", LangText(1186) + "...");
    f->addRow(LabelText(355), LineLengthEdit);
    f->addRow(LineCalibrateBtn);
    connect(LineCalibrateBtn, &QPushButton::clicked, this, [this] { LineCalibrateBtnClick(); });

    QWidget* endo = page("EndoFile");
    f = form(endo);
    EndoStopLengthEdit = ValueEdit(endo, "EndoStopLengthEdit");
    EndoRemainingEdit = ValueEdit(endo, "EndoRemainingEdit");
    EndoRootLengthEdit = ValueEdit(endo, "EndoRootLengthEdit");
    EndoCalRemainingEdit = ValueEdit(endo, "EndoCalRemainingEdit");
    EndoCalRootLengthEdit = ValueEdit(endo, "EndoCalRootLengthEdit");
    EndoActualStopEdit = ValueEdit(endo, "EndoActualStopEdit", false);
    f->addRow(LabelText(47), EndoStopLengthEdit);
    f->addRow(new QLabel(LabelText(399), endo));
    f->addRow(LabelText(356), EndoRemainingEdit);
    f->addRow(LabelText(357), EndoRootLengthEdit);
    f->addRow(new QLabel(LabelText(169), endo));
    f->addRow(LabelText(47), EndoActualStopEdit);
    f->addRow(LabelText(356), EndoCalRemainingEdit);
    f->addRow(LabelText(357), EndoCalRootLengthEdit);
    connect(EndoActualStopEdit, &QLineEdit::textEdited, this, [this] { ItemNameEditChange(); });

    QWidget* seq = page("LineSeq");
    auto* g = new QGridLayout(seq);
    LSeqLineLengthsLb = new QListWidget(seq);
    LSeqLineLengthsLb->setObjectName("LSeqLineLengthsLb");
    LSeqTotalLabel = new QLabel(seq);
    LSeqTotalLabel->setObjectName("LSeqTotalLabel");
    LSeqTotalEdit = ValueEdit(seq, "LSeqTotalEdit");
    LSeqRemainderLabel = new QLabel(seq);
    LSeqRemainderLabel->setObjectName("LSeqRemainderLabel");
    LSeqRemainderEdit = ValueEdit(seq, "LSeqRemainderEdit");
    LSeqRealLengthLabel = new QLabel(seq);
    LSeqRealLengthLabel->setObjectName("LSeqRealLengthLabel");
    LSeqAddBtn = Button(seq, "LSeqAddBtn", "+", "list-add");
    LSeqDeleteBtn = Button(seq, "LSeqDeleteBtn", LangText(189).remove('&'), "list-remove");
    LSeqFileEndBtn = Button(seq, "LSeqFileEndBtn", LangText(462));
    std::string real = GetLangStr(402);
    // Drops a trailing colon, since the text is reused as a button caption that ends in three
    // dots.
    if (!real.empty() && real.back() == ':') real.pop_back();
    LSeqRealLengthBtn = Button(seq, "LSeqRealLengthBtn", Q(real) + "...");
    LSeqNegativeCk = CheckBox(seq, "LSeqNegativeCk", LangText(464));
    g->addWidget(new QLabel(LabelText(398), seq), 0, 0);
    g->addWidget(LSeqLineLengthsLb, 1, 0, 6, 1);
    g->addWidget(LSeqAddBtn, 1, 1);
    g->addWidget(LSeqDeleteBtn, 2, 1);
    g->addWidget(LSeqFileEndBtn, 3, 1);
    g->addWidget(LSeqRealLengthBtn, 4, 1);
    g->addWidget(LSeqRealLengthLabel, 5, 1);
    g->addWidget(LSeqNegativeCk, 6, 1);
    g->addWidget(LSeqTotalLabel, 7, 0);
    g->addWidget(LSeqTotalEdit, 7, 1);
    g->addWidget(LSeqRemainderLabel, 8, 0);
    g->addWidget(LSeqRemainderEdit, 8, 1);
    connect(LSeqAddBtn, &QPushButton::clicked, this, [this] { LSeqAddBtnClick(); });
    connect(LSeqDeleteBtn, &QPushButton::clicked, this, [this] { LSeqDeleteBtnClick(); });
    // Both buttons run the same method, which decides by the state of the sequence what to do.
    // UpdateLineSeqButtons enables at most one of them at a time.
    connect(LSeqFileEndBtn, &QPushButton::clicked, this, [this] { FinishLineSeq(); });
    connect(LSeqRealLengthBtn, &QPushButton::clicked, this, [this] { FinishLineSeq(); });
    connect(LSeqLineLengthsLb, &QListWidget::itemClicked, this, [this] { LSeqLineLengthsLbClick(); });
    // clicked, unlike toggled, is not sent by setChecked. ShowLineSeq can therefore set the box
    // without starting another save.
    connect(LSeqNegativeCk, &QCheckBox::clicked, this, [this] { LSeqNegativeCkClick(); });

    QWidget* angle = page("Angle");
    f = form(angle);
    AngleEdit = ValueEdit(angle, "AngleEdit");
    f->addRow(LangText(418), AngleEdit);

    PageControl->addWidget(BuildImplantFixedPage());

    QWidget* hist = page("LineHistogram");
    LineHistGraph = new TO3LineHistGraph(hist);
    LineHistGraph->setObjectName("LineHistGraph");
    (new QVBoxLayout(hist))->addWidget(LineHistGraph);

    QWidget* impAngle = page("ImplantAngle");
    f = form(impAngle);
    ImpAngAngleEdit = ValueEdit(impAngle, "ImpAngAngleEdit");
    ImpAngSDistEdit = ValueEdit(impAngle, "ImpAngSDistEdit");
    ImpAngADistEdit = ValueEdit(impAngle, "ImpAngADistEdit");
    ImpAngDDistEdit = ValueEdit(impAngle, "ImpAngDDistEdit");
    ImpAngIsLeftCk = CheckBox(impAngle, "ImpAngIsLeftCk", LangText(465));
    f->addRow(LangText(418), ImpAngAngleEdit);
    f->addRow(LabelText(467), ImpAngSDistEdit);
    f->addRow(LabelText(468), ImpAngADistEdit);
    f->addRow(LabelText(469), ImpAngDDistEdit);
    f->addRow(ImpAngIsLeftCk);
    connect(ImpAngIsLeftCk, &QCheckBox::clicked, this, [this] { ImpAngIsLeftCkClick(); });

    QWidget* sampling = page("Sampling");
    f = form(sampling);
    SampXEdit = ValueEdit(sampling, "SampXEdit");
    SampYEdit = ValueEdit(sampling, "SampYEdit");
    f->addRow("X:", SampXEdit);
    f->addRow("Y:", SampYEdit);
    // The order of the names must match the labels below and the list of values in ShowSample,
    // which fills the fields by index.
    static constexpr std::array<const char*, 9> sampleNames = {"SampREdit", "SampGEdit", "SampBEdit",
                                                               "SampCEdit", "SampMEdit", "SampYeEdit",
                                                               "SampHEdit", "SampSEdit", "SampVEdit"};
    static constexpr std::array<const char*, 9> sampleLabels = {"R:", "G:", "B:", "C:", "M:", "Y:", "H:", "S:", "V:"};
    for (size_t i = 0; i < sampleNames.size(); ++i) {
        SampValueEdits[i] = ValueEdit(sampling, sampleNames[i]);
        f->addRow(sampleLabels[i], SampValueEdits[i]);
    }

    QWidget* dot = page("Dot");
    CDotMemo = new QPlainTextEdit(dot);
    CDotMemo->setObjectName("CDotMemo");
    (new QVBoxLayout(dot))->addWidget(CDotMemo);
    connect(CDotMemo, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged is also sent for setPlainText and clear, so text put in by ShowValues or
        // ClearPageOnToolSelection has to be told from typing by the flag.
        if (!updating_) ItemNameEditChange();
    });

    QWidget* tomo = page("TomoRuler");
    hidetomorulersck = CheckBox(tomo, "hidetomorulersck", LangText(1267));
    (new QVBoxLayout(tomo))->addWidget(hidetomorulersck);
    connect(hidetomorulersck, &QCheckBox::clicked, this, [this] { hidetomorulersckClick(); });

    QWidget* selection = page("Selection");
    f = form(selection);
    SelXEdit = ValueEdit(selection, "SelXEdit");
    SelYEdit = ValueEdit(selection, "SelYEdit");
    SelWEdit = ValueEdit(selection, "SelWEdit");
    SelHEdit = ValueEdit(selection, "SelHEdit");
    CropSelectionBtn = Button(selection, "CropSelectionBtn", LangText(847), "transform-crop");
    CopySelectionBtn = Button(selection, "CopySelectionBtn", LangText(850), "edit-copy");
    ExportSelectionBtn = Button(selection, "ExportSelectionBtn", LangText(851) + "...", "document-save-as");
    CompressSelectionCk = CheckBox(selection, "CompressSelectionCk", LangText(849));
    f->addRow("X:", SelXEdit);
    f->addRow("Y:", SelYEdit);
    f->addRow("W:", SelWEdit);
    f->addRow("H:", SelHEdit);
    f->addRow(CropSelectionBtn);
    f->addRow(CompressSelectionCk);
    f->addRow(CopySelectionBtn);
    f->addRow(ExportSelectionBtn);
    // The crop runs once the click has finished.
    connect(CropSelectionBtn, &QPushButton::clicked, this,
            [this] { QMetaObject::invokeMethod(this, [this] { CropSelection(); }, Qt::QueuedConnection); });
    connect(CopySelectionBtn, &QPushButton::clicked, this, [this] { CopySelectionBtnClick(); });
    connect(ExportSelectionBtn, &QPushButton::clicked, this, [this] { ExportSelectionBtnClick(); });

    QWidget* implants = page("Implants");
    f = form(implants);
    ImpTypeCb = new QComboBox(implants);
    ImpTypeCb->setObjectName("ImpTypeCb");
    ImpSizeCb = new QComboBox(implants);
    ImpSizeCb->setObjectName("ImpSizeCb");
    ImpWidthCb = new QComboBox(implants);
    ImpWidthCb->setObjectName("ImpWidthCb");
    ImpHeightCb = new QComboBox(implants);
    ImpHeightCb->setObjectName("ImpHeightCb");
    ImpAngleLbl = new QLabel(implants);
    ImpAngleLbl->setObjectName("ImpAngleLbl");
    ImplantImage = new QLabel(implants);
    ImplantImage->setObjectName("ImplantImage");
    ImplantImage->setFixedSize(120, 160);
    f->addRow(ImpTypeCb);
    f->addRow(ImpSizeCb);
    f->addRow(LabelText(1447), ImpWidthCb);
    f->addRow(LabelText(1446), ImpHeightCb);
    f->addRow(ImpAngleLbl);
    f->addRow(ImplantImage);

    // Pages without controls. They still occupy an index each, and the Common page behind them
    // counts on that.
    page("AreaMeasurement");
    page("DigitalColor");

    QWidget* common = page("Common");
    f = form(common);
    LineWidthEdit = ValueEdit(common, "LineWidthEdit", false);
    DefaultLineWidthCk = CheckBox(common, "DefaultLineWidthCk", LangText(1130));
    linecolorpanel = Button(common, "linecolorpanel", QString());
    DefaultLineColorCk = CheckBox(common, "DefaultLineColorCk", LangText(1130));
    f->addRow(LabelText(1973), LineWidthEdit);
    f->addRow(DefaultLineWidthCk);
    f->addRow(LabelText(217), linecolorpanel);
    f->addRow(DefaultLineColorCk);
    connect(LineWidthEdit, &QLineEdit::textEdited, this, [this] { LineWidthEditChange(); });
    connect(DefaultLineWidthCk, &QCheckBox::clicked, this, [this] { DefaultLineWidthCkClick(); });
    connect(linecolorpanel, &QPushButton::clicked, this, [this] { linecolorpanelClick(); });
    connect(DefaultLineColorCk, &QCheckBox::clicked, this, [this] { DefaultLineColorCkClick(); });
}

// Builds the editor of parametric implants: four tabs and a preview beside them. Initial texts are
// set before any signal is connected, so they trigger nothing. BuildPages adds the returned page
// at the right position in the stack.
QWidget* TToolBoxForm::BuildImplantFixedPage()
{
    auto* page = new QWidget(PageControl);
    page->setObjectName("ImplantsFixed");
    ImpFixedTabs = new QTabWidget(page);
    ImpFixedTabs->setObjectName("ImpFixedTabs");
    const auto tab = [this](int32_t Text) {
        auto* widget = new QWidget(ImpFixedTabs);
        ImpFixedTabs->addTab(widget, LangText(Text));
        return new QGridLayout(widget);
    };
    const auto edit = [this](const char* Name, const char* Text) {
        QLineEdit* e = ValueEdit(ImpFixedTabs, Name, false);
        e->setText(Text);
        return e;
    };
    const auto combo = [this](const char* Name, std::initializer_list<int32_t> Texts) {
        auto* box = new QComboBox(ImpFixedTabs);
        box->setObjectName(Name);
        for (int32_t id : Texts) box->addItem(LangText(id));
        return box;
    };
    // Lays out one line of a tab: caption, field, optional arrows, unit. A text id of 0 leaves the
    // caption empty. The unit label is returned because the taper row needs it later to grey it
    // out together with its field.
    const auto row = [this](QGridLayout* Grid, int Row, int32_t Text, QLineEdit* Edit, TUpDown* Arrows,
                            const char* Unit) {
        Grid->addWidget(new QLabel(Text ? LabelText(Text) : QString(), ImpFixedTabs), Row, 0);
        Grid->addWidget(Edit, Row, 1);
        if (Arrows) Grid->addWidget(Arrows, Row, 2);
        auto* unit = new QLabel(Unit, ImpFixedTabs);
        Grid->addWidget(unit, Row, 3);
        return unit;
    };

    QGridLayout* implant = tab(1571);
    ImpFixedFamilyNameEdit = edit("ImpFixedFamilyNameEdit", "");
    ImpFixedImplantNameEdit = edit("ImpFixedImplantNameEdit", "");
    ImpFixedAngleEdit = edit("ImpFixedAngleEdit", "0.0");
    ImpFixedAngleUpDown = new TUpDown(ImpFixedTabs, "ImpFixedAngleUpDown");
    row(implant, 0, 1562, ImpFixedFamilyNameEdit, nullptr, "");
    row(implant, 1, 1561, ImpFixedImplantNameEdit, nullptr, "");
    implant->addWidget(new QLabel(LangText(418), ImpFixedTabs), 2, 0);
    implant->addWidget(ImpFixedAngleEdit, 2, 1);
    implant->addWidget(ImpFixedAngleUpDown, 2, 2);
    implant->addWidget(new QLabel("(°)", ImpFixedTabs), 2, 3);
    ImpFixedSaveBtn = Button(ImpFixedTabs, "ImpFixedSaveBtn", LangText(1568) + "...", "document-save");
    ImpFixedLoadBtn = Button(ImpFixedTabs, "ImpFixedLoadBtn", LangText(1569) + "...", "document-open");
    implant->addWidget(ImpFixedSaveBtn, 3, 0, 1, 2);
    implant->addWidget(ImpFixedLoadBtn, 4, 0, 1, 2);

    QGridLayout* body = tab(1572);
    ImpFixedHeightEdit = edit("ImpFixedHeightEdit", "11.5");
    ImpFixedHeightUpDown = new TUpDown(ImpFixedTabs, "ImpFixedHeightUpDown");
    ImpFixedWidthEdit = edit("ImpFixedWidthEdit", "5.5");
    ImpFixedWidthUpDown = new TUpDown(ImpFixedTabs, "ImpFixedWidthUpDown");
    ImpFixedTaperedCk = CheckBox(ImpFixedTabs, "ImpFixedTaperedCk", LangText(1557));
    ImpFixedTaperWidthEdit = edit("ImpFixedTaperWidthEdit", "2.5");
    ImpFixedTaperWidthUpDown = new TUpDown(ImpFixedTabs, "ImpFixedTaperWidthUpDown");
    ImpFixedThreadedCk = CheckBox(ImpFixedTabs, "ImpFixedThreadedCk", LangText(1558));
    // The position in the list is the value stored as LengthType. Reordering the texts would
    // change the meaning of stored implants; the same holds for the head and foot types.
    ImpFixedLengthTypeCb = combo("ImpFixedLengthTypeCb", {1573, 1574, 1575, 1576});
    row(body, 0, 1446, ImpFixedHeightEdit, ImpFixedHeightUpDown, "(mm)");
    row(body, 1, 1447, ImpFixedWidthEdit, ImpFixedWidthUpDown, "(mm)");
    body->addWidget(ImpFixedTaperedCk, 2, 0);
    ImpFixedTaperWidthUnit = row(body, 3, 1447, ImpFixedTaperWidthEdit, ImpFixedTaperWidthUpDown, "(mm)");
    ImpFixedTaperWidthUnit->setObjectName("ImpFixedTaperWidthUnit");
    body->addWidget(ImpFixedThreadedCk, 4, 0);
    body->addWidget(ImpFixedLengthTypeCb, 5, 0, 1, 4);

    QGridLayout* head = tab(1559);
    ImpFixedHeadTypeCb = combo("ImpFixedHeadTypeCb", {1563, 1564, 1577});
    ImpFixedHeadHeightEdit = edit("ImpFixedHeadHeightEdit", "2");
    ImpFixedHeadHeightUpDown = new TUpDown(ImpFixedTabs, "ImpFixedHeadHeightUpDown");
    ImpFixedHeadWidthEdit = edit("ImpFixedHeadWidthEdit", "7");
    ImpFixedHeadWidthUpDown = new TUpDown(ImpFixedTabs, "ImpFixedHeadWidthUpDown");
    head->addWidget(ImpFixedHeadTypeCb, 0, 0, 1, 4);
    row(head, 1, 1446, ImpFixedHeadHeightEdit, ImpFixedHeadHeightUpDown, "(mm)");
    row(head, 2, 1447, ImpFixedHeadWidthEdit, ImpFixedHeadWidthUpDown, "(mm)");

    QGridLayout* foot = tab(1560);
    ImpFixedFootTypeCb = combo("ImpFixedFootTypeCb", {1565, 1566, 1578});
    ImpFixedFootHeightEdit = edit("ImpFixedFootHeightEdit", "2");
    ImpFixedFootHeightUpDown = new TUpDown(ImpFixedTabs, "ImpFixedFootHeightUpDown");
    foot->addWidget(ImpFixedFootTypeCb, 0, 0, 1, 4);
    row(foot, 1, 1446, ImpFixedFootHeightEdit, ImpFixedFootHeightUpDown, "(mm)");

    ImpFixedImage = new QLabel(page);
    ImpFixedImage->setObjectName("ImpFixedImage");
    ImpFixedImage->setFixedSize(120, 160);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(ImpFixedTabs, 1);
    layout->addWidget(ImpFixedImage);

    // textChanged is used on purpose, not textEdited: ImplantArrow writes its result with setText
    // and relies on this signal to apply it. Texts written by FillImplantEditors arrive here too,
    // but ApplyImplantEditors turns them away while updating_ is set.
    for (QLineEdit* e : {ImpFixedAngleEdit, ImpFixedHeightEdit, ImpFixedWidthEdit, ImpFixedTaperWidthEdit,
                         ImpFixedHeadHeightEdit, ImpFixedHeadWidthEdit, ImpFixedFootHeightEdit})
        connect(e, &QLineEdit::textChanged, this, [this] { ImpFixedChange(true); });
    // The names do not affect the outline, so it is not rebuilt for them.
    for (QLineEdit* e : {ImpFixedFamilyNameEdit, ImpFixedImplantNameEdit})
        connect(e, &QLineEdit::textChanged, this, [this] { ImpFixedChange(false); });
    connect(ImpFixedThreadedCk, &QCheckBox::clicked, this, [this] { ImpFixedChange(true); });
    for (QComboBox* c : {ImpFixedLengthTypeCb, ImpFixedHeadTypeCb, ImpFixedFootTypeCb})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { ImpFixedChange(true); });
    connect(ImpFixedTaperedCk, &QCheckBox::clicked, this, [this] { ImpFixedTaperedCkClick(); });
    const auto arrows = [this](TUpDown* Arrows, QLineEdit* Edit, bool Angle) {
        // The steps are members read at the moment of the click, so a later change of angleStep_
        // or implantStep_ takes effect without connecting again.
        Arrows->OnClick = [this, Edit, Angle](bool Up) {
            ImplantArrow(Edit, Up, Angle ? angleStep_ : implantStep_, Angle);
        };
    };
    arrows(ImpFixedAngleUpDown, ImpFixedAngleEdit, true);
    arrows(ImpFixedHeightUpDown, ImpFixedHeightEdit, false);
    arrows(ImpFixedWidthUpDown, ImpFixedWidthEdit, false);
    arrows(ImpFixedTaperWidthUpDown, ImpFixedTaperWidthEdit, false);
    arrows(ImpFixedHeadHeightUpDown, ImpFixedHeadHeightEdit, false);
    arrows(ImpFixedHeadWidthUpDown, ImpFixedHeadWidthEdit, false);
    arrows(ImpFixedFootHeightUpDown, ImpFixedFootHeightEdit, false);
    connect(ImpFixedSaveBtn, &QPushButton::clicked, this, [this] { ImpFixedSaveBtnClick(); });
    connect(ImpFixedLoadBtn, &QPushButton::clicked, this, [this] { ImpFixedLoadBtnClick(); });
    return page;
}

void TToolBoxForm::FormCreate()
{
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
    const std::unique_ptr<TCustomIniFile> ini = OpenSettings("annotation", AnnotationSettingsGroup);
    // Compression is on unless the user's settings say otherwise, also when there are no settings
    // at all.
    CompressSelectionCk->setChecked(!ini || ini->ReadBool("Settings", "CompressSelection", true));
    // Taken from the host's globals and not from the settings file, although hidetomorulersckClick
    // writes to both.
    hidetomorulersck->setChecked(host_.Globals().HideTomoRulers);
    CropSelectionBtn->setEnabled(host_.IsFunctionAllowed(3001));
    CompressSelectionCk->setEnabled(host_.IsFunctionAllowed(4001));
    CopySelectionBtn->setEnabled(host_.IsFunctionAllowed(3015));
    ExportSelectionBtn->setEnabled(host_.IsFunctionAllowed(3006));
    AdjustCUd->setEnabled(host_.IsFunctionAllowed(3021));
    AdjustBUd->setEnabled(AdjustCUd->isEnabled());
    // New shapes start with the default width and colour. The panel shows that colour, and
    // lineColor_ keeps it for ShapeStyle.
    lineColor_ = host_.Globals().NonSelectedColor;
    ShowPanelColor(linecolorpanel, lineColor_);
    LineWidthEdit->setText("1");
    DefaultLineWidthCk->setChecked(true);
    DefaultLineColorCk->setChecked(true);
}

// ---- binding ---------------------------------------------------------------------------------

IToolBoxWindow* TToolBoxForm::Window() const { return host_.ActiveImageWindow(); }

// Null when there is no active window or it has no image. The list belongs to the image record, so
// the pointer must not be kept beyond the current operation.
TAnnotations* TToolBoxForm::List() const
{
    IToolBoxWindow* window = Window();
    TPhotoData* photo = window ? window->PhotoData() : nullptr;
    return photo ? photo->Annotations.get() : nullptr;
}

// Gives the shown item only while it is also the selected item of the active window. current_ is a
// plain pointer and is just compared here, not followed. Handlers that get null return without a
// change, so an edit cannot reach an item of a window the user has left.
TAnnotItem* TToolBoxForm::EditedItem() const
{
    IToolBoxWindow* window = Window();
    return window && current_ && window->SelectedItem() == current_ ? current_ : nullptr;
}

void TToolBoxForm::SaveImage()
{
    if (IToolBoxWindow* window = Window()) host_.SaveImageChanges(*window);
}

void TToolBoxForm::RebuildWindow()
{
    if (IToolBoxWindow* window = Window()) window->RebuildAnnotations();
}

// Takes the tool box's traces off a window: nothing selected, no TAiSelection items, all item
// states reset. Selections are only marks for cropping and copying, and this removes them without
// saving the image.
void TToolBoxForm::ReleaseWindow(IToolBoxWindow& Window)
{
    if (TPhotoData* photo = Window.PhotoData()) {
        TAnnotations& list = *photo->Annotations;
        // Comes before the deletion, so the window does not go on pointing to a selection that is
        // about to be destroyed.
        Window.SelectItem(nullptr);
        // Counts down because each deletion moves the later items one place forward; counting up
        // would skip the neighbour of a deleted one.
        for (int32_t i = list.GetCount() - 1; i >= 0; --i)
            if (dynamic_cast<TAiSelection*>(&list.Item(i))) list.DeleteItem(&list.Item(i));
        list.ResetItemStates();
    }
    Window.InvalidateImage();
}

// Attaches the tool box to a window, or detaches it for null or a window without an image. Calling
// it again for the same window is allowed and serves as a full refresh, as after a calibration.
void TToolBoxForm::SetWindow(IToolBoxWindow* NewWindow)
{
    if (bound_) ReleaseWindow(*bound_);
    if (!NewWindow || !NewWindow->PhotoData()) {
        bound_ = nullptr;
        ShowItem(nullptr, true);
        return;
    }
    bound_ = NewWindow;
    NewWindow->EnterMeasureMode();
    NewWindow->SelectItem(nullptr);
    const int32_t kind = GetToolKind();
    // Hands the checked tool to the new window. It also clears current_ and the selection, so the
    // first item can only be selected and shown after it.
    SelectTool(kind);
    TAnnotations& list = *NewWindow->PhotoData()->Annotations;
    // With the select tool the first annotation is shown at once. With a drawing tool nothing is
    // selected, because the user is about to create a new item.
    if (kind == DrawItemSelect && list.GetCount() > 0) {
        NewWindow->SelectItem(&list.Item(0));
        ShowItem(&list.Item(0), true);
        NewWindow->InvalidateImage();
    } else {
        ShowItem(nullptr, true);
    }
}

void TToolBoxForm::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    SetWindow(Window());
    host_.InvalidateImageWindows(bound_);
}

void TToolBoxForm::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    // Reacts only when the tool box gains the focus. Losing it sends the same event, but then
    // isActiveWindow() is false.
    if (Event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    if (IToolBoxWindow* window = Window()) {
        window->EnterMeasureMode();
        host_.ToolBoxActivated();
    }
}

void TToolBoxForm::closeEvent(QCloseEvent* Event)
{
    // The form is deleted some time after this event, not within it. Clearing the pointer already
    // here keeps others from using a form that is closing.
    if (ToolBox == this) ToolBox = nullptr;
    QWidget::closeEvent(Event);
}

void TToolBoxForm::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (Event->key() == Qt::Key_F1) {
        if (PageIndex() == PageImplantsFixed)
            host_.ShowHelp(92, {});
        else
            host_.ShowHelp(0, "AnnotateImage");
        return;
    }
    QWidget::keyPressEvent(Event);
}

// ---- tools -----------------------------------------------------------------------------------

int32_t TToolBoxForm::GetToolKind() const
{
    // ToolKindOrder decides which tool counts if several buttons are checked. Names are compared
    // by content, since equal literals need not share an address. With no match the select tool
    // applies.
    for (const char* name : ToolKindOrder)
        for (size_t i = 0; i < ToolButtons.size(); ++i)
            if (std::strcmp(ToolButtons[i].Name, name) == 0 && ToolBtns[i]->isChecked()) return ToolButtons[i].DrawItem;
    return DrawItemSelect;
}

// Makes the buttons act as a radio group. Clicking the checked tool would uncheck it, and the loop
// sets it again. The loop stops before the last button, because the lock describes the item and is
// no tool.
void TToolBoxForm::MoveItemBtnClick(int32_t Index)
{
    for (size_t i = 0; i + 1 < ToolBtns.size(); ++i) ToolBtns[i]->setChecked(int32_t(i) == Index);
    SelectTool(ToolButtons[size_t(Index)].DrawItem, QApplication::keyboardModifiers() & Qt::ShiftModifier);
}

// Switches the active window to a drawing mode and shows the page belonging to it. The item shown
// so far is let go first: current_, its state and the window's selection are cleared before
// anything can delete it. Without a window only the page changes.
void TToolBoxForm::SelectTool(int32_t Kind, bool Shift)
{
    current_ = nullptr;
    LockedBtn->setChecked(false);
    ItemNameEdit->clear();
    if (IToolBoxWindow* window = Window()) {
        if (TAnnotItem* selected = window->SelectedItem()) selected->State = 0;
        window->SelectItem(nullptr);
        window->RebuildAnnotations();
        window->SetDrawItem(uint8_t(Kind));
        TAnnotations* list = List();
        // Shift with the delete tool removes all annotations at once and saves; an empty list is
        // not saved. The window then returns to select mode, since nothing is left to delete.
        if (Kind == DrawItemDelete && Shift && list) {
            if (list->GetCount() > 0) {
                list->ClearItems();
                window->RebuildAnnotations();
                SaveImage();
            }
            window->SetDrawItem(DrawItemSelect);
        }
    }
    const int32_t page = PageOfDrawItem(Kind);
    ClearPageOnToolSelection(page);
    ShowPage(page);
    if (page == PageNone) ShowPixelSize();
    // Starts the implant editor on its first tab with the values remembered from the last
    // parametric implant.
    if (Kind == DrawItemImplant) {
        ImpFixedTabs->setCurrentIndex(0);
        ShowImplant(nullptr, false, true);
    }
}

void TToolBoxForm::ClearPageOnToolSelection(int32_t Page)
{
    // The earlier value is restored at the end instead of false, because such blocks nest:
    // ShowValues calls ShowImplant, which calls FillImplantEditors. Resetting to false in the
    // inner one would let the outer one's remaining changes pass as typing. The other methods that
    // set the flag do the same.
    const bool updating = updating_;
    updating_ = true;
    switch (Page) {
    case PageLine: LineLengthEdit->clear(); break;
    case PageEndoFile:
        for (QLineEdit* e : {EndoStopLengthEdit, EndoRemainingEdit, EndoRootLengthEdit, EndoCalRemainingEdit,
                             EndoCalRootLengthEdit, EndoActualStopEdit})
            e->clear();
        break;
    case PageLineSeq:
        LSeqLineLengthsLb->clear();
        LSeqRealLengthLabel->clear();
        LSeqNegativeCk->setChecked(false);
        LSeqTotalEdit->clear();
        LSeqRemainderEdit->clear();
        LSeqAddBtn->setText("+");
        break;
    case PageAngle: AngleEdit->clear(); break;
    case PageDot: CDotMemo->clear(); break;
    case PageLineHistogram: LineHistGraph->SetLine(nullptr, nullptr); break;
    default: break;
    }
    updating_ = updating;
}

int32_t TToolBoxForm::PageIndex() const { return PageControl->currentIndex(); }

void TToolBoxForm::ShowPage(int32_t Page) { PageControl->setCurrentIndex(Page); }

// The style for newly drawn shapes, taken from the Common page. Width and colour are filled in
// even when the default flags are set, so the user of the style has to look at the flags.
TAnnotToolStyle TToolBoxForm::ShapeStyle() const
{
    TAnnotToolStyle style;
    style.DefaultWidth = DefaultLineWidthCk->isChecked();
    bool ok = false;
    const int width = LineWidthEdit->text().trimmed().toInt(&ok);
    // An empty box or text that is no whole number gives width 1.
    style.Width = ok ? width : 1;
    style.DefaultColor = DefaultLineColorCk->isChecked();
    style.Color = lineColor_;
    return style;
}

// ---- showing an item -------------------------------------------------------------------------

void TToolBoxForm::ShowPixelSize()
{
    IToolBoxWindow* window = Window();
    TPhotoData* photo = window ? window->PhotoData() : nullptr;
    HGLOBAL dib = window ? window->DisplayedDib() : nullptr;
    // The block must be at least as large as the header copied from it below; otherwise the fields
    // are emptied, as without an image.
    if (!photo || !dib || GlobalSize(dib) < sizeof(TBitmapInfoHeader)) {
        for (QLineEdit* e : {ImgWidthEdit, ImgHeightEdit, CalWidthEdit, CalHeightEdit}) e->clear();
        return;
    }
    TBitmapInfoHeader header{};
    std::memcpy(&header, GlobalLock(dib), sizeof header);
    GlobalUnlock(dib);
    // A negative biHeight marks a bitmap stored from the top row down; the size is its absolute
    // value.
    const int32_t width = header.biWidth, height = std::abs(header.biHeight);
    const double sx = photo->Display.XMuPerD, sy = photo->Display.YMuPerD;
    ImgWidthEdit->setText(QString::number(width));
    ImgHeightEdit->setText(QString::number(height));
    // XMuPerD and YMuPerD are micrometres per pixel: 1200 pixels at 50 make 1200 * 50 / 1000 = 60
    // mm.
    CalWidthEdit->setText(Q(Format("%sµm/pix (%smm)", FormatNumber("0.0#", sx), FormatNumber("0.#", width * sx / 1000))));
    CalHeightEdit->setText(Q(Format("%sµm/pix (%smm)", FormatNumber("0.0#", sy), FormatNumber("0.#", height * sy / 1000))));
}

// Makes Item the current one. Full also switches the page and loads lock, name and check boxes;
// without it only the measured values are refreshed, which leaves a name being typed untouched. A
// null item or a missing window leads to the first page with the pixel sizes.
void TToolBoxForm::ShowItem(TAnnotItem* Item, bool Full)
{
    SaveBtn->setEnabled(false);
    IToolBoxWindow* window = Window();
    current_ = Item;
    if (!Item || !window) {
        current_ = nullptr;
        LockedBtn->setChecked(false);
        ItemNameEdit->clear();
        ShowPage(PageNone);
        ShowPixelSize();
        return;
    }
    const bool updating = updating_;
    updating_ = true;
    if (Full) {
        LockedBtn->setChecked(Item->Locked);
        ItemNameEdit->setText(Q(Item->Text));
        const int32_t page = PageOfItem(Item);
        ShowPage(page);
        if (page == PageNone) ShowPixelSize();
        // A real stop length of 0 means that none was entered and is shown as an empty box.
        // SaveBtnClick turns the empty box back into 0.
        if (auto* endo = dynamic_cast<TAiEndoFile*>(Item))
            EndoActualStopEdit->setText(endo->RealStopLength == 0 ? QString() : Q(FormatNumber("0.#", endo->RealStopLength)));
        if (auto* angle = dynamic_cast<TAiImplantAngle*>(Item)) ImpAngIsLeftCk->setChecked(angle->Swapped);
        if (auto* seq = dynamic_cast<TAiLineSeq*>(Item)) LSeqNegativeCk->setChecked(seq->Through);
    }
    updating_ = updating;
    ShowValues(*Item);
}

// Fills the fields that fit the type of the item, the first matching branch winning. Types that
// keep derived values are recalculated first, because the item may have been moved since the last
// time.
void TToolBoxForm::ShowValues(TAnnotItem& Item)
{
    const bool updating = updating_;
    updating_ = true;
    // A density line is also a TAiLine; without the exclusion it would end here and never reach
    // the branch that draws its histogram.
    if (auto* line = dynamic_cast<TAiLine*>(&Item); line && !dynamic_cast<TAiLineDens*>(&Item) &&
                                                    !dynamic_cast<TAiPctTomoLine*>(&Item)) {
        LineLengthEdit->setText(Q(FormatNumber("0.#", line->GetCalibratedLength()) + "mm"));
    } else if (auto* endo = dynamic_cast<TAiEndoFile*>(&Item)) {
        endo->UpdateLength();
        const TEndoFileTexts texts = EndoFileTexts(*endo);
        EndoStopLengthEdit->setText(Q(texts.StopLength));
        EndoRemainingEdit->setText(Q(texts.Remaining));
        EndoRootLengthEdit->setText(Q(texts.RootLength));
        EndoCalRemainingEdit->setText(Q(texts.CalRemaining));
        EndoCalRootLengthEdit->setText(Q(texts.CalRootLength));
    } else if (auto* seq = dynamic_cast<TAiLineSeq*>(&Item)) {
        ShowLineSeq(*seq);
    } else if (auto* angle = dynamic_cast<TAiAngle*>(&Item)) {
        AngleEdit->setText(Q(FormatNumber("0.#", angle->GetAngle()) + "°"));
    } else if (auto* dens = dynamic_cast<TAiLineDens*>(&Item)) {
        IToolBoxWindow* window = Window();
        LineHistGraph->SetLine(window ? window->BitmapWindow() : nullptr, dens);
    } else if (auto* impAngle = dynamic_cast<TAiImplantAngle*>(&Item)) {
        impAngle->UpdateGeometry();
        ImpAngAngleEdit->setText(Q(FormatNumber("0.0", impAngle->Angle) + "°"));
        ImpAngSDistEdit->setText(Q(FormatNumber("0.0", impAngle->Dist1) + "mm"));
        ImpAngADistEdit->setText(Q(FormatNumber("0.0", impAngle->PerpDist) + "mm"));
        ImpAngDDistEdit->setText(Q(FormatNumber("0.0", impAngle->Dist2) + "mm"));
    } else if (auto* dot = dynamic_cast<TAiCDot*>(&Item)) {
        CDotMemo->setPlainText(Q(dot->DotText));
    } else if (dynamic_cast<TAiSelection*>(&Item)) {
        ShowSelection();
    } else if (auto* implant = dynamic_cast<TAiImplant*>(&Item)) {
        // Mode 0 marks a free implant with a given outline. Other modes are parametric and use the
        // page with the size editors.
        ShowImplant(implant, true, implant->ImplantItem && implant->ImplantItem->Mode != 0);
    } else if (dynamic_cast<TAiShapeItem*>(&Item) || dynamic_cast<TAiArrow*>(&Item)) {
        ShowShapeStyle(Item);
    }
    updating_ = updating;
}

// Serves the name box, the stop length box and the dot text alike. A text annotation and a dot
// take their new text at once; other names and the stop length wait for SaveBtnClick. In all cases
// the button shows that something is unsaved.
void TToolBoxForm::ItemNameEditChange()
{
    if (updating_) return;
    TAnnotItem* item = EditedItem();
    if (!item) return;
    SaveBtn->setEnabled(true);
    if (dynamic_cast<TAiText*>(item)) {
        AnnotSetCaption(*item, S(ItemNameEdit->text()), TAnnotEditContext{});
        RebuildWindow();
    }
    if (auto* dot = dynamic_cast<TAiCDot*>(item)) dot->DotText = S(CDotMemo->toPlainText());
}

// Writes the lock, the name and, for an endo file, the real stop length into the item and saves
// the image. The lock button runs it too, so clicking the lock also stores a name that was being
// edited.
void TToolBoxForm::SaveBtnClick()
{
    TAnnotItem* item = EditedItem();
    if (!item) {
        SaveBtn->setEnabled(false);
        return;
    }
    item->Locked = LockedBtn->isChecked();
    item->Text = S(ItemNameEdit->text());
    if (auto* endo = dynamic_cast<TAiEndoFile*>(item)) {
        const std::string text = Trim(S(EndoActualStopEdit->text()));
        double value = 0;
        if (!text.empty() && !ParseUserNumber(text, value)) {
            ShowErrorMsg("Invalid number:\r\n" + text);
            value = 1.7E308;
        }
        endo->RealStopLength = value;
        // The calibrated lengths shown come from the item, so they are worked out again with the
        // new stop length.
        ShowValues(*endo);
    }
    SaveImage();
    SaveBtn->setEnabled(false);
}

void TToolBoxForm::FocusEndoLength()
{
    if (!dynamic_cast<TAiEndoFile*>(EditedItem())) return;
    EndoActualStopEdit->setFocus();
    EndoActualStopEdit->selectAll();
}

// Lets the user type right after placing a text or a dot. The tool box must become the active
// window first, since the click that placed the item went to the image. The old text is selected
// so that typing replaces it; items without a text are left alone.
void TToolBoxForm::FocusNewItemText(TAnnotItem& Item)
{
    QWidget* box = nullptr;
    if (dynamic_cast<TAiText*>(&Item)) box = ItemNameEdit;
    if (dynamic_cast<TAiCDot*>(&Item)) box = CDotMemo;
    if (box == nullptr) return;
    activateWindow();
    box->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(box)) edit->selectAll();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(box)) memo->selectAll();
}

// ---- line and calibration --------------------------------------------------------------------

void TToolBoxForm::LineCalibrateBtnClick()
{
    auto* line = dynamic_cast<TAiLine*>(EditedItem());
    IToolBoxWindow* window = Window();
    if (!line || !window || !window->PhotoData()) return;
    // Length of the line in pixels, from (0, 0) to (300, 400) it is 500.
    const double pixels = std::hypot(double(line->P2.X - line->P1.X), double(line->P2.Y - line->P1.Y));
    TImageCalibrationDlg dialog(this);
    dialog.SetTexts(GetLangStr(1186), GetLangStr(402), "mm");
    double length = 0, percentage = 0;
    try {
        // An exception from the dialog is shown as a message and changes nothing; Cancel simply
        // returns.
        if (!dialog.Execute(line->GetCalibratedLength(), length, percentage)) return;
    } catch (const Exception& e) {
        ShowErrorMsg(e.Message);
        return;
    }
    // A line of no length says nothing about the scale and would divide by zero.
    if (pixels <= 0) return;
    // Micrometres per pixel: 500 pixels known to be 25 mm give 25 / 500 * 1000 = 50. The one value
    // is used for both directions.
    const double size = length / pixels * 1000;
    TPhotoData& photo = *window->PhotoData();
    // The scale is held twice and both copies have to agree: ShowSelection reads the one in the
    // annotation list, ShowPixelSize the one in Display.
    photo.Annotations->Calibration = {size, size};
    photo.Display.XMuPerD = size;
    photo.Display.YMuPerD = size;
    try {
        // Binds the window anew so that the shown lengths use the new scale. This selects another
        // item or none, so the line must not be used afterwards.
        SetWindow(window);
        host_.SaveImageChanges(*window);
    } catch (const std::exception&) {
        ShowErrorMsg(GetLangStr(190));
    }
}

// ---- line sequence ---------------------------------------------------------------------------

void TToolBoxForm::ShowLineSeq(TAiLineSeq& Seq)
{
    // The texts are made from the lengths, so these are brought up to date first.
    Seq.UpdateLengths();
    const TLineSeqTexts texts = LineSeqTexts(Seq);
    const bool updating = updating_;
    updating_ = true;
    LSeqLineLengthsLb->clear();
    for (const std::string& entry : texts.Entries) LSeqLineLengthsLb->addItem(Q(entry));
    LSeqTotalLabel->setText(Q(texts.TotalLabel));
    LSeqRemainderLabel->setText(Q(texts.RemainderLabel));
    LSeqTotalEdit->setText(Q(texts.Total));
    LSeqRemainderEdit->setText(Q(texts.Remainder));
    LSeqRealLengthLabel->setText(Q(texts.RealLength));
    LSeqNegativeCk->setChecked(Seq.Through);
    LSeqAddBtn->setText(Q(std::string("+ ") + Seq.NextLabelChar()));
    updating_ = updating;
    // Moves the mark to the last entry, the one just added while drawing. An empty list gives row
    // -1, which selects nothing.
    SelectLineSeqEntry(LSeqLineLengthsLb->count() - 1);
    UpdateLineSeqButtons();
}

// Marks a row in the list and the matching part in the image. HighlightIndex is one higher than
// the row, so row 0 gives 1. A negative row leaves the highlight as it was.
void TToolBoxForm::SelectLineSeqEntry(int32_t Row)
{
    LSeqLineLengthsLb->setCurrentRow(Row);
    if (auto* seq = dynamic_cast<TAiLineSeq*>(current_); seq && Row >= 0) {
        seq->HighlightIndex = Row + 1;
        RebuildWindow();
    }
}

// The buttons are live only while points are being added. Deleting needs one point, marking the
// file end two points and no mark yet, the real length two points and a mark.
void TToolBoxForm::UpdateLineSeqButtons()
{
    auto* seq = dynamic_cast<TAiLineSeq*>(current_);
    IToolBoxWindow* window = Window();
    const bool adding = seq && window && window->DrawItem() == DrawItemLineSeqPoint;
    const int32_t points = seq ? seq->GetVertexCount() : 0;
    const bool marked = seq && seq->FileEndIndex >= 0;
    LSeqDeleteBtn->setEnabled(adding && points > 0);
    LSeqFileEndBtn->setEnabled(adding && points > 1 && !marked);
    LSeqRealLengthBtn->setEnabled(adding && points > 1 && marked);
}

void TToolBoxForm::LSeqAddBtnClick()
{
    IToolBoxWindow* window = Window();
    if (!window || !dynamic_cast<TAiLineSeq*>(EditedItem())) return;
    // Set directly and not through SelectTool, which would deselect the very sequence that is to
    // be continued. The tool button is checked by hand for the same reason.
    window->SetDrawItem(DrawItemLineSeqPoint);
    for (size_t i = 0; i + 1 < ToolBtns.size(); ++i) ToolBtns[i]->setChecked(ToolBtns[i] == DrawLineSeqBtn);
    UpdateLineSeqButtons();
    SelectLineSeqEntry(LSeqLineLengthsLb->currentRow());
}

void TToolBoxForm::LSeqDeleteBtnClick()
{
    auto* seq = dynamic_cast<TAiLineSeq*>(EditedItem());
    const int32_t row = LSeqLineLengthsLb->currentRow();
    // The last remaining entry cannot be deleted here, and without a marked row there is nothing
    // to delete.
    if (!seq || LSeqLineLengthsLb->count() < 2 || row < 0) return;
    seq->DeletePoint(row);
    seq->UpdateBounds();
    seq->UpdateLengths();
    // takeItem hands over ownership, hence the delete. The row is removed after the point, so list
    // and sequence stay in step.
    delete LSeqLineLengthsLb->takeItem(row);
    // Stays at the same place, or moves up when the last row went: deleting row 3 of 4 selects row
    // 2.
    SelectLineSeqEntry(std::min(row, LSeqLineLengthsLb->count() - 1));
    LSeqRemainderEdit->clear();
    SaveImage();
    UpdateLineSeqButtons();
}

void TToolBoxForm::LSeqLineLengthsLbClick() { SelectLineSeqEntry(LSeqLineLengthsLb->currentRow()); }

void TToolBoxForm::FinishLineSeq()
{
    auto* seq = dynamic_cast<TAiLineSeq*>(EditedItem());
    IToolBoxWindow* window = Window();
    if (!seq || !window) return;
    // A sequence is finished in two steps. A negative FileEndIndex means that the file end is not
    // marked yet, so the first call marks it and drawing goes on. The next call asks for the real
    // length and ends the drawing.
    if (seq->FileEndIndex < 0) {
        // The last vertex but one: with five vertices index 3. UpdateLineSeqButtons requires two
        // points, so the result is not negative.
        seq->FileEndIndex = seq->GetVertexCount() - 2;
        ShowLineSeq(*seq);
        SaveImage();
    } else {
        double length = seq->RealLength;
        if (AskRealLength(this, length)) {
            try {
                seq->RealLength = length;
                ShowLineSeq(*seq);
                window->RebuildAnnotations();
                SaveImage();
            } catch (const std::exception&) {
                ShowErrorMsg(GetLangStr(190));
            }
        }
        // Adding points ends here even if the question was cancelled; the old real length then
        // stays.
        window->SetDrawItem(DrawItemSelect);
        for (size_t i = 0; i + 1 < ToolBtns.size(); ++i) ToolBtns[i]->setChecked(ToolBtns[i] == MoveItemBtn);
    }
    UpdateLineSeqButtons();
}

void TToolBoxForm::LSeqNegativeCkClick()
{
    auto* seq = dynamic_cast<TAiLineSeq*>(EditedItem());
    if (!seq || updating_) return;
    // Set before ShowLineSeq, which calculates lengths and texts from it and sets the check box
    // back from the item.
    seq->Through = LSeqNegativeCk->isChecked();
    ShowLineSeq(*seq);
    RebuildWindow();
    SaveImage();
    SaveBtn->setEnabled(false);
}

// ---- implant angle, tomo rulers ----------------------------------------------------------------

void TToolBoxForm::ImpAngIsLeftCkClick()
{
    auto* angle = dynamic_cast<TAiImplantAngle*>(EditedItem());
    if (!angle || updating_) return;
    // ShowValues updates the geometry after this, so angle and distances appear for the new side
    // before the image is saved.
    angle->Swapped = ImpAngIsLeftCk->isChecked();
    ShowValues(*angle);
    if (IToolBoxWindow* window = Window()) window->InvalidateImage();
    SaveImage();
}

void TToolBoxForm::hidetomorulersckClick()
{
    const bool hide = hidetomorulersck->isChecked();
    // The host's global takes effect at once, while the user's settings keep the choice for later.
    // Without settings it lasts only as long as the global does.
    host_.SetHideTomoRulers(hide);
    if (const std::unique_ptr<TCustomIniFile> ini = OpenSettings("annotation", AnnotationSettingsGroup)) {
        ini->WriteBool("Settings", "HideTomoRulers", hide);
        ini->UpdateFile();
    }
    if (IToolBoxWindow* window = Window()) window->InvalidateImage();
}

// ---- sampling --------------------------------------------------------------------------------

void TToolBoxForm::ShowSample(const TPoint& Point)
{
    IToolBoxWindow* window = Window();
    // Samples only while both the sampling tool and its page are active, so the fields of other
    // tools are not disturbed by mouse movement.
    if (!window || !SamplingBtn->isChecked() || PageIndex() != PageSampling || !window->PhotoData()) return;
    const TPhotoData& photo = *window->PhotoData();
    const TToolBoxGlobals& globals = host_.Globals();
    TPixelSample sample;
    // The point comes in annotation coordinates and is converted to image pixels first. If no
    // pixel can be sampled there, the fields keep their last values.
    if (!SampleDibPixel(window->DisplayedDib(), window->AnnotToImage(Point), photo.Display.XMuPerD, photo.Display.YMuPerD,
                        globals.DefaultXMuPD, globals.DefaultYMuPD, sample))
        return;
    SampXEdit->setText(Q(sample.XText));
    SampYEdit->setText(Q(sample.YText));
    const std::array<const std::string*, 9> values = {&sample.RText, &sample.GText, &sample.BText,
                                                      &sample.CText, &sample.MText, &sample.YeText,
                                                      &sample.HText, &sample.SText, &sample.VText};
    for (size_t i = 0; i < values.size(); ++i) SampValueEdits[i]->setText(Q(*values[i]));
}

// ---- selection -------------------------------------------------------------------------------

void TToolBoxForm::ShowSelection()
{
    auto* selection = dynamic_cast<TAiSelection*>(current_);
    TAnnotations* list = List();
    if (!selection || !list) return;
    TRect r{selection->P1.X, selection->P1.Y, selection->P2.X, selection->P2.Y};
    // The corners are in the order in which the user dragged them; sorted, they give a width and
    // height that are not negative.
    NormalizeRect(r);
    const double sx = list->Calibration.PixelSizeX, sy = list->Calibration.PixelSizeY;
    // Pixels first, then millimetres: 200 pixels at 50 micrometres read "200  (10.00mm)".
    const auto text = [](int32_t Value, double Size) { return Q(Format("%d  (%0.2fmm)", Value, Value * Size / 1000)); };
    SelXEdit->setText(text(r.Left, sx));
    SelYEdit->setText(text(r.Top, sy));
    SelWEdit->setText(text(r.Right - r.Left, sx));
    SelHEdit->setText(text(r.Bottom - r.Top, sy));
}

// Cuts the selected part out of the displayed image as a new memory block. The caller has to
// release it; null means that there is no selection or no image.
HGLOBAL TToolBoxForm::CutSelection() const
{
    auto* selection = dynamic_cast<TAiSelection*>(current_);
    IToolBoxWindow* window = Window();
    if (!selection || !window || !window->DisplayedDib()) return nullptr;
    TRect r{selection->P1.X, selection->P1.Y, selection->P2.X, selection->P2.Y};
    NormalizeRect(r);
    return CropDibHandle(window->DisplayedDib(), r);
}

void TToolBoxForm::CropSelection()
{
    IToolBoxWindow* window = Window();
    if (!window || !window->PhotoData()) return;
    HGLOBAL dib = CutSelection();
    if (!dib) return;
    std::unique_ptr<TPhotoData> record = MakeSelectionRecord(*window->PhotoData(), Now());
    const TCompressionSetting compression = GetCompressionParamsForDib(dib, CompressSelectionCk->isChecked());
    // If the host accepts the photo, record and bitmap are no longer this method's concern. If it
    // refuses, both are released here.
    if (!host_.InsertNewPhoto(record, dib, compression)) {
        record.reset();
        if (dib) GlobalFree(dib);
    }
}

void TToolBoxForm::CopySelectionBtnClick()
{
    QClipboard* clipboard = QApplication::clipboard();
    // Cleared before the cut, so when there is nothing to copy the clipboard is empty and does not
    // offer an older image.
    clipboard->clear();
    HGLOBAL dib = CutSelection();
    if (!dib) return;
    const size_t size = GlobalSize(dib);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(dib));
    // A bitmap file: the file header before the packed DIB.
    TBitmapFileHeader file{};
    // The letters "BM" in little-endian order, with which a bitmap file begins.
    file.bfType = 0x4D42;
    file.bfSize = uint32_t(sizeof file + size);
    // Offset of the pixels: with a 40 byte header and 256 colours of 4 bytes it is 14 + 40 + 1024
    // = 1078.
    file.bfOffBits = uint32_t(sizeof file + DibHeaderAndPaletteSize(bytes));
    // The bytes are copied into the array while the block is locked, so it can be freed before the
    // clipboard gets the data.
    QByteArray bmp(reinterpret_cast<const char*>(&file), sizeof file);
    bmp.append(reinterpret_cast<const char*>(bytes), qsizetype(size));
    GlobalUnlock(dib);
    GlobalFree(dib);
    auto* data = new QMimeData;
    // Offered both as bitmap file bytes and as an image, for programs that ask for the one or the
    // other. The clipboard takes ownership of the object in setMimeData.
    data->setData("image/bmp", bmp);
    data->setImageData(QImage::fromData(bmp, "BMP"));
    clipboard->setMimeData(data);
}

void TToolBoxForm::ExportSelectionBtnClick()
{
    HGLOBAL dib = CutSelection();
    if (!dib) return;
    host_.ExportSelectionToFile(dib);
    // The block still belongs to this method after the export.
    GlobalFree(dib);
}

// ---- line style of shapes --------------------------------------------------------------------

void TToolBoxForm::ShowShapeStyle(TAnnotItem& Item)
{
    const bool updating = updating_;
    updating_ = true;
    // Reads the two conventions for defaults: a LineWidth of 0, and a Color with a non-zero top
    // byte. For a default colour the panel shows the host's current one, not the colour bits
    // stored in the item.
    DefaultLineWidthCk->setChecked(Item.LineWidth == 0);
    LineWidthEdit->setText(Item.LineWidth == 0 ? QString("1") : QString::number(Item.LineWidth));
    const bool defaultColor = (Item.Color >> 24) != 0;
    DefaultLineColorCk->setChecked(defaultColor);
    lineColor_ = defaultColor ? host_.Globals().NonSelectedColor : Item.Color;
    ShowPanelColor(linecolorpanel, lineColor_);
    updating_ = updating;
}

void TToolBoxForm::LineWidthEditChange()
{
    if (updating_) return;
    // Typing a width means that the default is no longer wanted, even before the text is a usable
    // number.
    DefaultLineWidthCk->setChecked(false);
    bool ok = false;
    const int width = LineWidthEdit->text().trimmed().toInt(&ok);
    TAnnotItem* item = EditedItem();
    // 0 must not reach the item as a typed width, because it stands for the default; unfinished or
    // invalid text is skipped in the same way.
    if (!item || !ok || width <= 0) return;
    item->LineWidth = width;
    RebuildWindow();
    SaveImage();
}

void TToolBoxForm::DefaultLineWidthCkClick()
{
    // Unchecking the box alone changes no item; the next width typed does that.
    if (!DefaultLineWidthCk->isChecked()) return;
    LineWidthEdit->setText("1");
    if (TAnnotItem* item = EditedItem()) {
        item->LineWidth = 0;
        RebuildWindow();
        SaveImage();
    }
}

void TToolBoxForm::linecolorpanelClick()
{
    const QColor color = QColorDialog::getColor(ColorOf(lineColor_), this);
    // Cancelling the colour dialog yields an invalid colour, and everything stays as it was.
    if (!color.isValid()) return;
    lineColor_ = ValueOf(color);
    ShowPanelColor(linecolorpanel, lineColor_);
    DefaultLineColorCk->setChecked(false);
    if (TAnnotItem* item = EditedItem()) {
        // Without the top byte, so the item now has a colour of its own.
        item->Color = lineColor_;
        RebuildWindow();
        SaveImage();
    }
}

void TToolBoxForm::DefaultLineColorCkClick()
{
    TAnnotItem* item = EditedItem();
    if (DefaultLineColorCk->isChecked()) {
        lineColor_ = host_.Globals().NonSelectedColor;
        ShowPanelColor(linecolorpanel, lineColor_);
        // The top byte marks the colour as the default one: 0x0000FF00 is stored as 0xFF00FF00,
        // which ShowShapeStyle recognises by the non-zero Color >> 24. Unchecking the box stores
        // the same colour without the mark.
        if (item) item->Color = lineColor_ | 0xFF000000u;
    } else if (item) {
        item->Color = lineColor_;
    }
    if (item) {
        RebuildWindow();
        SaveImage();
    }
}

// ---- multi-text --------------------------------------------------------------------------------

void TToolBoxForm::DrawTextBtnDblClick()
{
    IToolBoxWindow* window = Window();
    TAnnotations* list = List();
    HGLOBAL dib = window ? window->DisplayedDib() : nullptr;
    if (!list || !dib) return;
    // Each of the two GlobalLock calls raises the lock count, which is why GlobalUnlock follows
    // twice.
    const int32_t w = DibWidth(GlobalLock(dib));
    const int32_t h = std::abs(DibHeight(GlobalLock(dib)));
    GlobalUnlock(dib);
    GlobalUnlock(dib);
    // The first text goes near the lower right corner: in an image of 1000 by 800 pixels at x =
    // 799, y = 719. Each further one is placed h / 20 = 40 pixels higher, so they stack upwards.
    int32_t x = w - w / 5 - 1, y = h - h / 10 - 1;
    QString text;
    for (;;) {
        bool ok = false;
        // The last text is offered again as a starting point. An empty text repeats the question;
        // only Cancel ends the loop.
        text = QInputDialog::getText(this, LangText(452), LangText(453), QLineEdit::Normal, text, &ok);
        if (!ok) break;
        if (text.isEmpty()) continue;
        auto item = std::make_unique<TAiText>(list, x, y, S(text));
        AnnotSetCaption(*item, S(text), TAnnotEditContext{});
        // Taken before the item moves into the list, as the unique_ptr is empty afterwards.
        TAnnotItem* added = item.get();
        list->AddItem(std::move(item));
        window->SelectItem(added);
        window->RebuildAnnotations();
        // Each text is stored as it is added, as every other edit of the annotations.
        SaveImage();
        y -= h / 20;
    }
    // Returns to the move tool, which also deselects the text added last.
    MoveItemBtnClick(0);
}

bool TToolBoxForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::MouseButtonDblClick && Watched->objectName() == "DrawTextBtn") {
        DrawTextBtnDblClick();
        // Reported as handled, so the button does not take the second click as another press.
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

// ---- implants --------------------------------------------------------------------------------

void TToolBoxForm::FillImplantEditors(const TImplantParams& p)
{
    const bool updating = updating_;
    // Each setText below fires textChanged. Without the flag the first field would already apply a
    // mix of new and old values to the current implant.
    updating_ = true;
    // Enough digits that showing an implant, which applies the editors again, keeps its sizes.
    const auto number = [](double Value) { return Q(FormatNumber("0.###", Value)); };
    ImpFixedFamilyNameEdit->setText(Q(p.Family));
    ImpFixedImplantNameEdit->setText(Q(p.Name));
    ImpFixedAngleEdit->setText(number(p.Angle));
    ImpFixedHeightEdit->setText(number(p.Height));
    ImpFixedWidthEdit->setText(number(p.Width));
    ImpFixedTaperWidthEdit->setText(number(p.TaperWidth));
    ImpFixedTaperedCk->setChecked(p.Tapered);
    ImpFixedThreadedCk->setChecked(p.Threaded);
    ImpFixedLengthTypeCb->setCurrentIndex(p.LengthType);
    ImpFixedHeadTypeCb->setCurrentIndex(p.HeadType);
    ImpFixedHeadHeightEdit->setText(number(p.HeadHeight));
    ImpFixedHeadWidthEdit->setText(number(p.HeadWidth));
    ImpFixedFootTypeCb->setCurrentIndex(p.FootType);
    ImpFixedFootHeightEdit->setText(number(p.FootHeight));
    // The taper width matters only for a tapered implant; ImpFixedTaperedCkClick switches the same
    // three widgets.
    for (QWidget* w : std::initializer_list<QWidget*>{ImpFixedTaperWidthEdit, ImpFixedTaperWidthUpDown, ImpFixedTaperWidthUnit})
        w->setEnabled(p.Tapered);
    updating_ = updating;
}

// Collects all fields before anything is applied. A field that is no number raises from
// EditNumber, so the caller either gets a complete set or none. A combo box without a selection
// has index -1 and counts as 0.
TImplantParams TToolBoxForm::ReadImplantEditors() const
{
    TImplantParams p;
    p.Family = S(ImpFixedFamilyNameEdit->text());
    p.Name = S(ImpFixedImplantNameEdit->text());
    p.Angle = EditNumber(ImpFixedAngleEdit);
    p.Height = EditNumber(ImpFixedHeightEdit);
    p.Width = EditNumber(ImpFixedWidthEdit);
    p.TaperWidth = EditNumber(ImpFixedTaperWidthEdit);
    p.Tapered = ImpFixedTaperedCk->isChecked();
    p.Threaded = ImpFixedThreadedCk->isChecked();
    p.LengthType = std::max(0, ImpFixedLengthTypeCb->currentIndex());
    p.HeadType = std::max(0, ImpFixedHeadTypeCb->currentIndex());
    p.HeadHeight = EditNumber(ImpFixedHeadHeightEdit);
    p.HeadWidth = EditNumber(ImpFixedHeadWidthEdit);
    p.FootType = std::max(0, ImpFixedFootTypeCb->currentIndex());
    p.FootHeight = EditNumber(ImpFixedFootHeightEdit);
    return p;
}

// Shows an implant on one of two pages. Parametric ones fill the size editors; free ones use the
// type and size lists. Without an implant the remembered values are shown, as for a new one.
// Select makes the lists follow an existing implant.
void TToolBoxForm::ShowImplant(TAiImplant* Implant, bool Select, bool Parametric)
{
    const bool updating = updating_;
    updating_ = true;
    if (Parametric) {
        if (Implant) {
            const TImplantParams params = ImplantParamsOf(*Implant);
            FillImplantEditors(params);
            if (const std::unique_ptr<TCustomIniFile> ini = OpenSettings("annotation", AnnotationSettingsGroup)) {
                // Showing an implant also makes it the pattern for the next new one, which reads
                // these values in the branch below.
                WriteRememberedImplant(*ini, params);
                ini->UpdateFile();
            }
        } else {
            const std::unique_ptr<TCustomIniFile> ini = OpenSettings("annotation", AnnotationSettingsGroup);
            FillImplantEditors(ini ? ReadRememberedImplant(*ini) : TImplantParams{});
        }
        DrawImplantPreview(Implant ? Implant->ImplantItem.get() : nullptr);
    } else {
        const std::unique_ptr<TCustomIniFile> ini = OpenSettings("annotation", AnnotationSettingsGroup);
        std::string family = ini ? ini->ReadString(ImplantSettingsSection, "LastImplantFamily", "Generic") : "Generic";
        std::string name = ini ? ini->ReadString(ImplantSettingsSection, "LastImplantName", "10 x 6") : "10 x 6";
        const bool enabled = !Implant || !Implant->Locked;
        for (QWidget* w : std::initializer_list<QWidget*>{ImpTypeCb, ImpSizeCb, ImpWidthCb, ImpHeightCb, ImpAngleLbl})
            w->setEnabled(enabled);
        if (Implant) {
            ImpAngleLbl->setText(Q(Format("%0.1f°", Implant->Angle)));
            if (Implant->ImplantItem) {
                family = Implant->ImplantItem->FamilyName;
                name = Implant->ImplantItem->Name;
            }
        }
        if (!Implant || Select) {
            // The first list text that begins with the family name wins, regardless of case; the
            // size name has to match in full. If nothing matches, the selection stays.
            for (int i = 0; i < ImpTypeCb->count(); ++i)
                if (ImpTypeCb->itemText(i).startsWith(Q(family), Qt::CaseInsensitive)) {
                    ImpTypeCb->setCurrentIndex(i);
                    break;
                }
            const int size = ImpSizeCb->findText(Q(name), Qt::MatchExactly);
            if (size >= 0) ImpSizeCb->setCurrentIndex(size);
        }
        QImage picture(ImplantImage->size(), QImage::Format_RGB888);
        DrawImplantOutline(picture, Implant ? Implant->ImplantItem.get() : nullptr);
        ImplantImage->setPixmap(QPixmap::fromImage(picture));
    }
    updating_ = updating;
}

// Carries the editors into the current implant. Nothing happens while the editors are being
// filled. Rebuild false, used for the names, leaves outline and window as they are. The image is
// not saved here; SaveBtn is enabled for that.
void TToolBoxForm::ApplyImplantEditors(bool Rebuild)
{
    auto* implant = dynamic_cast<TAiImplant*>(EditedItem());
    if (!implant || updating_) return;
    // The editors describe a parametric implant; a free one keeps the outline it was given.
    if (implant->ImplantItem && implant->ImplantItem->Mode == 0) return;
    try {
        ApplyImplantParams(ReadImplantEditors(), *implant, Rebuild);
    } catch (const Exception& e) {
        ShowErrorMsg(e.Message);
        return;
    }
    if (Rebuild) {
        DrawImplantPreview(implant->ImplantItem.get());
        RebuildWindow();
    }
    SaveBtn->setEnabled(true);
}

void TToolBoxForm::ImpFixedChange(bool Rebuild) { ApplyImplantEditors(Rebuild); }

void TToolBoxForm::ImpFixedTaperedCkClick()
{
    const bool tapered = ImpFixedTaperedCk->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{ImpFixedTaperWidthEdit, ImpFixedTaperWidthUpDown, ImpFixedTaperWidthUnit})
        w->setEnabled(tapered);
    ApplyImplantEditors(true);
}

// Adds or subtracts one step. Angles are rounded after the step: 12.4 with a step of 1 becomes
// 13.4 and then 13. Writing the field fires textChanged, which applies the value, so nothing more
// is needed here.
void TToolBoxForm::ImplantArrow(QLineEdit* Edit, bool Up, double Step, bool Whole)
{
    double value = 0;
    try {
        value = EditNumber(Edit);
    } catch (const Exception& e) {
        ShowErrorMsg(e.Message);
        return;
    }
    value += Up ? Step : -Step;
    if (Whole) value = std::nearbyint(value);
    Edit->setText(Q(FormatNumber("0.#", value)));
}

// Gives a newly placed implant the remembered values. These are loaded without an implant first,
// then applied to the new one. Implant must already be the selected item of the active window,
// since ApplyImplantEditors asks EditedItem.
void TToolBoxForm::BeginFixedImplant(TAiImplant& Implant)
{
    ShowImplant(nullptr, false, true);
    current_ = &Implant;
    const bool updating = updating_;
    // Forced off because a caller may be inside an update of its own, in which case
    // ApplyImplantEditors would return without doing anything.
    updating_ = false;
    ApplyImplantEditors(true);
    updating_ = updating;
}

void TToolBoxForm::DrawImplantPreview(TImplantItem* Implant)
{
    QImage picture(ImpFixedImage->size(), QImage::Format_RGB888);
    DrawImplantOutline(picture, Implant);
    ImpFixedImage->setPixmap(QPixmap::fromImage(picture));
}

void DrawImplantOutline(QImage& Picture, TImplantItem* Implant)
{
    Picture.fill(Qt::gray);
    if (!Implant) return;
    QPainter painter(&Picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    const double cx = Picture.width() / 2.0, cy = Picture.height() / 2.0;
    // The implant's height takes up half of the picture: at 160 pixels and a height of 10 the
    // scale is 8, and a point with Y = 5 lies 40 pixels below the centre. X is mirrored. A height
    // of 0 gives scale 0 and so avoids the division.
    const double scale = Implant->Height == 0 ? 0 : Picture.height() / 2.0 / Implant->Height;
    const auto point = [&](const TImpPoint& p) {
        return QPoint(int(std::nearbyint(cx - p.X * scale)), int(std::nearbyint(cy + p.Y * scale)));
    };
    for (const auto& segment : Implant->Segments)
        for (size_t i = 1; i < segment->Points.size(); ++i)
            painter.drawLine(point(segment->Points[i - 1]), point(segment->Points[i]));
}

std::string TToolBoxForm::ImplantFileFilter() const
{
    return GetLangStr(1567) + " (*.imp)|*.imp";
}

// The folder used last, or the host's implants folder when nothing was remembered.
std::string TToolBoxForm::LastImplantFolder() const
{
    const std::unique_ptr<TCustomIniFile> ini = OpenSettings("folders", GROUP_FOLDERSETTINGS);
    const std::string folder = host_.Globals().ImplantsFolder;
    return ini ? ini->ReadString(ImplantSettingsSection, "LastFilePath", folder) : folder;
}

void TToolBoxForm::SetLastImplantFolder(const std::string& FileName)
{
    if (const std::unique_ptr<TCustomIniFile> ini = OpenSettings("folders", GROUP_FOLDERSETTINGS)) {
        ini->WriteString(ImplantSettingsSection, "LastFilePath", S(QFileInfo(Q(FileName)).absolutePath()));
        ini->UpdateFile();
    }
}

bool TToolBoxForm::SaveImplantFile(const std::string& FileName)
{
    auto* implant = dynamic_cast<TAiImplant*>(current_);
    if (!implant || !implant->ImplantItem) return false;
    TMemoryStream memory;
    // Built in memory first, so the file is opened only when its content is complete.
    WriteImplantFile(memory, *implant);
    // Written beside and renamed, so a failed write leaves any earlier file as it was.
    QSaveFile file(Q(FileName));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(static_cast<const char*>(memory.Memory()), qint64(memory.Size())) != qint64(memory.Size()) ||
        !file.commit()) {
        ShowErrorMsg(Format("Cannot create file \"%s\". %s", FileName, S(file.errorString())));
        return false;
    }
    // Reached only after a successful save; a failed one does not change the remembered folder.
    SetLastImplantFolder(FileName);
    return true;
}

// Reads a file into the current implant and refreshes the editors, preview and image. The folder
// is remembered even if the file turns out to be unusable. True only when an implant was read.
bool TToolBoxForm::LoadImplantFile(const std::string& FileName)
{
    auto* implant = dynamic_cast<TAiImplant*>(current_);
    if (!implant) return false;
    bool read = false;
    try {
        // Others may read the file meanwhile but not write to it.
        TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
        const TImplantFileRead result = ReadImplantFile(file, *implant);
        read = result == TImplantFileRead::Read;
        if (result == TImplantFileRead::NotImplant)
            AppMessageDlg(GetLangStr(1570) + "\r\n\r\n" + FileName, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    } catch (const Exception& e) {
        ShowErrorMsg(e.Message);
    }
    SetLastImplantFolder(FileName);
    // Decided after reading, because the file may have turned a parametric implant into a free one
    // or the reverse. For a free one ApplyImplantEditors below returns at once and the loaded
    // outline stays.
    const bool parametric = implant->ImplantItem && implant->ImplantItem->Mode != 0;
    ShowImplant(implant, false, parametric);
    ApplyImplantEditors(true);
    RebuildWindow();
    return read;
}

void TToolBoxForm::ImpFixedSaveBtnClick()
{
    if (!dynamic_cast<TAiImplant*>(current_)) return;
    auto dialog = TObFileDialog::CreateSave(false);
    dialog->SetDefaultExt("imp");
    dialog->SetFilter(ImplantFileFilter());
    dialog->SetDialogFileName("*.imp");
    dialog->SetTitle(GetLangStr(1568));
    dialog->Options = uint8_t(TObFileDialogOption::OverwritePrompt) | uint8_t(TObFileDialogOption::PathMustExist);
    dialog->SetInitialDir(LastImplantFolder());
    // With a locked folder the dialog gets the implants folder as its root; the load dialog does
    // the same.
    if (host_.Globals().ImplantFolderLocked) dialog->SetRootFolder(host_.Globals().ImplantsFolder);
    if (dialog->Execute(nullptr)) SaveImplantFile(dialog->GetFileName());
}

void TToolBoxForm::ImpFixedLoadBtnClick()
{
    // Loading replaces the data of an existing implant and creates none, so without a current one
    // the dialog is not opened.
    if (!dynamic_cast<TAiImplant*>(current_)) return;
    auto dialog = TObFileDialog::Create(false);
    dialog->SetDefaultExt("imp");
    dialog->SetFilter(ImplantFileFilter());
    dialog->SetTitle(GetLangStr(1569));
    dialog->Options = uint8_t(TObFileDialogOption::FileMustExist) | uint8_t(TObFileDialogOption::PathMustExist);
    dialog->SetInitialDir(LastImplantFolder());
    if (host_.Globals().ImplantFolderLocked) dialog->SetRootFolder(host_.Globals().ImplantsFolder);
    if (dialog->Execute(nullptr)) LoadImplantFile(dialog->GetFileName());
}

}  // namespace orbenta
