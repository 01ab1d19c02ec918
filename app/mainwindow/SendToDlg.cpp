/*
 * Builds the notes dialog in code and formats the notification text from its fields. The dialog
 * itself sends nothing: Send and Cancel just end it with accept or reject, and the caller reads
 * the edits and passes their texts to AdminNotesNotification. The window placement is loaded at
 * the end of construction and saved on destruction.
 */
#include "app/mainwindow/SendToDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

QString SendToText(int32_t Number) { return QString::fromStdString(GetLangStr(Number)); }

}  // namespace

TSendToDlg::TSendToDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("SendToDlg");
    setWindowTitle(SendToText(982));
    // The dialog is the parent of each field and so deletes it; the member pointers do not own
    // anything.
    const auto edit = [this](const char* Name) {
        auto* line = new QLineEdit(this);
        line->setObjectName(Name);
        return line;
    };
    // Takes the edit as an argument, so the edits must be created before their labels. As its
    // buddy, the edit gets the focus when the label's text holds a mnemonic and the user presses
    // it.
    const auto label = [this](const char* Name, int32_t Text, QLineEdit* Buddy) {
        auto* caption = new QLabel(SendToText(Text) + ":", this);
        caption->setObjectName(Name);
        caption->setBuddy(Buddy);
        return caption;
    };
    toothposedit = edit("toothposedit");
    codeedit = edit("codeedit");
    notesedit = edit("notesedit");
    ToothLabel = label("ToothLabel", 133, toothposedit);
    CodeLabel = label("CodeLabel", 839, codeedit);
    NotesLabel = label("NotesLabel", 143, notesedit);
    auto* grid = new QGridLayout;
    grid->addWidget(ToothLabel, 0, 0);
    grid->addWidget(toothposedit, 0, 1);
    grid->addWidget(CodeLabel, 1, 0);
    grid->addWidget(codeedit, 1, 1);
    grid->addWidget(NotesLabel, 2, 0);
    grid->addWidget(notesedit, 2, 1);
    notesedit->setMinimumWidth(320);

    sendbtn = new QPushButton(SendToText(436), this);
    sendbtn->setObjectName("sendbtn");
    // Enter in one of the edits therefore sends the notes.
    sendbtn->setDefault(true);
    cancelbtn = new QPushButton(SendToText(119), this);
    cancelbtn->setObjectName("cancelbtn");
    HelpBtn = new QPushButton(SendToText(29), this);
    HelpBtn->setObjectName("HelpBtn");
    HelpBtn->setIcon(QIcon::fromTheme("help-contents"));
    // Push buttons in a dialog are auto-default in Qt, so Help would otherwise become the button
    // that Enter presses while it has the focus.
    HelpBtn->setAutoDefault(false);
    connect(sendbtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelbtn, &QPushButton::clicked, this, &QDialog::reject);
    // OnHelp is looked up at the click, so it may be set after construction; while it is empty the
    // button does nothing.
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (OnHelp) OnHelp();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sendbtn);
    buttons->addWidget(cancelbtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    // The grid and the button row were made without a parent; adding them here hands them to the
    // dialog's layout.
    layout->addLayout(grid);
    layout->addLayout(buttons);
    toothposedit->setFocus();
    // Done last, when the widgets and layouts that determine the dialog's size exist. Without a
    // settings manager the dialog opens at its default placement.
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

TSendToDlg::~TSendToDlg()
{
    // Runs however the dialog was closed, so the placement is also kept after a cancel.
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
}

std::string AdminNotesNotification(int32_t ClinicId, const std::string& PatientSrcId, const std::string& Teeth,
                                   const std::string& Code, const std::string& Notes)
{
    // Clinic 3, patient "P17", teeth "11", code "A1" and note "check" give
    // "adminnotes|3|P17|11|A1|check". An empty text leaves its place between the bars, so the
    // later fields keep their positions.
    return Format("adminnotes|%d|%s|%s|%s|%s", ClinicId, PatientSrcId, Teeth, Code, Notes);
}

}  // namespace orbenta
