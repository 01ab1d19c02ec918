// The imaging programs' VDDS section names as an editable list: filled afresh from the VDDS-media
// registration, after an empty item, each time it drops down; closed on the empty item or on none,
// it keeps the text it had. A registration that cannot be read is shown and lists nothing.
#pragma once

#include <QComboBox>
#include <QString>

namespace orbenta {

class TVddsIdComboBox : public QComboBox {
public:
    explicit TVddsIdComboBox(QWidget* Parent);
    void showPopup() override;
    void hidePopup() override;

private:
    QString shown_;
};

}  // namespace orbenta
