// Trace lines by area: one helper per log category, so that the trace of one area can be switched
// on in the log view without the others. The helpers hand the line to the module's core
// (CoreLogMessage); the log view, not the helpers, drops the lines of areas switched off.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

// The Category argument of IApplicationLog::LogMessage. Category 6 is not used; the log view
// never shows it.
enum TLogCategory : int32_t {
    lcMessage = 0,      // messages meant for the user (ShowErrorMsg and friends); always shown
    lcDatabase = 1,     // database connections, queries, settings folders        switch LogDB
    lcGeneral = 2,      // main window, start-up, sessions, import, mail, scanning  switch LogUtil
    lcLink = 3,         // links to other programs and online services              switch LogLink
    lcDevice = 4,       // X-ray modules, acquisition and CT drivers, devices       switch LogXray
    lcImage = 5,        // image display and processing                             switch LogGfx
    lcReplication = 7,  // replication                                              switch LogRep
    lcVideo = 8,        // video capture devices                                    switch LogVideo
};

// Levels: 0 detailed trace (database statements), 1 ordinary line, 2 warning, 3 error; the main
// program's core turns warnings and errors into message boxes.
enum TLogLevel : int32_t { llTrace = 0, llInfo = 1, llWarning = 2, llError = 3 };

// Each returns true when a core received the line.
bool LogDatabase(const std::string& Text, int32_t Level);
bool LogGeneral(const std::string& Text, int32_t Level);
bool LogLink(const std::string& Text, int32_t Level);
bool LogDevice(const std::string& Text, int32_t Level);
bool LogImage(const std::string& Text, int32_t Level);
bool LogReplication(const std::string& Text, int32_t Level);
bool LogVideo(const std::string& Text, int32_t Level);

// The key of the log view's switch of a category in section "Options" of the program ini
// ("LogDB", "LogUtil", "LogLink", "LogXray", "LogGfx", "LogRep", "LogVideo" for 1, 2, 3, 4, 5, 7,
// 8); empty for categories without a switch (0 is always shown, 6 and others never).
std::string LogSwitchKey(int32_t Category);

}  // namespace orbenta
