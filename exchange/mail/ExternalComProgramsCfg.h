// The link to the outside communication program Exquise: whether it is offered, and its data
// folder when the user set one (empty: found from the running program). It lives per workstation
// (TLocalExternalComProgramsCfg, settings group 15) or for all workstations
// (TCentralExternalComProgramsCfg, group 11), both as the settings "ext" of the settings manager,
// section [ExquiseLink]. Main thread.
#pragma once

#include <memory>
#include <string>

namespace orbenta {

class TCustomIniFile;

class TExternalComProgramsCfg {
public:
    virtual ~TExternalComProgramsCfg() = default;
    TExternalComProgramsCfg(const TExternalComProgramsCfg&) = delete;
    TExternalComProgramsCfg& operator=(const TExternalComProgramsCfg&) = delete;

    // Reads the object's own storage; SectionFound tells whether it holds [ExquiseLink]. A storage
    // that cannot be opened raises.
    virtual void LoadFromStorage(bool& SectionFound) = 0;
    virtual void SaveToStorage() = 0;

    // Missing keys take their defaults.
    void LoadFromIni(const TCustomIniFile& Ini, bool& SectionFound);
    void SaveToIni(TCustomIniFile& Ini) const;
    // What every user calls. Central settings whose storage has no [ExquiseLink] yet take over the
    // workstation's when Migrate is set, and store them centrally.
    void Load(bool Migrate);

    bool IsCentral() const { return central_; }

    bool ExtMailEnabled = false;
    std::string DataFolder;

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

// The central or the workstation's settings; the caller loads them.
std::unique_ptr<TExternalComProgramsCfg> CreateExternalComProgramsCfg(bool Central);

}  // namespace orbenta
