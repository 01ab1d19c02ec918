/*
 * Sorts the module libraries of a folder into two tables, by whether the program's manager finds a
 * module for the file name. Fill reads each library's note: a loaded module goes to lvModules,
 * another library with a note to lvNotLoaded, and one with neither only to the log. ShowForFolder
 * fills the tables before it opens the modal dialog. program_ is a reference, so the manager must
 * outlive the dialog.
 */
#include "acquisition/config/filedlg/XrayModulesInfoDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <optional>

#include "acquisition/loader/MxModuleInfo.h"
#include "acquisition/loader/MxModulesCache.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "platform/win/PluginNote.h"

namespace orbenta {

namespace {

// The order of the text numbers in Headers fixes the columns, and the cells given to AddRow must
// follow the same order.
QTreeWidget* List(const std::vector<int>& Headers, const char* Name, QWidget* Parent)
{
    auto* list = new QTreeWidget(Parent);
    list->setObjectName(Name);
    list->setRootIsDecorated(false);
    QStringList labels;
    for (const int id : Headers) labels << LangText(id);
    list->setHeaderLabels(labels);
    return list;
}

QLabel* Label(const QString& Caption, const char* Name, QWidget* Parent)
{
    auto* label = new QLabel(Caption, Parent);
    label->setObjectName(Name);
    return label;
}

void AddRow(QTreeWidget& List, const std::vector<std::string>& Cells)
{
    // Creating the item with the tree as parent appends it and makes the tree its owner.
    auto* row = new QTreeWidgetItem(&List);
    // Names and versions come from the library files: shown as plain text.
    for (size_t i = 0; i < Cells.size(); ++i) row->setText(static_cast<int>(i), QString::fromStdString(Cells[i]));
}

}  // namespace

TXrayModulesInfoDlg::TXrayModulesInfoDlg(TMxXRayModuleManager& Program, QWidget* Parent, TShowHelp ShowHelp)
    : QDialog(Parent), program_(Program)
{
    setObjectName("XrayModulesInfoDlg");
    setWindowTitle(LangText(1598));
    LoadedModulesText = Label(LangText(1599, ":"), "LoadedModulesText", this);
    lvModules = List({1483, 2, 1601, 1600}, "lvModules", this);
    NotLoadedModulesText = Label(LangText(1597, ":"), "NotLoadedModulesText", this);
    // The fifth column has the same caption as lbInterfaceVersionTitle, so a library's interface
    // version can be compared with the program's own, shown below the tables.
    lvNotLoaded = List({1483, 2, 1601, 1600, 3203}, "lvNotLoaded", this);
    lbInterfaceVersionTitle = Label(LangText(3203, ":"), "lbInterfaceVersionTitle", this);
    lbInterfaceVersion = Label(QString::number(MxInterfaceVersion), "lbInterfaceVersion", this);
    closebtn = new QPushButton(QIcon::fromTheme("window-close"), LangText(371), this);
    closebtn->setObjectName("closebtn");
    closebtn->setDefault(true);
    HelpBtn = MakeHelpButton(LangText(29), std::move(ShowHelp), this);

    auto* version = new QHBoxLayout;
    version->addWidget(lbInterfaceVersionTitle);
    version->addWidget(lbInterfaceVersion);
    version->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(closebtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LoadedModulesText);
    layout->addWidget(lvModules, 1);
    layout->addWidget(NotLoadedModulesText);
    layout->addWidget(lvNotLoaded, 1);
    layout->addLayout(version);
    layout->addLayout(buttons);
    connect(closebtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TXrayModulesInfoDlg::ShowForFolder(const std::string& Folder)
{
    Fill(Folder);
    exec();
}

void TXrayModulesInfoDlg::Fill(const std::string& Folder)
{
    folder_ = Folder;
    // Both tables are emptied first, so Fill can be called again for the same or another folder.
    lvModules->clear();
    lvNotLoaded->clear();
    for (const TFileInfo& library : ListMxLibraries(Folder)) {
        const std::string path = (std::filesystem::path(Folder) / library.Name).string();
        std::string problem;
        const std::optional<TPluginNote> note = ReadPluginNote(path, problem);
        // This test comes before the one for the note, so a loaded module is listed even without a
        // note. Its version and build time are then blank.
        if (IXRayModule* module = program_.FindModuleByFileName(library.Name)) {
            AddRow(*lvModules, {module->GetModuleDescription(), note ? note->Version : "", note ? note->BuildTime : "", path});
            continue;
        }
        if (!note) {
            // Without its note the library could say what it is only by running it.
            CoreLogMessage(Format("Mx DLL %s does not have 'GetMxIntfVersion' function", path), lcDevice, llInfo);
            continue;
        }
        // The description can only be asked of a loaded module, so the file name without its
        // extension stands in: "abc.dll" is listed as "abc". The cells after it follow the header
        // order of lvNotLoaded.
        AddRow(*lvNotLoaded, {std::filesystem::path(library.Name).stem().string(), note->Version, note->BuildTime, path,
                              std::to_string(NoteInterfaceVersion(*note))});
    }
}

}  // namespace orbenta
