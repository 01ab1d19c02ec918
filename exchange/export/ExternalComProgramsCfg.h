// The link to the outside communication program Exquise, which exchanges documents with other
// practices: whether it is offered and its data folder when set by hand. Per workstation
// (TLocalExternalComProgramsCfg, the settings "ext" of group 15) or for all workstations
// (TCentralExternalComProgramsCfg, "ext" of group 11), section [ExquiseLink].
//
// Without a folder set, the data folder is that of the file "NetUse.dat" which the running
// program holds open; only processes of the calling user are looked at. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orbenta {

class TCustomIniFile;

class TExternalComProgramsCfg {
public:
    virtual ~TExternalComProgramsCfg() = default;
    TExternalComProgramsCfg(const TExternalComProgramsCfg&) = delete;
    TExternalComProgramsCfg& operator=(const TExternalComProgramsCfg&) = delete;

    // Reads the object's own storage; SectionFound: it holds [ExquiseLink]. A storage that
    // cannot be opened raises.
    virtual void LoadFromStorage(bool& SectionFound) = 0;
    virtual void SaveToStorage() = 0;

    void LoadFromIni(const TCustomIniFile& Ini, bool& SectionFound);
    void SaveToIni(TCustomIniFile& Ini) const;
    // Central settings without [ExquiseLink] take over the workstation's when Migrate is set and
    // store them centrally.
    void Load(bool Migrate);

    bool IsCentral() const { return central_; }

    bool ExtMailEnabled = false;
    std::string DataFolder;  // empty: found from the running program

protected:
    explicit TExternalComProgramsCfg(bool Central) : central_(Central) {}
    void LoadFrom(int32_t Group, bool& SectionFound);
    void SaveTo(int32_t Group) const;

private:
    bool central_;
};

class TLocalExternalComProgramsCfg : public TExternalComProgramsCfg {
public:
    TLocalExternalComProgramsCfg() : TExternalComProgramsCfg(false) {}
    void LoadFromStorage(bool& SectionFound) override;
    void SaveToStorage() override;
};

class TCentralExternalComProgramsCfg : public TExternalComProgramsCfg {
public:
    TCentralExternalComProgramsCfg() : TExternalComProgramsCfg(true) {}
    void LoadFromStorage(bool& SectionFound) override;
    void SaveToStorage() override;
};

std::unique_ptr<TExternalComProgramsCfg> CreateExternalComProgramsCfg(bool Central);

// A running "Exquise.exe" of this session other than this process; false when there is none.
bool FindExquiseProcess(uint32_t& ProcessId);

// The folder (without a trailing delimiter) of the "NetUse.dat" (letter case ignored) that the
// process holds open; empty when it holds none. Raises "Failed to connect to Exquise process: "
// with the system's text when the process's open files cannot be read, also when the process
// belongs to another user.
std::string FindExquiseDataFolder(uint32_t ProcessId);

}  // namespace orbenta
