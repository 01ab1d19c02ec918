// The fixture of the record dialogs' tests: English texts, the application core's message log,
// the storage controller over a fresh embedded Firebird database (as the program opens it), the
// user log in that database, and helpers that act on a modal dialog once it shows.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log/UserDbLog.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/storage_api/ObDbController.h"
#include "platform/ui/tests/QtTestApp.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::dialogtest {

class DialogTest : public fbtest::FbBackendTest {
protected:
    void SetUp() override
    {
        testing::TestApp();
        FbBackendTest::SetUp();
        controller = MakeOwned<TObDbController>(&factories->Dependencies());
        controller->CheckDbProperties(Create());
        controller->SetConnected(true);
    }
    void TearDown() override
    {
        controller.reset();
        FbBackendTest::TearDown();
    }

    int32_t AddClinic(const std::string& Name)
    {
        TDbClinic clinic;
        clinic.Data()->ClinicName = Name;
        int32_t id = 0;
        controller->InsertClinic(clinic, true, id);
        return id;
    }
    std::string AddPatient(int32_t ClinicID, const std::string& First, const std::string& Last, const std::string& Link)
    {
        TDbPatient patient;
        patient.Data().DentistID = ClinicID;
        patient.Data().FirstName = First;
        patient.Data().LastName = Last;
        patient.Data().PatientSrcID = Link;
        std::string id;
        int32_t photoDb = 0;
        controller->InsertPatient(patient, ipoBackendSuppliesID, id, photoDb);
        return id;
    }
    // The user-log rows of the database, oldest first.
    std::vector<TDbLogMessage> UserLog()
    {
        IntfPtr<IObDbDataSet> rows;
        controller->SelectLogMessages(nullptr, 0, rows);
        return Rows<TDbLogMessage>(rows);
    }
    // The messages shown through the application core so far (category 0) at a level: 3 errors,
    // 2 warnings, 1 information.
    std::vector<std::string> Shown(int32_t Level) const
    {
        std::vector<std::string> texts;
        for (const TCoreTestDouble::TLogCall& call : core.Logs())
            if (call.Category == 0 && call.Level == Level) texts.push_back(call.Text);
        return texts;
    }
    std::vector<std::string> Errors() const { return Shown(3); }

    std::unique_ptr<TObDbController> controller;
};

// Runs Action on the modal dialog named Name as soon as it is the active modal widget (polled
// from the event loop of whichever dialog runs then).
inline void WhenModal(const char* Name, std::function<void(QWidget&)> Action)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, Name, Action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != Name || !modal->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        Action(*modal);
    });
    timer->start();
}

}  // namespace orbenta::dialogtest
