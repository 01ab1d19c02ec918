// A process for the tests of the program entry. "lastimage <folder> <count>": takes <count> image
// names of clinic 12, patient P001 from the last-image keeper and prints them.
// The single-instance modes: "first <number> <file>": becomes the instance, prints
// "ready", serves clients until one has woken it, writes the number of wakes and the arguments
// handed over (each as its length, ":" and its bytes, on a line of its own) to <file> and ends.
// "second <args...>": reads the switches as the program does and, when an instance of that number
// runs, hands the arguments over and ends with 0; ends with 3 when it became the instance itself.
// "endhanging <exe>": ends the instances of <exe> that hang, as a starting program does with
// TerminateHangingOrbenta, and prints how many it ended.
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/ProgramEntry.h"
#include "app/core/SaveLastImage.h"
#include "app/core/SingleInstance.h"
#include "app/mainwindow/HangingInstances.h"

using namespace orbenta;

int main(int argc, char** argv)
{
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
    if (argc >= 3 && std::strcmp(argv[1], "endhanging") == 0) {
        std::printf("%zu\n", TerminateHangingInstances(argv[2], std::chrono::seconds(2)).size());
        return 0;
    }
    return 5;
}
