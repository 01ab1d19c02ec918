/*
 * Carries the two placements between the ini and memory and records state changes in between. The
 * array index picks the mode on both paths, 0 normal and 1 tiny, matching the order of Sections.
 * NoteWindowSized() leaves the state before a minimise in PreviousState, and
 * WriteWindowPlacements() falls back on that value.
 */
#include "app/mainwindow/WindowPlacement.h"

#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

const char* const Sections[2] = {"Window", "TinyWindow"};

}  // namespace

void ReadWindowPlacements(const TCustomIniFile& Ini, const TWindowPlacement& Current, TWindowPlacement (&Placements)[2])
{
    for (int mode = 0; mode < 2; ++mode) {
        const char* section = Sections[mode];
        TWindowPlacement& p = Placements[mode];
        p.Left = Ini.ReadInteger(section, "Left", Current.Left);
        p.Top = Ini.ReadInteger(section, "Top", Current.Top);
        p.Width = Ini.ReadInteger(section, "Width", Current.Width);
        p.Height = Ini.ReadInteger(section, "Height", Current.Height);
        p.State = static_cast<uint8_t>(Ini.ReadInteger(section, "State", PlacementMaximized));
        p.PreviousState = p.State;
    }
    Placements[1].State = PlacementNormal;
}

void WriteWindowPlacements(TCustomIniFile& Ini, const TWindowPlacement (&Placements)[2])
{
    for (int mode = 0; mode < 2; ++mode) {
        const char* section = Sections[mode];
        const TWindowPlacement& p = Placements[mode];
        Ini.WriteInteger(section, "Left", p.Left);
        Ini.WriteInteger(section, "Top", p.Top);
        Ini.WriteInteger(section, "Width", p.Width);
        Ini.WriteInteger(section, "Height", p.Height);
        // Minimised after maximised (State 1, PreviousState 2) writes 2. If both are 1, the
        // minimised value left over becomes 0 in the last step.
        uint8_t state = p.State == PlacementMinimized ? p.PreviousState : p.State;
        state &= 0x7F;
        if (state == PlacementMinimized) state = PlacementNormal;
        Ini.WriteInteger(section, "State", state);
    }
}

void NoteWindowSized(TWindowPlacement& Placement, uint8_t Kind, int32_t Width, int32_t Height, bool PlacementLoaded)
{
    // Maximised and minimised sizes are skipped, so the last normal size stays for a later
    // restore.
    if (PlacementLoaded && Kind == PlacementNormal) {
        Placement.Width = Width;
        Placement.Height = Height;
    }
    // Must run before State is overwritten.
    Placement.PreviousState = Placement.State;
    Placement.State = Kind;
}

uint8_t UnlinkedStartState(uint8_t State, bool StartMaximized)
{
    if (State == PlacementNormal && StartMaximized) return PlacementMaximized;
    if (State == PlacementMinimized) return PlacementNormal;
    return State;
}

}  // namespace orbenta
