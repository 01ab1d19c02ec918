// The program-wide settings and switches that the application core loads at start-up and every
// layer may read (the global data record).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orbenta {

class TGd {
public:
    // [Options] Language of the program ini ("us" once loaded).
    std::string LanguageCode;
    // The installation's shared server folder.
    std::string ServerFolder;
    // The storage configuration's backend key and its folders (files, images, implants), set
    // when the database is configured; LockFolder below is the fourth.
    std::string DbType;
    std::string FilesFolder;
    std::string ImagesFolder;
    std::string ImplantsFolder;
    // The caption that names this workstation in log file names.
    std::string LogCaption;
    // The program's version text, as user-log records carry it.
    std::string VersionText;
    // The user logged in to the program (not the system user).
    std::string LoginName;
    std::string LockFolder;
    // The owner text the last-image saver writes into its lock files.
    std::string LockOwnerText;
    // The log view's switches of the categories 1, 2, 3, 4, 5, 7 and 8.
    bool LogDB = false;
    bool LogUtil = false;
    bool LogLink = false;
    bool LogXray = false;
    bool LogGfx = false;
    bool LogRep = false;
    bool LogVideo = false;

    // Facts of this run, set at start-up.
    std::string ExecutableFolder;  // with a trailing delimiter
    std::string WorkFolder;        // with a trailing delimiter; holds the program ini
    std::string UntitledText;      // the language's "untitled", at most 80 bytes
    // Set from the command line: started as replication server; the import command shown.
    bool ReplicationServerStart = false;
    bool ImportCommand = false;

    // The main window's run state: its placement per window mode (0 normal, 1 tiny; State and
    // PreviousState 0 normal, 1 minimised, 2 maximised), the current mode, linked mode (a
    // practice program drives this instance), the switch that skips the database check, and the
    // close that a client forced (it is never asked about).
    struct TWindowPlacement {
        int32_t Left = 0;
        int32_t Top = 0;
        int32_t Width = 0;
        int32_t Height = 0;
        uint8_t State = 0;
        uint8_t PreviousState = 0;
    };
    TWindowPlacement WindowPlacements[2];
    int32_t WindowMode = 0;
    bool LinkedMode = false;
    bool SkipDatabaseCheck = false;
    bool ForcedClose = false;
    // Full access granted by a linked practice program, and the user it named; patients open only
    // with it while the common setting eam is on and user roles are not in force.
    bool FullAccess = false;
    std::string FullAccessUser;
};

// Created empty by the application core at start-up and freed at shutdown; null before and after.
extern std::unique_ptr<TGd> Gd;

}  // namespace orbenta
