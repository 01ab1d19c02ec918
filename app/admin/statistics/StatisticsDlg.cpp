/*
 * Builds a fixed-size dialog of read-only number fields and fills them from the storage once the
 * dialog has appeared. ShowStatisticsDialog runs it modally; its first show event queues one
 * zero-delay timer shot, which calls CountAll through RunStep. CountAll writes each number as soon
 * as it is known, the totals first and then the ranges of ImageClasses. Help contexts travel as a
 * dynamic property on the widgets and are read back when F1 is pressed.
 */
#include "app/admin/statistics/StatisticsDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "foundation/util/CursorStack.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/DbServiceConnections.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

namespace {

// The arrays of five share one index with ImageClasses, PhotoEdits and PatEdits, so reordering one
// alone would put counts under the wrong heading. Index 2, for instance, joins PhotoImpEdit,
// PatImpEdit, PanosLabel, text 622 and the range 21000 to 21999.
const char* const kPhotoEditNames[5] = {"PhotoXrEdit", "PhotoIoEdit", "PhotoImpEdit", "PhotoCephEdit", "PhotoDocEdit"};
const char* const kPatEditNames[5] = {"PatXrEdit", "PatIoEdit", "PatImpEdit", "PatCephEdit", "PatDocEdit"};
const char* const kClassLabelNames[5] = {"XraysLabel", "ColorsLabel", "PanosLabel", "CephsLabel", "DocsLabel"};
const int32_t kClassTexts[5] = {620, 217, 622, 623, 624};
constexpr int32_t kHelpContext = 21315;
constexpr int32_t kTotalPatientsHelp = 4300;
constexpr int32_t kTotalImagesHelp = 4301;
constexpr int32_t kClassHelp = 4312;
const char* const kHelpProperty = "helpContext";

// The parent widget owns the field. Read-only still lets it take the focus, which is how F1 finds
// the help context stored here.
QLineEdit* NumberField(QWidget* Parent, const char* Name, int32_t HelpContext)
{
    auto* field = new QLineEdit(Parent);
    field->setObjectName(Name);
    field->setReadOnly(true);
    field->setAlignment(Qt::AlignRight);
    field->setProperty(kHelpProperty, HelpContext);
    return field;
}

QLabel* Label(QWidget* Parent, const char* Name, const std::string& Text)
{
    auto* label = new QLabel(Q(Text), Parent);
    label->setObjectName(Name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Writes the number and paints it at once, so the user sees the counting go on.
void Show(QLineEdit* Field, int32_t Value)
{
    Field->setText(QString::number(Value));
    // repaint() draws synchronously; update() would only queue a paint event, which has to wait
    // until CountAll returns to the event loop.
    Field->repaint();
}

}  // namespace

// The ranges do not overlap, but they follow the column order and not the numeric order: 20000 to
// 20999 comes last. An index such as 23000 falls in no range, so the class counts need not add up
// to the total.
const std::array<TStatisticsForm::TImageClass, 5>& TStatisticsForm::ImageClasses()
{
    static const std::array<TImageClass, 5> classes{
        {{0, 9999}, {10000, 19999}, {21000, 21999}, {22000, 22999}, {20000, 20999}}};
    return classes;
}

TStatisticsForm::TStatisticsForm(QWidget* Parent, TDbConnection* Storage, int32_t ClinicID)
    : QDialog(Parent), storage_(Storage), clinicId_(ClinicID)
{
    setObjectName("StatisticsForm");
    setWindowTitle(Q(GetLangStr(615)));
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    auto* grid = new QGridLayout;
    TotalPatEdit = NumberField(this, "TotalPatEdit", kTotalPatientsHelp);
    TotalPhotoEdit = NumberField(this, "TotalPhotoEdit", kTotalImagesHelp);
    // The totals show 0 from the start and keep it when CountAll returns early; the class fields
    // stay blank until they are counted.
    TotalPatEdit->setText("0");
    TotalPhotoEdit->setText("0");
    grid->addWidget(Label(this, "TotPatientsLabel", GetLangStr(616)), 0, 0);
    grid->addWidget(TotalPatEdit, 0, 1);
    grid->addWidget(Label(this, "TotPhotosLabel", GetLangStr(617)), 1, 0);
    grid->addWidget(TotalPhotoEdit, 1, 1);
    grid->addWidget(Label(this, "PhotosLabel", GetLangStr(619)), 3, 0);
    grid->addWidget(Label(this, "PatientsLabel", GetLangStr(618)), 4, 0);
    // Column 0 holds the row captions, so class i sits in column i + 1.
    for (int i = 0; i < 5; ++i) {
        QLabel* head = Label(this, kClassLabelNames[i], GetLangStr(kClassTexts[i]));
        head->setAlignment(Qt::AlignCenter);
        head->setProperty(kHelpProperty, kClassHelp);
        grid->addWidget(head, 2, i + 1);
        PhotoEdits[static_cast<size_t>(i)] = NumberField(this, kPhotoEditNames[i], kClassHelp);
        PatEdits[static_cast<size_t>(i)] = NumberField(this, kPatEditNames[i], kClassHelp);
        grid->addWidget(PhotoEdits[static_cast<size_t>(i)], 3, i + 1);
        grid->addWidget(PatEdits[static_cast<size_t>(i)], 4, i + 1);
    }
    CloseBtn = new QPushButton(Q(GetLangStr(371)), this);
    CloseBtn->setObjectName("CloseBtn");
    CloseBtn->setIcon(QIcon::fromTheme("window-close"));
    CloseBtn->setDefault(true);
    HelpBtn = new QPushButton(Q(GetLangStr(29)), this);
    HelpBtn->setObjectName("HelpBtn");
    HelpBtn->setIcon(QIcon::fromTheme("help-contents"));
    // Without auto-default, Enter still closes the dialog when the focus is on the help button.
    HelpBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (OnHelp) OnHelp(kHelpContext);
    });
}

void TStatisticsForm::CountAll()
{
    if (storage_ == nullptr || !storage_->IsConnected()) return;
    const IntfPtr<IO3DbReadConnection> read = storage_->GetInterface<IO3DbReadConnection>();
    const IntfPtr<IO3DbReadAdvancedConnection> advanced = storage_->GetInterface<IO3DbReadAdvancedConnection>();
    const IntfPtr<IO3DbStatisticsConnection> statistics = storage_->GetInterface<IO3DbStatisticsConnection>();
    // Checked before the first Show, so the exception leaves the fields as the constructor set
    // them.
    if (!statistics) throw Exception("Database does not support IO3DbStatisticsConnection interface");

    // The storage's own count is preferred; without that interface the patient list is walked, one
    // per row. With neither interface the total stays 0.
    int32_t patients = 0;
    if (advanced) {
        patients = advanced->ClinicPatientCount(clinicId_);
    } else if (read) {
        IntfPtr<IObDbDataSet> rows = read->SelectPatientList(clinicId_);
        for (; rows && !rows->Eof(); rows->Next()) ++patients;
    }
    Show(TotalPatEdit, patients);
    Show(TotalPhotoEdit, statistics->ClinicImageCount(clinicId_));

    const IntfPtr<IInterface> cursor = AutoHourGlass();  // restored also when a count fails
    for (size_t i = 0; i < ImageClasses().size(); ++i) {
        int32_t classPatients = 0;
        int32_t classImages = 0;
        statistics->ClinicPocketIndexRangeCounts(clinicId_, ImageClasses()[i].First, ImageClasses()[i].Last,
                                                 classPatients, classImages);
        Show(PhotoEdits[i], classImages);
        Show(PatEdits[i], classPatients);
    }
}

void TStatisticsForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (counted_) return;
    // Set before the timer is queued, because a dialog can get further show events, after being
    // minimised for example, and those must not count again.
    counted_ = true;
    // Counted once the frame is on the screen, so the user sees the dialog while it counts.
    QTimer::singleShot(0, this, [this] {
        // Paints the whole dialog first, since the counting then holds up the event loop.
        repaint();
        RunStep([this] { CountAll(); });
    });
}

void TStatisticsForm::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F1) {
        const QWidget* focused = focusWidget();
        // A focused widget without the property, such as a button, gives an invalid variant and so
        // the general context 21315; the total patients field gives 4300.
        const QVariant context = focused ? focused->property(kHelpProperty) : QVariant();
        if (OnHelp) OnHelp(context.isValid() ? context.toInt() : kHelpContext);
        return;
    }
    QDialog::keyPressEvent(Event);
}

void ShowStatisticsDialog(QWidget* MainWindow, TDbConnection* Storage, int32_t ClinicID,
                          std::function<void(int32_t HelpContext)> Help)
{
    TStatisticsForm dialog(MainWindow, Storage, ClinicID);
    // Set before exec(), which returns only when the dialog has closed.
    dialog.OnHelp = std::move(Help);
    dialog.exec();
}

}  // namespace orbenta
