// The program's own parameters, and the link texts of the window's channels.
#include <QCoreApplication>
#include <QStringList>

#include "app/mainwindow/CommandLineMessages.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowLinks.h"
#include "app/mainwindow/ObWindowMessages.h"

namespace orbenta {

// Tells the caller whether there were parameters, not whether they succeeded: with none it returns
// false before anything is processed, otherwise the free ProcessCommandLine gets the complete list
// together with the window's messages_ and the answer is true.
bool TObWindow::ProcessProgramParameters()
{
    QStringList arguments = QCoreApplication::arguments();
    // Qt puts the program itself first, so a start as "program a b" passes on just a and b. The
    // test for an empty list is needed because removeFirst must not be called on one.
    if (!arguments.isEmpty()) arguments.removeFirst();
    std::vector<std::string> parameters;
    for (const QString& argument : arguments) parameters.push_back(argument.toStdString());
    if (parameters.empty()) return false;
    orbenta::ProcessCommandLine(parameters, *messages_);
    return true;
}

bool TObWindow::ExecuteLinkCommand(const std::string& Text, bool CheckFields, int32_t& Result, std::string& Answer)
{
    return links_->ExecuteLinkCommand(Text, CheckFields, Result, Answer);
}

void TObWindow::HandleLinkTextLines(const std::string& Text) { links_->HandleLinkTextLines(Text); }

void TObWindow::SearchBitewings(int32_t Flags) { links_->SearchBitewings(Flags); }

TLinkReply TObWindow::ExecuteLinkCommandForPeer(const std::string& Text) { return links_->ExecuteLinkCommandForPeer(Text); }

TRoleMgr* TObWindow::RoleManager() const { return core_.GetRoleMgr(); }

std::string TObWindow::TakeLinkPendingTeeth() { return links_->TakePendingTeeth(); }

}  // namespace orbenta
