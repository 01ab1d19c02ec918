#include "viewer/lists/FindImagesDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Format.h"
#include "viewer/lists/ClinicImagesListView.h"
#include "viewer/lists/DateTimeDlg.h"

namespace orbenta {

namespace {

// Category check boxes: text and bit 1 << index.
const int32_t kCategoryTexts[7] = {1120, 1121, 491, 685, 686, 1400, 1401};

}  // namespace

TFindImagesForm::TState& TFindImagesForm::LastState()
{
    static TState state;
    return state;
}

TFindImagesForm::TFindImagesForm(QWidget* Parent, TDbConnection& Database) : QDialog(Parent), database_(Database)
{
    setObjectName("FindImagesForm");
    setWindowTitle(Q(GetLangStr(320)));
    auto* main = new QHBoxLayout(this);
    auto* side = new QVBoxLayout;
    main->addLayout(side);

    auto* rangeGroup = new QGroupBox(Q(GetLangStr(1777)), this);
    rangeGroup->setObjectName("RangeGroup");
    auto* rangeGrid = new QGridLayout(rangeGroup);
    const QString rangeTexts[5] = {Q(GetLangStr(913)), Q(Format(GetLangStr(1778), 7)), Q(Format(GetLangStr(1778), 31)),
                                   Q(GetLangStr(1800)), Q(GetLangStr(682))};
    const char* rangeNames[5] = {"DayRb", "WeekRb", "MonthRb", "CustomRb", "AllRb"};
    auto* ranges = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        RangeRbs[i] = new QRadioButton(rangeTexts[i], rangeGroup);
        RangeRbs[i]->setObjectName(rangeNames[i]);
        ranges->addButton(RangeRbs[i], i);
        rangeGrid->addWidget(RangeRbs[i], i, 0);
    }
    DayLabel = new QLabel(rangeGroup);
    DayLabel->setObjectName("DayLabel");
    RangeLabel = new QLabel(rangeGroup);
    RangeLabel->setObjectName("RangeLabel");
    for (QLabel* label : {DayLabel, RangeLabel}) {
        label->setTextFormat(Qt::PlainText);
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
    }
    rangeGrid->addWidget(DayLabel, 0, 1);
    rangeGrid->addWidget(RangeLabel, 3, 1);
    side->addWidget(rangeGroup);

    auto* typeGroup = new QGroupBox(Q(GetLangStr(1779)), this);
    typeGroup->setObjectName("ImageTypesGroup");
    auto* typeBox = new QVBoxLayout(typeGroup);
    AllImagesRb = new QRadioButton(Q(GetLangStr(845)), typeGroup);
    AllImagesRb->setObjectName("AllImagesRb");
    SpecificImagesRb = new QRadioButton(Q(GetLangStr(1708)), typeGroup);
    SpecificImagesRb->setObjectName("SpecificImagesRb");
    typeBox->addWidget(AllImagesRb);
    typeBox->addWidget(SpecificImagesRb);
    for (int i = 0; i < 7; ++i) {
        CategoryCbs[i] = new QCheckBox(Q(GetLangStr(kCategoryTexts[i])), typeGroup);
        CategoryCbs[i]->setObjectName(QString("CategoryCb%1").arg(1 << i));
        typeBox->addWidget(CategoryCbs[i]);
        connect(CategoryCbs[i], &QCheckBox::clicked, this, [this] {
            if (filling_) return;
            filling_ = true;
            SpecificImagesRb->setChecked(true);
            filling_ = false;
            Trigger(false);
        });
    }
    side->addWidget(typeGroup);
    side->addStretch();
    HelpBtn = new QPushButton(Q(GetLangStr(29)), this);
    HelpBtn->setObjectName("HelpBtn");
    HelpBtn->setIcon(QIcon::fromTheme("help-contents"));
    HelpBtn->setAutoDefault(false);
    side->addWidget(HelpBtn);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (OnHelp) OnHelp();
    });

    ImageList = new TClinicImagesListViewFrame(this);
    ImageList->setMinimumSize(760, 420);
    main->addWidget(ImageList, 1);
    ImageList->OnLoaded = [this] { ListLoaded(); };
    // The list takes Space and Enter for itself otherwise.
    ImageList->Tree()->installEventFilter(this);
    ImageList->OnDblClick = [this] { OpenSelected(); };

    for (QRadioButton* button : RangeRbs)
        connect(button, &QRadioButton::toggled, this, [this](bool On) {
            if (On) Trigger(false);
        });
    for (QRadioButton* button : {AllImagesRb, SpecificImagesRb})
        connect(button, &QRadioButton::toggled, this, [this](bool On) {
            if (On) Trigger(false);
        });

    startTimer_ = new QTimer(this);
    startTimer_->setSingleShot(true);
    startTimer_->setInterval(200);
    connect(startTimer_, &QTimer::timeout, this, [this] { Search(false); });
    RestoreFormPlacement(this);
}

TFindImagesForm::~TFindImagesForm()
{
    destroying_ = true;
    StoreFormPlacement(this);
}

int TFindImagesForm::Execute(int32_t ClinicID)
{
    state_ = LastState();
    if (state_.ClinicID != ClinicID || state_.Day == 0 || state_.CustomFrom == 0 || state_.CustomTo == 0) {
        const TDateTime today = Date();
        state_ = TState{};
        state_.ClinicID = ClinicID;
        state_.Day = today;
        state_.CustomFrom = IncMonth(today, -12);
        state_.CustomTo = today + 1;
    }
    StateToControls();
    const int result = exec();
    LastState() = state_;
    return result;
}

void TFindImagesForm::StateToControls()
{
    filling_ = true;
    RangeRbs[static_cast<size_t>(std::clamp(state_.RangeType, 0, 4))]->setChecked(true);
    (state_.Selection == ismSpecificImages ? SpecificImagesRb : AllImagesRb)->setChecked(true);
    for (int i = 0; i < 7; ++i) CategoryCbs[i]->setChecked((state_.CategoryBits & (1 << i)) != 0);
    DayLabel->setText(Q(ShortDateText(state_.Day)));
    RangeLabel->setText(Q(Format("%s --> %s", ShortDateText(state_.CustomFrom), ShortDateText(state_.CustomTo))));
    filling_ = false;
}

void TFindImagesForm::ControlsToState()
{
    for (int i = 0; i < 5; ++i)
        if (RangeRbs[static_cast<size_t>(i)]->isChecked()) state_.RangeType = i;
    state_.Selection = SpecificImagesRb->isChecked() ? ismSpecificImages : ismAllImages;
    state_.CategoryBits = 0;
    for (int i = 0; i < 7; ++i)
        if (CategoryCbs[i]->isChecked()) state_.CategoryBits |= static_cast<uint8_t>(1 << i);
}

void TFindImagesForm::Search(bool Forced)
{
    ControlsToState();
    TDateTime from = 0;
    TDateTime to = 0;
    RangeOfType(state_.RangeType, Date(), state_.Day, state_.CustomFrom, state_.CustomTo, from, to);
    TImageListFilter filter;
    filter.SelectionMode = state_.Selection;
    filter.CategoryBits = state_.CategoryBits;
    const bool reuse = ImageList->ClinicID() == state_.ClinicID &&
                       CanReuseLoaded(Forced, ImageList->LastLoadComplete(), from, to, ImageList->LoadedFrom(),
                                      ImageList->LoadedTo());
    if (reuse) {
        setWindowTitle(Q(GetLangStr(320)));
        ImageList->RequestAbort();
        filter.From = from;
        filter.To = to;
        ImageList->FilterLoaded(filter);
    } else {
        RunStep([&] { ImageList->LoadImages(database_, state_.ClinicID, filter, from, to); });
    }
    UpdateCaption();
}

void TFindImagesForm::UpdateCaption()
{
    const int32_t shown = ImageList->ShownCount();
    setWindowTitle(Q(GetLangStr(320) + " (" + (shown > 0 ? Format(GetLangStr(1780), shown) : GetLangStr(277)) + ")"));
}

void TFindImagesForm::Trigger(bool Forced)
{
    if (filling_) return;
    if (ImageList->IsBusy()) {
        ImageList->RequestAbort();
        pendingSearch_ = true;
        pendingForced_ = pendingForced_ || Forced;
        return;
    }
    Search(Forced);
}

void TFindImagesForm::ListLoaded()
{
    UpdateCaption();
    if (!pendingSearch_ || destroying_) return;
    const bool forced = pendingForced_;
    pendingSearch_ = false;
    pendingForced_ = false;
    Search(forced);
}

void TFindImagesForm::OpenSelected()
{
    const TSearchItem* item = ImageList->GetSelectedItem();
    if (item == nullptr || !OnOpenImage) return;
    OnOpenImage(*this, state_.ClinicID, item->VNumber, item->PatientID);
}

void TFindImagesForm::ChooseDay()
{
    TDateTimeDlgForm dialog(this);
    TDateTime day = state_.Day;
    if (!dialog.Execute(day) || day == 0) return;
    ControlsToState();
    state_.Day = day;
    state_.RangeType = rtOneDay;
    StateToControls();
    Search(false);
}

void TFindImagesForm::ChooseRange()
{
    TDateTimeRangeForm dialog(this);
    TDateTime from = state_.CustomFrom;
    TDateTime to = state_.CustomTo;
    if (!dialog.Execute(from, to) || from == 0 || to == 0) return;
    ControlsToState();
    state_.CustomFrom = from;
    state_.CustomTo = to;
    state_.RangeType = rtCustom;
    StateToControls();
    Search(false);
}

void TFindImagesForm::keyPressEvent(QKeyEvent* Event)
{
    switch (Event->key()) {
    case Qt::Key_F5:
        Trigger(true);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ImageList->GetSelectedItem() != nullptr) {
            OpenSelected();
            accept();
        }
        return;
    case Qt::Key_Space:
        OpenSelected();
        return;
    default:
        QDialog::keyPressEvent(Event);
    }
}

void TFindImagesForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    startTimer_->start();
}

void TFindImagesForm::reject()
{
    // Not while the list is reading: it must finish or abort first.
    if (ImageList->IsBusy()) {
        ImageList->RequestAbort();
        return;
    }
    QDialog::reject();
}

void TFindImagesForm::closeEvent(QCloseEvent* Event)
{
    if (ImageList->IsBusy()) {
        ImageList->RequestAbort();
        Event->ignore();
        return;
    }
    QDialog::closeEvent(Event);
}

bool TFindImagesForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == ImageList->Tree() && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F5) {
            keyPressEvent(static_cast<QKeyEvent*>(Event));
            return true;
        }
    }
    if (Event->type() == QEvent::MouseButtonRelease) {
        if (Watched == DayLabel) {
            ChooseDay();
            return true;
        }
        if (Watched == RangeLabel) {
            ChooseRange();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

}  // namespace orbenta
