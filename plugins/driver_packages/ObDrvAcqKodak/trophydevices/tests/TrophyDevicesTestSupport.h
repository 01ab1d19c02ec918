// What the tests of the Trophy drivers share: a widget application made before any test (the
// library fixture would make a plain one), the Trophy fixture with the acquisition fake in the
// vendor folder and the processing and presets fakes where the machine's registry points, and
// host stand-ins that record what they are given.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/values/PersistentValues.h"
#include "imaging/dicom/DicomImageLoader.h"
#include "model/records/ObImageData.h"
#include "model/records/ObPersistentValuesClass.h"
#include "plugins/driver_packages/ObDrvAcqKodak/Trophy2DSdkDrivers.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/tests/TrophyTestSupport.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophySharedDriver.h"
#include "plugins/driver_packages/common/tests/PackageTestDoubles.h"

namespace orbenta::ObDrvAcqKodak::trophy_testing {

// The widget application, the data version and the DICOM reader the program sets up at its start.
class TWidgetApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "trophy_devices_tests";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
        // The data version the host runs with, which the images are read back in.
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        // The program's start installs the DICOM reader the camera's pictures are read with.
        InstallDicomImageLoader();
    }
};

// Runs Step on the modal dialog of type TDialog once it is shown.
template <class TDialog>
void WhenShown(std::function<void(TDialog&)> Step)
{
    QTimer::singleShot(50, [Step] {
        if (auto* dialog = dynamic_cast<TDialog*>(QApplication::activeModalWidget())) Step(*dialog);
    });
}

// The open patient's record as the host gives it.
inline IntfPtr<IPersistentValues> TestPatient()
{
    IntfPtr<IPersistentValues> patient = TPersistentValues::Create("TPatient");
    patient->SetString("PAT_FIRSTNAME", "Ann");
    patient->SetString("PAT_LASTNAME", "Doe");
    patient->SetString("PAT_PATIENTLINK", "P-17");
    return patient;
}

// A host with an open patient.
class TPatientAcquisitionMgr : public ObDrvAcqBase::testing::TFakeAcquisitionMgr {
public:
    IntfPtr<IPersistentValues> GetPatient() override { return TestPatient(); }
    std::string ModalityOf(size_t Index) const
    {
        return TObImageData::CreateFromValues(Images.at(Index).get())->GetImageMeta().GetModality();
    }
};

class TrophyDeviceTest : public TrophyTest {
protected:
    TrophyDeviceTest()
    {
        Install(OB_FAKE_TROPHY_ACQUISITION);
        // The processing libraries beside the acquisition library (built as processings2D.so and presets.so).
        Install(OB_FAKE_TROPHY_PROCESSING);
        Install(OB_FAKE_TROPHY_PRESETS);
        ::setenv("FAKE_TROPHY_JOURNAL", folder_.PathOf("journal").c_str(), 1);
        // 7 x 5, every pixel its own value: a turned or mirrored image shows.
        std::string pixels;
        for (int i = 0; i < 35; ++i) pixels += (i ? "," : "") + std::to_string(10 + i);
        ::setenv("FAKE_TROPHY_IMAGE",
                 folder_.WriteFile("raw.txt", "TypeId=RVG_6\nTypeNumber=16\nWidth=7\nHeight=5\nPixels=" + pixels + "\n")
                     .c_str(),
                 1);
        ::unsetenv("FAKE_TROPHY_FAVORITES");
        ::unsetenv("FAKE_TROPHY_TYPES");
    }
    ~TrophyDeviceTest() override
    {
        FreeSharedTrophyAcqDriver();
        MxSensKodakHelper::SharedTrophyPresets().Unload();
        MxSensKodakHelper::SharedTrophy2DProcessing().Unload();
        for (const char* name : {"FAKE_TROPHY_JOURNAL", "FAKE_TROPHY_IMAGE",
                                 "FAKE_TROPHY_FAVORITES", "FAKE_TROPHY_TYPES"})
            ::unsetenv(name);
    }
    // The processing journal's lines that begin with Prefix.
    std::vector<std::string> Journal(const std::string& Prefix) const
    {
        std::ifstream in(folder_.PathOf("journal"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.starts_with(Prefix)) lines.push_back(line);
        return lines;
    }
    std::string RequestOf(const std::string& Command) const
    {
        for (const std::string& file : RequestFiles())
            if (file.find("-" + Command + ".xml") != std::string::npos) return file;
        return {};
    }
    // The device and line ids and the patient of the "acquire" request.
    struct TSent {
        std::string Device, Line, Given, Family, Id;
    };
    TSent SentAcquisition() const
    {
        pugi::xml_document document;
        TSent sent;
        if (!document.load_file(RequestOf("acquire").c_str())) return sent;
        const pugi::xml_node acquisition = document.child("trophy").child("acquisition");
        sent.Device = acquisition.child("parameters").child("device").attribute("id").as_string();
        sent.Line = acquisition.child("parameters").child("line").attribute("id").as_string();
        const pugi::xml_node patient = acquisition.child("information").child("patient");
        sent.Given = patient.child("name").attribute("given").as_string();
        sent.Family = patient.child("name").attribute("family").as_string();
        sent.Id = patient.find_child_by_attribute("string", "key", "id").attribute("value").as_string();
        return sent;
    }
};

}  // namespace orbenta::ObDrvAcqKodak::trophy_testing
