// The filter presets dialogs against the presets fake: the rows of the library's image types with
// stored choices and suggestions, what OK writes (only stored or edited choices of reported
// types), an edit through the favourites list, Cancel, a missing library, and the preset editor's
// button that only the administrator's list enables.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include "foundation/tests/TestSupport.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyFilterPresetsForm.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/tests/TrophyDevicesTestSupport.h"

namespace orbenta::ObDrvAcqKodak::trophy_testing {
namespace {

// Runs the filter presets dialog and its editor against a fake library configured through
// environment variables. Stored choices are strings of the form "type number=preset name" in a
// list owned by the test, which Execute receives by pointer and rewrites on OK. Steps are queued
// before Execute, because it blocks while the dialog is open. They copy what the dialog shows into
// local variables, and the checks follow once it has closed.
class TrophyPresetsFormsTest : public TrophyDeviceTest {
protected:
    // Type 16 has the favourites Bright and AcqDefault, type 5 has Soft and acqdefault, and type 7
    // has none, so a row can show a suggestion, a stored choice or nothing. The base constructor
    // clears both variables, so they can only be set here, after it has run.
    TrophyPresetsFormsTest()
    {
        ::setenv("FAKE_TROPHY_TYPES", "16=RVG 6100;5=Panoramic;7=Old pano", 1);
        ::setenv("FAKE_TROPHY_FAVORITES", "16/Bright;16/AcqDefault;5/Soft;5/acqdefault", 1);
    }
    // The rows as "<display text>|<preset>|<suggested>".
    static std::vector<std::string> Rows(const TKodakTrophyFilterPresetsForm& Form)
    {
        std::vector<std::string> rows;
        for (const TImgTypePreset& row : Form.Rows())
            rows.push_back(row.DisplayText + "|" + row.PresetName + "|" + (row.Suggested ? "suggested" : "chosen"));
        return rows;
    }
};

TEST_F(TrophyPresetsFormsTest, OkKeepsOnlyChoicesOfReportedTypesNeverSuggestions)
{
    // 5 is among the reported types and 99 is not.
    std::vector<std::string> presets{"5=Soft", "99=Gone"};
    std::vector<std::string> rows;
    std::vector<std::string> cells;
    WhenShown<TKodakTrophyFilterPresetsForm>([&](TKodakTrophyFilterPresetsForm& Form) {
        // Taken before the click on OK, so these are the rows as first shown.
        rows = Rows(Form);
        for (int i = 0; i < Form.PresetsTreeView->topLevelItemCount(); ++i)
            cells.push_back(Form.PresetsTreeView->topLevelItem(i)->text(1).toStdString());
        Form.OkBtn->click();
    });
    TKodakTrophyFilterPresetsForm form(nullptr);
    ASSERT_TRUE(form.Execute(&presets));
    // Type 16 has no stored choice and gets the suggestion. For type 5 the stored Soft wins over
    // its acqdefault favourite. Type 7 has no favourites, so its suggestion is empty.
    EXPECT_EQ((std::vector<std::string>{"RVG 6100 (Id=RVG_6)|acqdefault|suggested", "Panoramic (Id=PANO)|Soft|chosen",
                                        "Old pano (Id=PANOV3)||suggested"}),
              rows);
    EXPECT_EQ((std::vector<std::string>{"acqdefault", "Soft", ""}), cells);
    EXPECT_EQ(std::vector<std::string>{"5=Soft"}, presets) << "99 is no longer reported; suggestions are not stored";
}

TEST_F(TrophyPresetsFormsTest, EditedSuggestionIsStoredEvenWhenItIsTheSuggestion)
{
    std::vector<std::string> presets;
    std::vector<std::string> offered;
    std::string selected;
    QString caption;
    WhenShown<TKodakTrophyFilterPresetsForm>([&](TKodakTrophyFilterPresetsForm& Form) {
        // Queued before the click on the edit button, which opens the editor as a second modal
        // dialog on top of this one.
        WhenShown<TTrophyEditPresetForm>([&](TTrophyEditPresetForm& Editor) {
            for (int i = 0; i < Editor.PresetListbox->count(); ++i)
                offered.push_back(Editor.PresetListbox->item(i)->text().toStdString());
            // With nothing preselected the current item is null; the empty string then fails the
            // comparison below instead of crashing the test.
            selected = Editor.PresetListbox->currentItem() != nullptr
                           ? Editor.PresetListbox->currentItem()->text().toStdString()
                           : "";
            caption = Editor.windowTitle();
            Editor.OkBtn->click();
        });
        // Row 0 is type 16, and the edit applies to the current row, so it has to be selected
        // first.
        Form.PresetsTreeView->setCurrentItem(Form.PresetsTreeView->topLevelItem(0));
        Form.EditBtn->click();
        // Runs on a later turn of the event loop, once this step has returned. Passing the form as
        // context drops the call if the form is destroyed before then.
        QTimer::singleShot(0, &Form, [&Form] { Form.OkBtn->click(); });
    });
    TKodakTrophyFilterPresetsForm form(nullptr);
    ASSERT_TRUE(form.Execute(&presets));
    EXPECT_EQ((std::vector<std::string>{"Bright", "AcqDefault"}), offered);
    EXPECT_EQ("AcqDefault", selected) << "the favourite named acqdefault in any letter case";
    EXPECT_EQ("Select Trophy image filter preset - RVG 6100", caption.toStdString());
    // Confirming the preselected favourite turns the suggestion into a choice, stored in the
    // favourite's own spelling. Types 5 and 7 were not edited and add nothing.
    EXPECT_EQ(std::vector<std::string>{"16=AcqDefault"}, presets);
}

TEST_F(TrophyPresetsFormsTest, CancelLeavesTheListAndNoLibraryShowsNothing)
{
    std::vector<std::string> presets{"5=Soft", "99=Gone"};
    WhenShown<TKodakTrophyFilterPresetsForm>([](TKodakTrophyFilterPresetsForm& Form) { Form.CancelBtn->click(); });
    {
        // The block destroys this form before the library is unloaded below.
        TKodakTrophyFilterPresetsForm form(nullptr);
        EXPECT_FALSE(form.Execute(&presets));
    }
    EXPECT_EQ((std::vector<std::string>{"5=Soft", "99=Gone"}), presets);

    // Unloading comes before the file is removed, since a library that is already loaded would go
    // on working without its file.
    MxSensKodakHelper::SharedTrophyPresets().Unload();
    fs::remove(VendorFolder() / "presets.so");
    int shown = 0;
    // Rejects and counts whatever dialog appears, so that one opened by mistake fails the count
    // check instead of blocking the test for good. It fires only while an event loop runs, which a
    // modal dialog would provide.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = dynamic_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++shown;
            dialog->reject();
        }
    });
    closer.start(20);
    TKodakTrophyFilterPresetsForm form(nullptr);
    EXPECT_FALSE(form.Execute(&presets));
    TTrophyEditPresetForm editor(nullptr);
    std::string name = "Soft";
    // A refused edit must leave the caller's name as it was.
    EXPECT_FALSE(editor.Execute(5, name));
    EXPECT_EQ("Soft", name);
    EXPECT_EQ(0, shown);
    EXPECT_TRUE(Shown().empty()) << "the probe only logs why";
}

TEST_F(TrophyPresetsFormsTest, PresetEditorButtonNeedsTheAdministratorsEntry)
{
    {
        // The list is in place before the form is built, because the button is checked straight
        // after construction without showing the dialog. The block ends this list before the next
        // one starts.
        testing_support::TScopedProgramList none(folder_.PathOf("admin"), {});
        TKodakTrophyFilterPresetsForm form(nullptr);
        EXPECT_FALSE(form.CsAdapLibraryBtn->isEnabled());
    }
    testing_support::TScopedProgramList listed(folder_.PathOf("admin2"), {{"TrophyPresetEditor", "\"/bin/true\""}});
    TKodakTrophyFilterPresetsForm form(nullptr);
    EXPECT_TRUE(form.CsAdapLibraryBtn->isEnabled());
    EXPECT_EQ("CS Adapt library...", form.CsAdapLibraryBtn->text().toStdString());
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak::trophy_testing
