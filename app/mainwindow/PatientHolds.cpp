#include "app/mainwindow/PatientHolds.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>

namespace orbenta {

namespace {

// Holds the patient for the window it belongs to (as its child) while that window is shown; a
// window hidden and shown again holds the patient open when it shows again.
class THoldKeeper final : public QObject {
public:
    THoldKeeper(QObject& Owner, TPatientHolds& Holds, std::string Window, std::function<THeldPatient()> Patient)
        : QObject(&Owner), holds_(Holds), window_(std::move(Window)), patient_(std::move(Patient))
    {
        Owner.installEventFilter(this);
        const auto* widget = qobject_cast<const QWidget*>(&Owner);
        if (widget == nullptr || widget->isVisible()) Hold();
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == parent()) {
            if (Event->type() == QEvent::Show) Hold();
            // A minimised window still works on its patient; only one the program hides lets go.
            if (Event->type() == QEvent::Hide && !Event->spontaneous()) hold_.reset();
        }
        return false;
    }

private:
    // The window is named by its caption as it shows, else by the name it was given.
    void Hold()
    {
        if (hold_) return;
        const auto* widget = qobject_cast<const QWidget*>(parent());
        const std::string title = widget != nullptr ? widget->windowTitle().toStdString() : std::string();
        hold_ = holds_.Take(title.empty() ? window_ : title, patient_());
    }

    TPatientHolds& holds_;
    std::string window_;
    std::function<THeldPatient()> patient_;
    std::shared_ptr<TPatientHold> hold_;
};

}  // namespace

std::shared_ptr<TPatientHold> TPatientHolds::Take(const std::string& Window, const THeldPatient& Patient)
{
    auto hold = std::make_shared<TPatientHold>(Window, Patient);
    holds_.push_back(hold);
    return hold;
}

void TPatientHolds::HoldWhileShown(QObject& Owner, const std::string& Window, std::function<THeldPatient()> Patient)
{
    new THoldKeeper(Owner, *this, Window, std::move(Patient));
}

std::vector<std::shared_ptr<TPatientHold>> TPatientHolds::Live() const
{
    std::erase_if(holds_, [](const std::weak_ptr<TPatientHold>& Hold) { return Hold.expired(); });
    std::vector<std::shared_ptr<TPatientHold>> live;
    for (const std::weak_ptr<TPatientHold>& hold : holds_)
        if (std::shared_ptr<TPatientHold> held = hold.lock()) live.push_back(std::move(held));
    return live;
}

bool TPatientHolds::Any() const { return !Live().empty(); }

std::string TPatientHolds::Holders() const
{
    std::string names;
    for (const std::shared_ptr<TPatientHold>& hold : Live())
        if (names.find(hold->Window()) == std::string::npos) names += (names.empty() ? "" : ", ") + hold->Window();
    return names;
}

void TPatientHolds::Follow(const THeldPatient& Patient)
{
    for (const std::shared_ptr<TPatientHold>& hold : Live()) hold->patient_ = Patient;
}

bool TPatientHolds::AllowsStoreTo(const THeldPatient* Open) const
{
    const std::vector<std::shared_ptr<TPatientHold>> live = Live();
    return std::all_of(live.begin(), live.end(),
                       [&](const std::shared_ptr<TPatientHold>& Hold) { return Open != nullptr && Hold->Patient() == *Open; });
}

}  // namespace orbenta
