// The editable box in which the user names a scan source: opening its list fills it with the
// names of the installed sources (busy cursor meanwhile); when the list closes without a pick, the
// text that stood there before comes back. Main thread only.
#pragma once

#include <QComboBox>

#include <functional>
#include <string>

namespace orbenta {

class THvxTwainManager;

class TTwainSourceBox : public QComboBox {
public:
    // Manager gives the scan engine that lists the sources, made when first needed.
    TTwainSourceBox(QWidget* Parent, std::function<THvxTwainManager&()> Manager);
    void showPopup() override;
    void hidePopup() override;

private:
    void FillSources();

    std::function<THvxTwainManager&()> manager_;
    std::string remembered_;
    bool dropped_ = false;
    bool chosen_ = false;
};

}  // namespace orbenta
