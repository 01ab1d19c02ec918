/*
 * Runs the program from its arguments to its exit code. RunProgram makes the core, opens the
 * session stage and sets up the globals before it reads the switches, because their results go
 * into those globals and the instance number decides which single instance to claim. A second
 * start hands its arguments to the first and ends; otherwise the supplied run is called and
 * everything is torn down afterwards.
 */
#include "app/core/ProgramEntry.h"

#include <charconv>
#include <memory>

#include "app/core/CoreStages.h"
#include "app/core/ObAppCore.h"
#include "app/core/SingleInstance.h"
#include "app/core/StartupGlobals.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/system/GlobalData.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

namespace {

bool ReadInstanceNumber(std::string_view Text, int64_t& Value)
{
    Text = Text.substr(0, 256);
    const char* first = Text.data();
    const char* last = first + Text.size();
    if (first != last && *first == '+') ++first;  // from_chars takes "-" but not "+"
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // The whole text must be used up: "12x" stops at the "x" and fails, as do an empty text and a
    // number beyond 64 bits. Value is written only on success.
    if (first == last || ec != std::errc() || end != last) return false;
    Value = value;
    return true;
}



}  // namespace

void ParseEntrySwitches(const std::vector<std::string>& Args, TEntrySwitches& Switches)
{
    for (const std::string& arg : Args) {
        if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) continue;
        const std::string rest = arg.substr(1);
        // Compared as typed, before the lowering below, so unlike "pid:" this token depends on
        // case; text after it is ignored.
        if (rest.starts_with(HiddenImportToken)) {
            Switches.ImportCommand = true;
            continue;
        }
        const std::string lower = LowerCase(rest);
        if (!lower.starts_with("pid:")) continue;
        if (!ReadInstanceNumber(std::string_view(lower).substr(4), Switches.InstanceNumber))
            AppMessageDlg("Invalid command line option: " + arg, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
}

std::string HandOverCommandLine(const std::vector<std::string>& Args)
{
    std::string line;
    for (const std::string& arg : Args) {
        if (!line.empty()) line += ' ';
        line += '"' + arg + '"';
    }
    return line;
}

std::string LinkAtomName(int64_t InstanceNumber)
{
    // The sign is kept: 3 gives "OBReadyForLink3" and -3 gives "OBReadyForLink-3".
    return InstanceNumber == 0 ? std::string("OBReadyForLink") : "OBReadyForLink" + std::to_string(InstanceNumber);
}

int RunProgram(int argc, char** argv, const TProgramRun& Run)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string exeName = ExecutablePath();

    std::unique_ptr<TObAppCore> core = Run.MakeCore();
    core->SetSettingsProfile("O3");
    core->RequestStage(StageSession);
    InitGlobals(*core, exeName);

    TEntrySwitches switches;
    ParseEntrySwitches(args, switches);

    if (Gd) Gd->ImportCommand = switches.ImportCommand;

    std::unique_ptr<TSingleInstance> instance;
    // Without global settings the single-instance rule applies.
    if (!(GdSettings && GdSettings->MultiInstance)) {
        instance = std::make_unique<TSingleInstance>(switches.InstanceNumber, exeName);
        if (!instance->BecomeFirst()) {
            const bool handedOver = instance->HandOver(args);
            // Torn down before the outcome is looked at, so the error message appears with the
            // instance object and the globals already gone.
            instance.reset();
            core->StageDown(StageNothing);
            FreeGlobals();
            if (handedOver) return 0;
            AppMessageDlg("Orbenta: another instance holds the lock but does not answer.", TMsgDlgType::mtError,
                          {TMsgDlgBtn::mbOK}, 0);
            return 1;
        }
    }

    const int exitCode = Run.Run(*core, instance.get(), argc, argv);
    // The stages close while the instance object still exists, and the core goes last because the
    // globals were set up from it.
    core->StageDown(StageNothing);
    instance.reset();
    FreeGlobals();
    core.reset();
    return exitCode;
}

}  // namespace orbenta
