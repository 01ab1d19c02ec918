// A combo box whose entries are filled just before it drops down (OnDropDown). GUI thread only.
#pragma once

#include <QComboBox>

#include <functional>

namespace orbenta {

class TDropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override
    {
        if (OnDropDown) OnDropDown();
        QComboBox::showPopup();
    }
};

}  // namespace orbenta
