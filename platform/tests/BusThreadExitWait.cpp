// Linked only into the programs of the address-sanitizer tree's tests: the test programs and the
// D-Bus programs they start. Qt's D-Bus module ends its bus thread from a static destructor at
// exit, and that destructor returns while the thread is still ending. The leak check, which runs
// right after, then now and then reports the thread's own data (152 bytes and two strings) as
// lost. Waiting at exit until the thread has gone lets the check see the state the process really
// ends in.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace {

// Qt names an unnamed thread after its class, cut to the kernel's 15 characters.
bool QtBusThreadRuns()
{
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "QDBusConnection") return true;
    }
    return false;
}

void WaitForQtBusThreadToEnd()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (QtBusThreadRuns() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Registered before any test makes Qt start the bus thread, so it runs after Qt's destructor (exit
// runs its handlers in the reverse order) and before the leak check, which the sanitizer registered
// before everything else.
const int Registered = std::atexit(WaitForQtBusThreadToEnd);

}  // namespace
