/*
 * Shows a panel list as a row of child labels. Each change goes to the list first; Sync then adds
 * or deletes labels at the end and rewrites the captions, so label i belongs to panel i and a key
 * found in the list leads to its label. Sync places nothing: after panels were added, Resize must
 * run to lay the row out.
 */
#include "acquisition/ui/XRayDevicePanels.h"

#include <QLabel>

#include "acquisition/manager/XRayModuleManager.h"

namespace orbenta {

TXRayDevicePanels::TXRayDevicePanels(QWidget* Parent) : QFrame(Parent)
{
    setFrameShape(QFrame::NoFrame);
    setFixedHeight(StripHeight);
    Sync();
}

QLabel* TXRayDevicePanels::NewLabel()
{
    auto* label = new QLabel(this);
    label->setFrameStyle(QFrame::Panel | QFrame::Raised);
    label->setAlignment(Qt::AlignCenter);
    // Device names come from the modules: shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    ResetLook(label);
    label->show();
    return label;
}

void TXRayDevicePanels::ResetLook(QLabel* Label)
{
    Label->setAutoFillBackground(false);
    Label->setPalette(palette());
    QFont bold = font();
    bold.setBold(true);
    Label->setFont(bold);
}

// Labels go from the end, so those that stay keep their colours, but their captions are replaced
// by the list's.
void TXRayDevicePanels::Sync()
{
    while (labels_.size() > static_cast<size_t>(list_.Count())) {
        delete labels_.back();
        labels_.pop_back();
    }
    while (labels_.size() < static_cast<size_t>(list_.Count())) labels_.push_back(NewLabel());
    for (int i = 0; i < list_.Count(); ++i) labels_[static_cast<size_t>(i)]->setText(QString::fromStdString(list_.Panel(i).Caption));
}

void TXRayDevicePanels::Clear()
{
    list_.Clear();
    Sync();
    // The label that stays may still have the colours of its last device. The list must keep one
    // panel after its Clear, because front() needs a label.
    ResetLook(labels_.front());
}

bool TXRayDevicePanels::AddPanel(const std::string& Key, const std::string& Caption)
{
    if (!list_.AddPanel(Key, Caption)) return false;
    Sync();
    return true;
}

QLabel* TXRayDevicePanels::FindPanel(const std::string& Key) const
{
    const int index = list_.FindPanel(Key);
    return index >= 0 ? labels_.at(static_cast<size_t>(index)) : nullptr;
}

void TXRayDevicePanels::Resize()
{
    const int count = static_cast<int>(labels_.size());
    for (int i = 0; i < count; ++i) {
        const TDevicePanelGeometry geometry = TDevicePanelList::Geometry(i, count, width());
        labels_[static_cast<size_t>(i)]->setGeometry(geometry.Left, 0, geometry.Width, height());
    }
}

void TXRayDevicePanels::resizeEvent(QResizeEvent* Event)
{
    QFrame::resizeEvent(Event);
    Resize();
}

bool TModManXRayDevicePanels::AddConnection(IXRayDeviceInfo* Connection)
{
    if (!list_.AddConnection(Connection)) return false;
    Sync();
    return true;
}

void TModManXRayDevicePanels::RefreshFromManager(TMxXRayModuleManager& Manager)
{
    Clear();
    list_.RefreshFromManager(Manager);
    Sync();
    // Needed because resizeEvent comes only when the strip's own size changes, not when its panels
    // do.
    Resize();
}

}  // namespace orbenta
