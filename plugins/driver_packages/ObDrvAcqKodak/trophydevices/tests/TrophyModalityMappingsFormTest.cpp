// The "Device connections" dialog against the acquisition fake's inventory: a typed device id is
// kept without any query, the devices and lines offered come from the library (lines only of the
// sensor type), the picked line's id is what is stored, tabs keep their own mappings, and Cancel
// changes nothing.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include <functional>

#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyModalityMappingsForm.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/tests/TrophyDevicesTestSupport.h"

namespace orbenta::ObDrvAcqKodak::trophy_testing {
namespace {

// Runs the connections dialog on a mapping list and compares the list afterwards. Run queues the
// steps, opens the form on mappings_ and returns its result, while Mapping turns one entry into
// text for the checks. The form reveals its fields in turn, the device box after a sensor type and
// the line box after a device, so the steps fill them in that order. Typed text stands for manual
// entry, and the drop-down methods are called directly to fetch what the library offers.
class TrophyModalityMappingsFormTest : public TrophyDeviceTest {
protected:
    TrophyModalityMappingsFormTest()
    {
        // A device row gives its id and sensor types, a line row its device, its own id and one
        // sensor type. D1 serves both types with a line for each, so filtering by type shows; D2
        // has only an IO line.
        AcquisitionScript("device D1 IO PANO\nline D1 L1 IO\nline D1 L2 PANO\ndevice D2 IO\nline D2 L3 IO\n");
    }
    bool Run(const std::vector<std::string>& Modalities, std::function<void(TTrophyModalityMappingsForm&)> Steps)
    {
        // Started before Execute because that call blocks; the timer can fire only once the
        // dialog's event loop is running.
        QTimer::singleShot(50, [Steps] {
            if (auto* form = dynamic_cast<TTrophyModalityMappingsForm*>(QApplication::activeModalWidget())) Steps(*form);
        });
        TTrophyModalityMappingsForm form(nullptr);
        return form.Execute(Modalities, mappings_);
    }
    static std::vector<std::string> Items(const QComboBox& Box)
    {
        std::vector<std::string> items;
        for (int i = 0; i < Box.count(); ++i) items.push_back(Box.itemText(i).toStdString());
        return items;
    }
    // Joins sensor type, device id, line id and line name. A missing entry gives "none", while one
    // with empty fields gives "|||", so the two cases stay apart.
    std::string Mapping(const std::string& Modality)
    {
        const TTrophyModalityMapping* m = mappings_.FindMapping(Modality);
        return m == nullptr ? "none" : m->SensorType + "|" + m->DeviceId + "|" + m->LineId + "|" + m->LineName;
    }

    // Lives as long as the test, so a second Run starts from what the first left behind.
    TTrophyModalityMappings mappings_;
};

TEST_F(TrophyModalityMappingsFormTest, TypedDeviceIdIsStoredWithoutAnyQuery)
{
    ASSERT_TRUE(Run({"Intra", "Pan"}, [](TTrophyModalityMappingsForm& Form) {
        EXPECT_FALSE(Form.DeviceIDComboBox->isVisible()) << "no sensor type yet";
        Form.DeviceDropDown();
        EXPECT_EQ(0, Form.DeviceIDComboBox->count()) << "nothing to ask without a sensor type";
        Form.SensorTypeCombobox->setEditText("IO");
        EXPECT_TRUE(Form.DeviceIDComboBox->isVisible());
        Form.DeviceIDComboBox->setEditText("TYPED");
        EXPECT_TRUE(Form.LineIDComboBox->isVisible());
        EXPECT_EQ("TYPED", Form.DeviceIDComboBox->currentText().toStdString());
        Form.OkBtn->click();
    }));
    // The last two fields are empty because no line was picked.
    EXPECT_EQ("IO|TYPED||", Mapping("Intra"));
    EXPECT_EQ("|||", Mapping("Pan")) << "every tab has its mapping";
    EXPECT_TRUE(Commands().empty()) << "nothing was asked of the library";
}

TEST_F(TrophyModalityMappingsFormTest, PickedLineOfTheSensorTypeIsStoredByItsId)
{
    ASSERT_TRUE(Run({"Intra", "Pan"}, [](TTrophyModalityMappingsForm& Form) {
        Form.SensorTypeCombobox->setEditText("IO");
        Form.DeviceDropDown();
        // Both devices list IO, so both are offered.
        EXPECT_EQ((std::vector<std::string>{"D1", "D2"}), Items(*Form.DeviceIDComboBox));
        Form.DeviceIDComboBox->setCurrentIndex(0);
        Form.LineDropDown();
        // With D1 picked, L2 fails on its sensor type and L3 belongs to D2, which leaves L1 alone.
        ASSERT_EQ((std::vector<std::string>{"Line L1"}), Items(*Form.LineIDComboBox)) << "the PANO line is left out";
        Form.LineIDComboBox->setCurrentIndex(0);
        // Changing the tab must keep the Intra entries made so far, which the check after OK
        // confirms, and must not carry them over to Pan.
        Form.TabControl->setCurrentIndex(1);
        EXPECT_EQ("", Form.SensorTypeCombobox->currentText().toStdString()) << "the Pan tab shows its own";
        Form.SensorTypeCombobox->setEditText("PANO");
        Form.OkBtn->click();
    }));
    EXPECT_EQ("IO|D1|L1|Line L1", Mapping("Intra")) << "the name shown, the id sent";
    EXPECT_EQ("PANO|||", Mapping("Pan"));
}

TEST_F(TrophyModalityMappingsFormTest, CancelChangesNothingAndModalitiesShareTheirMappingInAnyCase)
{
    // Stored in lower case while the tab is called Intra, so the dialog finds these values only if
    // case is ignored.
    TTrophyModalityMapping& stored = *mappings_.FindMapping("intra", true);
    stored.SensorType = "IO";
    stored.DeviceId = "D2";
    stored.LineId = "L3";
    stored.LineName = "Third";
    mappings_.FindMapping("Ceph", true)->SensorType = "CEPH";
    EXPECT_FALSE(Run({"Intra"}, [](TTrophyModalityMappingsForm& Form) {
        EXPECT_EQ("D2", Form.DeviceIDComboBox->currentText().toStdString());
        // No step opens a drop-down here, so this text comes from the stored mapping and not from
        // the inventory.
        EXPECT_EQ("Third", Form.LineIDComboBox->currentText().toStdString());
        Form.DeviceIDComboBox->setEditText("Other");
        Form.CancelBtn->click();
    }));
    EXPECT_EQ("IO|D2|L3|Third", Mapping("Intra"));
    // OK without an edit must write the same values back, including the line id L3, although the
    // box shows only the name.
    ASSERT_TRUE(Run({"Intra"}, [](TTrophyModalityMappingsForm& Form) { Form.OkBtn->click(); }));
    EXPECT_EQ(2, mappings_.Count()) << "Intra and intra are one; Ceph without a tab stays";
    EXPECT_EQ("CEPH|||", Mapping("Ceph"));
    EXPECT_EQ("IO|D2|L3|Third", Mapping("Intra"));
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak::trophy_testing
