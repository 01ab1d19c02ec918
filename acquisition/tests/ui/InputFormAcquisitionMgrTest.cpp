// The acquisition manager a package's still-image driver gets from the X-ray input form: the
// form's running sequence as its steps, the form's patient, and each image on the form's road with
// the image's pixel size; the acquisition is done after the image of the last step.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "acquisition/inform/ImageSequences.h"
#include "acquisition/ui/InputFormAcquisitionMgr.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/values/PersistentValues.h"
#include "model/records/ObImageData.h"
#include "model/records/ObPersistentValuesClass.h"

namespace orbenta {
namespace {

// A 20 x 10 8-bit gray image of 18.5 micrometres as image-data values.
IntfPtr<IPersistentValues> ImageValues()
{
    const int width = 20, height = 10, stride = 20;
    std::vector<uint8_t> dib(40 + 256 * 4 + stride * height, 0);
    const auto put32 = [&](size_t At, uint32_t V) { std::memcpy(&dib[At], &V, 4); };
    put32(0, 40);
    put32(4, width);
    put32(8, height);
    dib[12] = 1;
    dib[14] = 8;
    put32(32, 256);
    for (uint32_t i = 0; i < 256; ++i) put32(40 + 4 * i, i * 0x010101u);
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    image->GetCore().InitIpp();
    image->GetCore().LoadDibFromBuf(dib.data(), dib.size());
    image->GetCore().SetImageResUniform(18.5);
    return image->Values();
}

class InputFormAcquisitionMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        sequence_.Name = "Bitewings";
        sequence_.Steps = {{"16 17", "", "Left side"}, {"26 27", "", "Right side"}};
        side_.Patient = {12, "P-7", "Anna", "Berg", "Smile Clinic", "PP-3", EncodeDate(1980, 5, 17), "F"};
        side_.Sequence = [this]() -> const timageseq* { return running_ ? &sequence_ : nullptr; };
        side_.StepIndex = [this] { return step_; };
        side_.NextStep = [this] { ++step_; };
        side_.PrevStep = [this] { --step_; };
        side_.SelectedTeeth = [] { return std::string("11"); };
        side_.Accept = [this](HGLOBAL Dib, double PixelSize, TDateTime) {
            pixelSizes_.push_back(PixelSize);
            GlobalFree(Dib);
        };
    }

    timageseq sequence_;
    bool running_ = true;
    int step_ = 0;
    std::vector<double> pixelSizes_;
    TInputFormAcquisitionMgr::TFormSide side_;
};

TEST_F(InputFormAcquisitionMgrTest, TheStepsAreTheFormsSequenceAndTheLastStepsImageEndsIt)
{
    TInputFormAcquisitionMgr mgr(side_);
    ASSERT_EQ(2, mgr.GetStepCount());
    EXPECT_EQ(0, mgr.GetStepIndex());
    EXPECT_EQ("Left side", mgr.GetSequenceStep()->GetString("Notes", ""));
    const IntfPtr<IPersistentValues> elements = mgr.GetElements();
    ASSERT_EQ(2, elements->GetCount());
    EXPECT_EQ("16", elements->GetStringAt(0, ""));
    EXPECT_EQ("17", elements->GetStringAt(1, ""));

    mgr.AddImage(nullptr, ImageValues().get());
    EXPECT_FALSE(mgr.IsAcquisitionDone());
    EXPECT_EQ(1, step_);  // the form moved on to the next step
    EXPECT_EQ("Right side", mgr.GetSequenceStep()->GetString("Notes", ""));
    mgr.AddImage(nullptr, ImageValues().get());
    EXPECT_TRUE(mgr.IsAcquisitionDone());
    EXPECT_EQ((std::vector<double>{18.5, 18.5}), pixelSizes_);

    const IntfPtr<IPersistentValues> patient = mgr.GetPatient();
    EXPECT_EQ("P-7", patient->GetString("PatientID", ""));
    EXPECT_EQ("Berg", patient->GetString("LastName", ""));
    EXPECT_EQ(12, mgr.GetDentist()->GetInteger("ClinicID", 0));
    // The records as the packages read them.
    EXPECT_EQ("P-7", patient->GetString("PAT_PATIENTID", ""));
    EXPECT_EQ("Anna", patient->GetString("PAT_FIRSTNAME", ""));
    EXPECT_EQ("Berg", patient->GetString("PAT_LASTNAME", ""));
    EXPECT_EQ("PP-3", patient->GetString("PAT_PATIENTLINK", ""));
    EXPECT_EQ(EncodeDate(1980, 5, 17), patient->GetDateTime("PAT_DATEOFBIRTH", 0));
    EXPECT_EQ("F", patient->GetString("PAT_GENDER", ""));
    EXPECT_EQ("Smile Clinic", mgr.GetDentist()->GetString("DENT_NAME", ""));
    EXPECT_EQ(12, mgr.GetDentist()->GetInteger("DENTISTID", 0));
    EXPECT_TRUE(Supports<IAcquisitionMgr3>(static_cast<IAcquisitionMgr*>(&mgr)));
}

// Where the form can store an image, each step's image but the last is stored as it comes (the
// storing moves the form on); the last waits for the user as any image does.
TEST_F(InputFormAcquisitionMgrTest, TheFormStoresEachStepsImageButTheLast)
{
    std::vector<int> stored;
    side_.Store = [&] { stored.push_back(step_++); };
    TInputFormAcquisitionMgr mgr(side_);
    mgr.AddImage(nullptr, ImageValues().get());
    EXPECT_EQ(std::vector<int>{0}, stored);
    EXPECT_EQ(1, step_);
    mgr.AddImage(nullptr, ImageValues().get());
    EXPECT_TRUE(mgr.IsAcquisitionDone());
    EXPECT_EQ(std::vector<int>{0}, stored);
    EXPECT_EQ(1, step_);
}

TEST_F(InputFormAcquisitionMgrTest, WithoutASequenceTheSelectedTeethAreTheElementsAndOneImageEndsIt)
{
    running_ = false;
    TInputFormAcquisitionMgr mgr(side_);
    EXPECT_EQ(0, mgr.GetStepCount());
    EXPECT_FALSE(mgr.GetSequenceStep()->HasValue("Notes"));
    ASSERT_EQ(1, mgr.GetElements()->GetCount());
    EXPECT_EQ("11", mgr.GetElements()->GetStringAt(0, ""));
    mgr.AddImage(nullptr, ImageValues().get());
    EXPECT_TRUE(mgr.IsAcquisitionDone());
    EXPECT_EQ(0, step_);
}

TEST_F(InputFormAcquisitionMgrTest, AnImageWithoutPicturesIsReportedAndNothingReachesTheForm)
{
    TCoreTestDouble core;
    TInputFormAcquisitionMgr mgr(side_);
    const std::unique_ptr<TObImageData> empty = TObImageData::Create();
    mgr.AddImage(nullptr, empty->Values().get());
    EXPECT_TRUE(pixelSizes_.empty());
    EXPECT_FALSE(mgr.IsAcquisitionDone());
    ASSERT_FALSE(core.Logs().empty());
    EXPECT_EQ(3, core.Logs().back().Level);
}

}  // namespace
}  // namespace orbenta
