/*
 * Builds the wizard window and moves it through four pages and a closing state. One page frame
 * exists at a time: GoToPage deletes the old one and builds the next from the form's fields, so
 * whatever must survive a page change is kept in the form and not in the widgets. Leaving the
 * folder page makes a new engine, and the list page and the installation both work on that one.
 * Next, Back and the end of the installation all change pages through GoToPage, and the automatic
 * run does nothing but click Next.
 */
#include "installers/driver_setup/SetupForm.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/DialogParts.h"
#include "installers/driver_setup/DriverSetupProgram.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/StringList.h"

namespace orbenta {

namespace {

constexpr int32_t kSelectDatabaseText = 1543;

struct TPageTexts {
    const char* Title;
    const char* Description;
};
// Indexed by page number, 0 to 3. Page 4 has no entry, which is why GoToPage returns before
// reading the table.
constexpr TPageTexts kPages[] = {
    {"Data folder", "Select the Orbenta data folder"},
    {"Dependencies", "Click next to install the missing drivers"},
    {"Installing", "Installing the drivers"},
    {"Finish", "Click Finish to close the installer"},
};

}  // namespace

TSelectSharedFolderFrame::TSelectSharedFolderFrame(QWidget* Owner) : QWidget(Owner)
{
    setObjectName("SelectSharedFolderFrame");
    FolderEdit = new QLineEdit(this);
    FolderEdit->setObjectName("FolderEdit");
    BrowseBtn = FolderButton(this, "BrowseBtn");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Data folder:", this));
    layout->addLayout(FieldWithButton(FolderEdit, BrowseBtn));
    layout->addStretch();
    connect(BrowseBtn, &QToolButton::clicked, this, [this] {
        const std::string folder = ChooseFolder(this, GetLangStr(kSelectDatabaseText), S(FolderEdit->text()));
        // An empty answer from the folder dialog keeps the text that is there.
        if (!folder.empty()) FolderEdit->setText(Q(folder));
    });
}

TDepsToBeInstalledFrame::TDepsToBeInstalledFrame(QWidget* Owner) : QWidget(Owner)
{
    setObjectName("DepsToBeInstalledFrame");
    DependenciesList = new QListWidget(this);
    DependenciesList->setObjectName("DependenciesList");
    (new QVBoxLayout(this))->addWidget(DependenciesList);
}

TInstallProgressFrame::TInstallProgressFrame(QWidget* Owner) : QWidget(Owner)
{
    setObjectName("InstallProgressFrame");
    InstallingLabel = new QLabel("Installing dependencies", this);
    InstallingLabel->setObjectName("InstallingLabel");
    // Stays greyed until Install finds something to do.
    InstallingLabel->setEnabled(false);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(InstallingLabel);
    layout->addWidget(ProgressBar);
    layout->addStretch();
}

TFinishFrame::TFinishFrame(QWidget* Owner) : QWidget(Owner)
{
    setObjectName("FinishFrame");
    ResultLabel = new QLabel(this);
    ResultLabel->setObjectName("ResultLabel");
    ErrorsList = new QListWidget(this);
    ErrorsList->setObjectName("ErrorsList");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ResultLabel);
    layout->addWidget(ErrorsList, 1);
}

TSetupForm::TSetupForm(const TDriverSetupWizardArgs& Args, const TPackageTools& Tools, TDriverSetupLog& Log,
                       QWidget* Owner)
    : QDialog(Owner), programFolder_(Args.ProgramFolder), sharedFolder_(Args.SharedFolder), autoNext_(Args.AutoNext),
      tools_(Tools), log_(Log)
{
    setObjectName("SetupForm");
    setWindowTitle("Install Orbenta database drivers");
    TitleLabel = new QLabel(this);
    TitleLabel->setObjectName("TitleLabel");
    QFont large = TitleLabel->font();
    large.setPointSizeF(large.pointSizeF() * 1.5);
    large.setBold(true);
    TitleLabel->setFont(large);
    DescriptionLabel = new QLabel(this);
    DescriptionLabel->setObjectName("DescriptionLabel");
    PagePanel = new QWidget(this);
    PagePanel->setObjectName("PagePanel");
    new QVBoxLayout(PagePanel);
    BackBtn = new QPushButton("< Back", this);
    BackBtn->setObjectName("BackBtn");
    NextFinishBtn = new QPushButton("Next >", this);
    NextFinishBtn->setObjectName("NextFinishBtn");
    NextFinishBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BackBtn);
    buttons->addWidget(NextFinishBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TitleLabel);
    layout->addWidget(DescriptionLabel);
    layout->addWidget(PagePanel, 1);
    layout->addLayout(buttons);
    resize(520, 360);

    connect(NextFinishBtn, &QPushButton::clicked, this, [this] { NextFinishBtnClick(); });
    connect(BackBtn, &QPushButton::clicked, this, [this] { BackBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Only the two folder errors are caught: the window then opens without an engine and the user
    // can enter a folder on the first page. On success the folder the engine found becomes that
    // page's starting text.
    try {
        MakeInstaller();
        sharedFolder_ = installer_->SharedFolder();
    } catch (const EObExeDir& Error) {
        ShowWarningMsg(Error.what());
    } catch (const ESharedFolder& Error) {
        ShowWarningMsg(Error.what());
    }
}

// Defined here because destroying the unique_ptr needs the complete engine type, which the header
// only declares.
TSetupForm::~TSetupForm() = default;

void TSetupForm::MakeInstaller()
{
    // The old engine goes first, and the new one is stored only after its folder has been read.
    // When that throws, installer_ is null and not half made.
    installer_.reset();
    auto installer = std::make_unique<TMyObClientDependencyInstaller>(tools_, log_);
    // An empty shared folder, also one cleared on the first page, falls back to the program
    // folder.
    if (!sharedFolder_.empty())
        installer->CreateFromSharedFolder(sharedFolder_);
    else
        installer->CreateFromProgramFolder(programFolder_);
    installer_ = std::move(installer);
}

void TSetupForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // A window hidden and shown again gets this event again; only the first time, with page_ still
    // -1, starts the wizard.
    if (page_ >= 0) return;
    GoToPage(0);
    // Queued so that the show event can finish first: AutoRun loops until the wizard ends.
    if (autoNext_) QTimer::singleShot(0, this, [this] { AutoRun(); });
}

void TSetupForm::GoToPage(int Page)
{
    // Pointers into the old page are dead from here on, so callers read its fields before they
    // call. frame_ is cleared because page 4 returns without building a new one.
    delete frame_;
    frame_ = nullptr;
    page_ = Page;
    if (Page > 3) return;
    TitleLabel->setText(kPages[Page].Title);
    DescriptionLabel->setText(kPages[Page].Description);
    switch (Page) {
    case 0: {
        auto* frame = new TSelectSharedFolderFrame(PagePanel);
        frame->FolderEdit->setText(Q(sharedFolder_));
        frame_ = frame;
        break;
    }
    case 1: {
        auto* frame = new TDepsToBeInstalledFrame(PagePanel);
        // The list follows the order of AllClientDependencies. With nothing missing it stays
        // empty, and Next still leads on.
        if (installer_)
            for (const TObClientDependency dependency : AllClientDependencies)
                if (installer_->ToInstall().count(dependency))
                    frame->DependenciesList->addItem(Q(ClientDependencyDescription(dependency)));
        frame_ = frame;
        break;
    }
    case 2:
        frame_ = new TInstallProgressFrame(PagePanel);
        // Queued and not called directly: Install ends in GoToPage(3), which would delete this
        // frame before the code below has put it into the layout and set the buttons for page 2.
        QTimer::singleShot(0, this, [this] { Install(); });
        break;
    default: {
        auto* frame = new TFinishFrame(PagePanel);
        frame->ResultLabel->setText(result_ ? "The installation completed successfully."
                                            : "The installation had errors.");
        TStringList lines;
        // The error text may hold several lines; each becomes an entry of its own.
        lines.SetText(errorText_);
        for (int i = 0; i < lines.Count(); ++i) frame->ErrorsList->addItem(Q(lines[i]));
        frame->ErrorsList->setVisible(!result_);
        frame_ = frame;
        break;
    }
    }
    PagePanel->layout()->addWidget(frame_);
    BackBtn->setVisible(Page >= 1);
    // AutoRun takes the disabled button as the sign to process events instead of clicking.
    NextFinishBtn->setEnabled(Page != 2);
    NextFinishBtn->setText(Page == 3 ? "&Finish" : "&Next");
}

void TSetupForm::NextFinishBtnClick()
{
    if (page_ == 0) {
        // The cast relies on page 0 always having this frame type. The text is read first because
        // GoToPage deletes the field.
        sharedFolder_ = S(static_cast<TSelectSharedFolderFrame*>(frame_)->FolderEdit->text());
        try {
            MakeInstaller();
        } catch (const std::exception& Error) {
            log_.WriteLine(Error.what());
            ShowErrorMsg(Error.what());
            return;
        }
    }
    if (page_ == 3) {
        // Page 4 ends AutoRun's loop; accept() then closes the window, after a failed installation
        // too.
        GoToPage(4);
        accept();
        return;
    }
    GoToPage(page_ + 1);
}

void TSetupForm::BackBtnClick()
{
    if (page_ == 0) return;
    // Entering page 2 starts an installation, so Back from the outcome skips it: 3 goes to 1, and
    // 1 goes to 0.
    GoToPage(page_ == 3 ? 1 : page_ - 1);
}

void TSetupForm::Install()
{
    result_ = true;
    errorText_.clear();
    if (installer_ && !installer_->ToInstall().empty()) {
        static_cast<TInstallProgressFrame*>(frame_)->InstallingLabel->setEnabled(true);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            installer_->InstallAll();
        } catch (const std::exception& Error) {
            // The outcome is kept in the form for the last page. Catching here also keeps the
            // exception out of Qt's event loop and lets the override cursor be restored, which has
            // to happen once for each time it is set.
            result_ = false;
            errorText_ = Error.what();
        }
        QApplication::restoreOverrideCursor();
    }
    GoToPage(3);
}

void TSetupForm::AutoRun()
{
    repaint();
    // A full run goes 0, 1, 2, 3, 4. On page 2 Next is disabled, so events are processed for up to
    // 50 ms at a time, which is what lets the queued Install start. The visibility check ends the
    // loop when the window is closed on the way.
    while (page_ != 4 && isVisible()) {
        if (!NextFinishBtn->isEnabled()) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            continue;
        }
        const int before = page_;
        NextFinishBtn->click();
        // A page that refuses to be left (a shared folder that cannot be read) waits for the user.
        if (page_ == before) break;
    }
}

bool RunSetupWizard(const TDriverSetupWizardArgs& Args, const TPackageTools& Tools, TDriverSetupLog& Log)
{
    TSetupForm form(Args, Tools, Log);
    // Finish accepts the dialog after a failed installation too, so the outcome is asked for
    // separately. Succeeded() alone would not do either: result_ starts as true, also for a wizard
    // that is cancelled on its first page.
    return form.exec() == QDialog::Accepted && form.Succeeded();
}

}  // namespace orbenta
