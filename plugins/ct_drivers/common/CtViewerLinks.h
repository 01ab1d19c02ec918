// The registry of the 3D viewer links a CT driver opens recordings with, one per library: each
// entry names a viewer (its identifier and display name) and makes its link with the settings a
// driver keeps for it. The links themselves register here.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orbenta {
class TCustomIniFile;
}

namespace orbenta::CtPlugin {

// One opening of a recording in a viewer.
class TCtViewerLinkBase {
public:
    virtual ~TCtViewerLinkBase() = default;
    // The temporary folder the viewer works on for packed recordings (empty: the default one).
    virtual void SetWorkFolder(const std::string& Folder) = 0;
    // Shows the recording of RecordingFolder; raises Exception with the user's text.
    virtual void Open(const std::string& RecordingFolder, const std::string& PatientReference,
                      const std::string& PatientId) = 0;
};

struct TCtViewerEntry {
    std::string ViewerId;
    std::string DisplayName;
    // The link with its settings read from Settings.
    std::function<std::unique_ptr<TCtViewerLinkBase>(TCustomIniFile& Settings)> Create;
};

class TCtViewersFactoryList {
public:
    // Keeps the entries sorted by display name (ordinal comparison).
    void Register(TCtViewerEntry Entry);
    // The entry of a viewer identifier, letter case ignored; nullptr when absent.
    const TCtViewerEntry* FindByName(const std::string& ViewerId) const;
    // The index of a viewer identifier, letter case kept; -1 when absent.
    int IndexOf(const std::string& ViewerId) const;
    const std::vector<TCtViewerEntry>& Entries() const { return entries_; }

private:
    std::vector<TCtViewerEntry> entries_;
};

// The library's registry, made on first use.
TCtViewersFactoryList& GetCtViewersFactoryList();

}  // namespace orbenta::CtPlugin
