// The directory's pickers: an object picker (find a user, group or computer by name) and a
// domain browser, both on the connection of the directory services. GUI thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "app/roles/directory/AdsiMgr.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace orbenta {

inline constexpr int32_t PickFailed = static_cast<int32_t>(0x80004005u);

class TDirectoryPickDlg : public QDialog {
public:
    TDirectoryPickDlg(TAdsiMgr& Directory, std::string Kind, QWidget* Parent = nullptr);

    // Searches for the text of SearchEdit and lists what was found.
    void Search();
    const std::vector<TAdsiMgr::TFoundObject>& Found() const { return found_; }

    QLineEdit* SearchEdit;
    QPushButton* SearchBtn;
    QListWidget* ResultList;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    TAdsiMgr& directory_;
    std::string kind_;
    std::vector<TAdsiMgr::TFoundObject> found_;
};

// Lets the user pick one object of Kind ("user", "group", "usergroup", "computer"; any case).
// 0 with the object's DN, class and name; 1 when cancelled or when not exactly one was chosen
// (then after the error "Select only 1 item"); PickFailed when the directory is not connected.
int32_t PickDirectoryObject(TAdsiMgr& Directory, const std::string& Kind, std::string& Dn, std::string& ObjectClass,
                            std::string& Name, QWidget* Owner = nullptr);

// Lets the user choose one of the domains the directory holds; 0 with its DNS name, 1 when
// cancelled, PickFailed when the directory names none.
int32_t BrowseDomainTree(TAdsiMgr& Directory, QWidget* Owner, std::string& Domain);

}  // namespace orbenta
