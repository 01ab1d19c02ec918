// A process for the tests of the program entry. "lastimage <folder> <count>": takes <count> image
// names of clinic 12, patient P001 from the last-image keeper and prints them.
// The single-instance modes: "first <number> <file>": becomes the instance, prints
// "ready", serves clients until one has woken it, writes the number of wakes and the arguments
// handed over (each as its length, ":" and its bytes, on a line of its own) to <file> and ends.
// "second <args...>": reads the switches as the program does and, when an instance of that number
// runs, hands the arguments over and ends with 0; ends with 3 when it became the instance itself.
// "endhanging <exe>": ends the instances of <exe> that hang, as a starting program does with
// TerminateHangingOrbenta, and prints how many it ended.
// "send <exe> <number> command <item> <control>" and "send <exe> <number> copydata <kind> <text>":
// another program of the user sending the instance of <exe> a remote-control command or copied
// data; ends with 0 when the instance took it, else 1. "send <exe> <number> link <text> <file>": a
// link text whose reply the sender reads: prints "<handled>|<result>|<answer>|<tag>|<bytes>" and
// writes the image handed over to <file>; ends with 0 when a reply came.
// "click <item> <program> <arguments...>": the whole program, as Orbenta runs it with the
// arguments (under this process's own name, as <program> would run under its own, with
// "ob_entry_test_child.ini" as its default program ini); once its main window shows and the menu
// item named <item> is there and the window is ready, the item is clicked as a user whose role
// allows it would, and "clicked <item>" is printed. The program then runs on until it is ended.
// "drive <step>... -- <program> <arguments...>": the whole program as with "click", driven by a
// user through the steps in turn, each printed as "step <step>" when it is taken:
// "click:<item>" clicks a menu item once it is there and enabled; "type:<name>:<text>" types the
// text into the widget of that name in the modal dialog shown, then Return; "keys:<name>:<keys>"
// presses the keys ("Up", "Down", "Return", separated by ",") on that widget; "box" presses Return
// in the next message box shown, printing its text first as "box <text>"; "throw" clicks a command of
// the window that fails with an exception nobody catches.
// "dbus <text>...": a practice program on the session bus: calls AdminCommand with each text in
// turn on one connection and prints "<result>|<answer>" for each; ends with 0 when every call was
// answered.
// "xopos": a control program on the session bus: calls Advise on the remote control, prints
// "advised", then prints each state signal it receives as "<signal> <active>" until it is ended.
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>

#include "app/OrbentaProgram.h"
#include "app/mainwindow/ObWindow.h"
#include "app/core/ProgramEntry.h"
#include "app/core/SaveLastImage.h"
#include "app/core/SingleInstance.h"
#include "app/mainwindow/HangingInstances.h"

using namespace orbenta;

// Prints the remote control's state signals as they arrive.
class TXoPosSignalPrinter : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void Print(const QDBusMessage& Message)
    {
        const QList<QVariant> args = Message.arguments();
        std::printf("%s %d\n", Message.member().toStdString().c_str(), args.isEmpty() ? -1 : args[0].toInt());
        std::fflush(stdout);
    }
};

namespace {

// Runs the program and clicks Item (see above); the program's exit code.
int RunAndClick(const std::string& Item, int argc, char** argv)
{
    QTimer* clicker = nullptr;
    return RunOrbentaProgram(argc, argv, [&] {
        clicker = new QTimer(qApp);
        clicker->setInterval(50);
        QObject::connect(clicker, &QTimer::timeout, [&clicker, Item] {
            TObWindow* window = ObWindow();
            if (window == nullptr || !window->isVisible() || !window->IsReady()) return;
            QAction* action = window->findChild<QAction*>(QString::fromStdString(Item));
            if (action == nullptr) return;
            clicker->stop();
            // As a click of a user whose role allows the item: the item's own command runs.
            emit action->triggered(false);
            std::printf("clicked %s\n", Item.c_str());
            std::fflush(stdout);
        });
        clicker->start();
    });
}

// The widget named Name inside the modal dialog that is shown, or none.
QWidget* DrivenModalChild(const std::string& Name)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return nullptr;
    QWidget* child = modal->findChild<QWidget*>(QString::fromStdString(Name));
    return child != nullptr && child->isVisible() ? child : nullptr;
}

Qt::Key DrivenKey(const QString& Name)
{
    if (Name == "Up") return Qt::Key_Up;
    if (Name == "Down") return Qt::Key_Down;
    return Qt::Key_Return;
}

// Takes Step when what it needs is shown; false while it is not yet.
bool TakeDriveStep(const std::string& Step, const std::function<void()>& Taken)
{
    const QString text = QString::fromStdString(Step);
    const QString kind = text.section(':', 0, 0);
    if (kind == "click") {
        TObWindow* window = ObWindow();
        if (window == nullptr || !window->isVisible() || !window->IsReady()) return false;
        QAction* action = window->findChild<QAction*>(text.section(':', 1));
        if (action == nullptr || !action->isEnabled()) return false;
        Taken();
        emit action->triggered(false);  // may run a modal dialog: the next step is queued already
        return true;
    }
    if (kind == "throw") {
        // A command of the window that fails with an exception nobody catches, clicked.
        TObWindow* window = ObWindow();
        if (window == nullptr || !window->isVisible() || !window->IsReady()) return false;
        auto* command = new QAction(window);
        QObject::connect(command, &QAction::triggered, window, [] { throw std::runtime_error("The command failed"); });
        Taken();
        QTimer::singleShot(0, command, [command] { command->trigger(); });
        return true;
    }
    if (kind == "box") {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return false;
        std::printf("box %s\n", box->text().toStdString().c_str());
        Taken();
        QTest::keyClick(box, Qt::Key_Return);
        return true;
    }
    QWidget* target = DrivenModalChild(text.section(':', 1, 1).toStdString());
    if (target == nullptr) return false;
    Taken();
    if (kind == "type") {
        QTest::keyClicks(target, text.section(':', 2));
        QTest::keyClick(target, Qt::Key_Return);
    } else {
        for (const QString& key : text.section(':', 2).split(',')) QTest::keyClick(target, DrivenKey(key));
    }
    return true;
}

// Polls for step Index of Steps; a step taken queues the next poll before it acts, since a
// dialog it opens runs its own event loop until a later step closes it.
void PollDriveStep(std::shared_ptr<const std::vector<std::string>> Steps, size_t Index)
{
    if (Index >= Steps->size()) return;
    const std::string& step = (*Steps)[Index];
    const bool taken = TakeDriveStep(step, [Steps, Index, step] {
        std::printf("step %s\n", step.c_str());
        std::fflush(stdout);
        QTimer::singleShot(50, qApp, [Steps, Index] { PollDriveStep(Steps, Index + 1); });
    });
    if (!taken) QTimer::singleShot(50, qApp, [Steps, Index] { PollDriveStep(Steps, Index); });
}

int RunAndDrive(std::vector<std::string> Steps, int argc, char** argv)
{
    auto steps = std::make_shared<const std::vector<std::string>>(std::move(Steps));
    return RunOrbentaProgram(argc, argv, [steps] { QTimer::singleShot(50, qApp, [steps] { PollDriveStep(steps, 0); }); });
}

int ListenToXoPos(char* Name)
{
    int argc = 1;
    char* argv[] = {Name, nullptr};
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    TXoPosSignalPrinter printer;
    for (const char* signal : {"OnPatientState", "OnVideoInputState", "OnXrayInputState"})
        if (!bus.connect("org.orbenta.Orbenta", "/xopos", "org.orbenta.Iob3XoPosServer", signal, &printer,
                         SLOT(Print(QDBusMessage))))
            return 1;
    const QDBusMessage reply = bus.call(
        QDBusMessage::createMethodCall("org.orbenta.Orbenta", "/xopos", "org.orbenta.Iob3XoPosServer", "Advise"),
        QDBus::Block, 60000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        std::printf("error %s\n", reply.errorMessage().toStdString().c_str());
        return 1;
    }
    std::printf("advised\n");
    std::fflush(stdout);
    return app.exec();
}

int CallAdminCommands(int Count, char** Texts, char* Name)
{
    int argc = 1;
    char* argv[] = {Name, nullptr};
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (int i = 0; i < Count; ++i) {
        QDBusMessage call = QDBusMessage::createMethodCall("org.orbenta.Orbenta", "/ob3server",
                                                           "org.orbenta.Iob3server", "AdminCommand");
        call << QString::fromUtf8(Texts[i]);
        const QDBusMessage reply = bus.call(call, QDBus::Block, 60000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
            std::printf("error %s\n", reply.errorMessage().toStdString().c_str());
            return 1;
        }
        std::printf("%d|%s\n", reply.arguments()[1].toInt(), reply.arguments()[0].toString().toStdString().c_str());
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "dbus") == 0) return CallAdminCommands(argc - 2, argv + 2, argv[0]);
    if (argc == 2 && std::strcmp(argv[1], "xopos") == 0) return ListenToXoPos(argv[0]);
    if (argc >= 4 && std::strcmp(argv[1], "first") == 0) {
        TSingleInstance instance(std::stoll(argv[2]));
        if (!instance.BecomeFirst()) return 2;
        int wakes = 0;
        std::string line;
        instance.OnWake = [&] { ++wakes; };
        instance.OnCommandLine = [&](const std::vector<std::string>& Arguments) {
            for (const std::string& argument : Arguments) line += std::to_string(argument.size()) + ":" + argument + "\n";
        };
        std::printf("ready\n");
        std::fflush(stdout);
        while (wakes == 0) {
            pollfd fd{instance.Handle(), POLLIN, 0};
            if (::poll(&fd, 1, 30000) <= 0) return 4;
            instance.ProcessClients();
        }
        std::ofstream(argv[3], std::ios::binary) << wakes << '\n' << line;
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "lastimage") == 0) {
        TObSaveLastImage keeper(argv[2], 30, "test@child");
        for (int i = std::stoi(argv[3]); i > 0; --i) std::printf("%s\n", keeper.NextImageFileName(12, "P001", ".jpg").c_str());
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "second") == 0) {
        const std::vector<std::string> args(argv + 2, argv + argc);
        TEntrySwitches switches;
        ParseEntrySwitches(args, switches);
        TSingleInstance instance(switches.InstanceNumber);
        if (instance.BecomeFirst()) return 3;
        return instance.HandOver(args) ? 0 : 1;
    }
    if (argc >= 4 && std::strcmp(argv[1], "click") == 0) {
        argv[3] = argv[0];
        return RunAndClick(argv[2], argc - 3, argv + 3);
    }
    if (argc >= 4 && std::strcmp(argv[1], "drive") == 0) {
        int separator = 2;
        while (separator < argc && std::strcmp(argv[separator], "--") != 0) ++separator;
        if (separator + 1 >= argc) return 5;
        argv[separator + 1] = argv[0];
        return RunAndDrive(std::vector<std::string>(argv + 2, argv + separator), argc - separator - 1,
                           argv + separator + 1);
    }
    if (argc >= 7 && std::strcmp(argv[1], "send") == 0) {
        const int64_t number = std::stoll(argv[3]);
        bool sent = false;
        if (std::strcmp(argv[4], "command") == 0)
            sent = SendRemoteCommand(number, static_cast<uint16_t>(std::stoi(argv[5])),
                                     static_cast<uint16_t>(std::stoi(argv[6])), argv[2]);
        else if (std::strcmp(argv[4], "copydata") == 0)
            sent = SendCopyData(number, std::stoull(argv[5]), argv[6], argv[2]);
        else if (std::strcmp(argv[4], "link") == 0 && argc >= 7) {
            TLinkReply reply;
            sent = SendLinkCommand(number, argv[5], reply, std::chrono::seconds(60), argv[2]);
            if (sent) {
                std::printf("%d|%d|%s|%u|%zu\n", reply.Handled ? 1 : 0, reply.Result, reply.Answer.c_str(), reply.ImageTag,
                            reply.Image.size());
                std::ofstream(argv[6], std::ios::binary) << reply.Image;
            }
        }
        return sent ? 0 : 1;
    }
    if (argc >= 3 && std::strcmp(argv[1], "endhanging") == 0) {
        std::printf("%zu\n", TerminateHangingInstances(argv[2], std::chrono::seconds(2)).size());
        return 0;
    }
    return 5;
}

#include "EntryTestChild.moc"
