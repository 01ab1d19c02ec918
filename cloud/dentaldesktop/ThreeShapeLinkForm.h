// The choice of the client computer a Dental Desktop request goes to, and the menu entry that
// hands the open patient to it. The form lists the clients the service reports (loaded once the
// form is visible) with the computer's own preselected; the link itself outlives the form.
#pragma once

#include <memory>
#include <string>

#include <QDialog>

#include "platform/rtl/DateTime.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace orbenta {

class TClientInfoList;
class TThreeShapeDentalDesktopLink;

// The patient a request is for; BirthDate 0 means none.
struct TThreeShapeLinkPatient {
    std::string PatientId;
    std::string FirstName;
    std::string LastName;
    std::string Ssn;
    TDateTime BirthDate = 0;
};

class TThreeShapeLinkForm : public QDialog {
public:
    explicit TThreeShapeLinkForm(QWidget* Owner);
    ~TThreeShapeLinkForm() override;

    // The program's link, given the current settings on this form's first call. The settings'
    // errors (a password or user name too short) pass on.
    TThreeShapeDentalDesktopLink& GetLink();
    // Shows the form modally; the chosen client's ClientId, or empty when the form was closed
    // without a choice. An error while loading the list closes the form and passes on from here.
    std::string SelectClient();
    // SelectClient, then with a client chosen the request on the link.
    void RequestCreateCase(const TThreeShapeLinkPatient& Patient);
    void RequestUpdatePatient(const TThreeShapeLinkPatient& Patient);

    QLabel* AvailableClientsLabel = nullptr;
    QListWidget* AvailableClientsListbox = nullptr;
    QPushButton* LinkBtn = nullptr;

private:
    void LoadClientList();
    void LinkBtnClick();

    TThreeShapeDentalDesktopLink* link_ = nullptr;
    std::unique_ptr<TClientInfoList> clients_;
    std::exception_ptr loadError_;
};

// The Dental Desktop web-service entry of the external-program menu: Parameters "case" (any
// letter case) creates a case, anything else updates the patient. Errors pass on to the caller.
void RunThreeShapeLinkEntry(QWidget* Owner, const std::string& Parameters, const TThreeShapeLinkPatient& Patient);

}  // namespace orbenta
