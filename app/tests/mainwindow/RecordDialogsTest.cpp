// The record dialogs and the first start as a new user meets them, through the real main window
// on the real embedded database: edit boxes that take what the database stores, the gender codes of
// the settings, a first start whose clinic dialog is cancelled, where dialogs open and how big,
// texts the language tables lack, and help asked for from a dialog. isql-fb reads what was stored.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "foundation/settings/SettingsTransaction.h"
#include "foundation/settings/GdCommonSettings.h"
#include "viewer/lists/EditPatientSqlDlg.h"

namespace orbenta {
namespace {

using orbenta::testing::ProcessEventsUntil;

// Every text a user can see in the window and its children that starts with "?", the mark of a
// text the language tables lack, each as "<object>: <text>".
std::vector<std::string> QuestionMarkedTexts(const QWidget& Root)
{
    std::vector<std::string> found;
    // A lone "?" stands for a value not known (an image counter, a clinic not yet chosen).
    auto note = [&](const QObject& Where, const QString& Text) {
        if (Text.size() > 1 && Text.startsWith(QLatin1Char('?')))
            found.push_back(((Where.objectName().isEmpty() ? QString(Where.metaObject()->className())
                                                            : Where.objectName()) +
                              ": " + Text)
                                 .toStdString());
    };
    note(Root, Root.windowTitle());
    for (const QWidget* widget : Root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&Root)) continue;
        note(*widget, widget->toolTip());
        if (const auto* label = qobject_cast<const QLabel*>(widget)) note(*label, label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) note(*button, button->text());
        if (const auto* group = qobject_cast<const QGroupBox*>(widget)) note(*group, group->title());
        if (const auto* tabs = qobject_cast<const QTabBar*>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i)) note(*tabs, tabs->tabText(i));
        if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i) note(*combo, combo->itemText(i));
        if (const auto* header = qobject_cast<const QHeaderView*>(widget); header && header->model())
            for (int i = 0; i < header->count(); ++i)
                if (!header->isSectionHidden(i))
                    note(*header, header->model()->headerData(i, header->orientation()).toString());
    }
    // Menu items and tool buttons show their actions' texts and hints.
    for (const QAction* action : Root.findChildren<QAction*>()) {
        if (!action->isVisible() || action->associatedObjects().isEmpty()) continue;
        note(*action, action->text());
        note(*action, action->toolTip());
    }
    return found;
}

// Clicks queued by the answers below and not yet made: while one waits, no dialog is answered
// again.
int pendingClicks = 0;

// Clicks the button once the answer has returned, so that a dialog the click opens runs in a loop
// of its own.
void ClickLater(QAbstractButton* Button)
{
    ++pendingClicks;
    QTimer::singleShot(0, [Button = QPointer<QAbstractButton>(Button)] {
        --pendingClicks;
        if (Button) Button->click();
    });
}

// Runs Answer on the modal dialog of that name each time it becomes the active one, until the test
// ends; Answer clicks its way out with ClickLater. A dialog still active some 25 looks after it was
// answered (its click only showed an error box) is answered again.
class TModalAnswer {
public:
    TModalAnswer(const char* Name, std::function<void(QWidget&)> Answer) : name_(Name), answer_(std::move(Answer))
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || modal->objectName() != name_) {
                answered_ = false;
                return;
            }
            if (busy_ || pendingClicks > 0 || (answered_ && ++looks_ < 25)) return;
            answered_ = true;
            looks_ = 0;
            busy_ = true;
            answer_(*modal);
            busy_ = false;
        });
        timer_.start();
    }

private:
    QString name_;
    std::function<void(QWidget&)> answer_;
    bool busy_ = false;
    bool answered_ = false;
    int looks_ = 0;
    QTimer timer_;
};

class RecordDialogsTest : public window_flow_test::WindowOnDatabaseTest {};

TEST_F(RecordDialogsTest, APatientsTextLongerThanItsColumnIsToldBeforeSavingAndGenderOffersTheCodesOfTheSettings)
{
    StartWindow();
    // As the gender codes dialog stores them (the database's settings text takes no ";"); a code
    // longer than the column cannot be offered.
    ASSERT_NE(nullptr, GdCommonSettings);
    GdCommonSettings->GenderCodesFemale = "w, female";
    {
        TSettingsTransaction stored(*ObSettingsMgr, "test");
        GdCommonSettings->SaveGenderCodes(stored);
        stored.Commit();
    }
    struct TBox {
        const char* Name;
        const char* Column;
        int Length;
        const char* Label;
    };
    // In the order of the form.
    const TBox fields[] = {{"FirstNameEdit", "FIRST_NAME", 40, "First, Last"},
                          {"LastNameEdit", "LAST_NAME", 40, "First, Last"},
                          {"OrderNumberEdit", "ORDERNUMBER", 200, "Order number"},
                          {"StreetEdit", "STREET", 40, "Street"},
                          {"ZipEdit", "ZIP", 40, "ZIP, City"},
                          {"CityEdit", "CITY", 40, "ZIP, City"},
                          {"CountryEdit", "COUNTRY", 40, "Country"},
                          {"TelephoneEdit", "TELEPHONE", 40, "Telephone"},
                          {"FaxEdit", "FAX", 40, "Fax"},
                          {"EmailEdit", "EMAIL", 250, "E-mail"},
                          {"SsnEdit", "SSNNUMBER", 30, "SSN number"}};
    QStringList offered;
    QString typedGender;
    std::vector<std::string> told;
    std::vector<bool> stayedOpen;
    QTimer::singleShot(0, [&] {
        auto* form = dynamic_cast<TEditPatientSqlForm*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, form);
        // Pasted texts eleven characters longer than the columns, of two bytes a character.
        for (const TBox& box : fields) form->findChild<QLineEdit*>(box.Name)->insert(QString(box.Length + 11, QChar(0xE9)));
        for (int i = 0; i < form->GenderCombo->count(); ++i) offered << form->GenderCombo->itemText(i);
        QTest::keyClicks(form->GenderCombo->lineEdit(), "female");
        typedGender = form->GenderCombo->currentText();
        // Each OK tells of the next box that is too long and selects what would not fit; the
        // user deletes it.
        for (const TBox& box : fields) {
            form->OkBtn->click();
            told.push_back(boxes.empty() ? std::string() : boxes.back());
            stayedOpen.push_back(form->isVisible());
            auto* edit = form->findChild<QLineEdit*>(box.Name);
            EXPECT_EQ(edit, form->focusWidget()) << box.Name;
            EXPECT_EQ(QString(11, QChar(0xE9)), edit->selectedText()) << box.Name;
            QTest::keyClick(edit, Qt::Key_Backspace);
        }
        form->OkBtn->click();
        told.push_back(boxes.empty() ? std::string() : boxes.back());
        stayedOpen.push_back(form->isVisible());
        form->GenderCombo->setCurrentIndex(form->GenderCombo->findText("w"));
        form->OkBtn->click();
        if (form->isVisible()) form->reject();
    });
    Item("NewPatientItem")->trigger();
    EXPECT_EQ(QStringList({"m", "w"}), offered);
    EXPECT_EQ("female", typedGender.toStdString()) << "typed as it is";
    ASSERT_EQ(std::size(fields) + 1, told.size());
    for (size_t i = 0; i < std::size(fields); ++i) {
        EXPECT_EQ(std::string(fields[i].Label) + ": the database keeps at most " + std::to_string(fields[i].Length) +
                      " characters; this text has " + std::to_string(fields[i].Length + 11) + ".",
                  told[i]);
        EXPECT_TRUE(stayedOpen[i]) << fields[i].Name;
    }
    EXPECT_EQ("Gender: the database keeps at most 2 characters; this text has 6. Codes: m, w", told.back());
    EXPECT_TRUE(stayedOpen.back());
    std::string columns;
    std::string lengths;
    for (const TBox& box : fields) {
        columns += std::string("CHAR_LENGTH(") + box.Column + "), ";
        lengths += std::to_string(box.Length) + "|";
    }
    EXPECT_EQ(std::vector<std::string>{lengths + "w"}, Rows("SELECT " + columns + "GENDER FROM PATIENT;"));
}

TEST_F(RecordDialogsTest, AClinicsBoxesTakeWhatTheDatabaseStores)
{
    StartWindow();
    clinicAnswer.reset();
    struct TBox {
        const char* Name;
        const char* Column;
        int Length;
    };
    const TBox boxes[] = {{"ClinicNameEdit", "CLINICNAME", 200},     {"ClinicDescriptionEdit", "DESCRIPTION", 80},
                          {"ClinicStreetEdit", "STREET", 40},       {"ClinicCityEdit", "CITY", 40},
                          {"ClinicZipEdit", "ZIP", 40},             {"ClinicCountryEdit", "COUNTRY", 40},
                          {"ClinicTelephoneEdit", "TELEPHONE", 30}, {"ClinicFaxEdit", "FAX", 30},
                          {"ClinicEmailEdit", "EMAIL", 250},        {"ClinicLocalDBEdit", "LOCALDBPATH", 512},
                          {"ClinicLocalFDBEdit", "LOCALFDBPATH", 512}, {"ClinicLocListEdit", "CLINICLOCLIST", 200}};
    // Clinics..., Edit... on the current clinic, every box pasted too long, Save; then Cancel.
    int saves = 0;
    QString listed;
    // The list is read once its Edit command has returned: the editor, closed but not yet freed,
    // can leave the list active while that command has still to show the new name.
    TModalAnswer list("DentistListSqlForm", [&](QWidget& Dialog) {
        if (Dialog.findChild<QDialog*>("EditClinicSqlForm") != nullptr) return;  // answered again later
        const bool edited = saves > 0;
        if (edited) listed = Dialog.findChild<QTreeWidget*>()->currentItem()->text(0);
        ClickLater(Dialog.findChild<QPushButton*>(edited ? "CancelBtn" : "EditBtn"));
    });
    TModalAnswer editor("EditClinicSqlForm", [&](QWidget& Dialog) {
        if (saves++ > 0) {  // the database refused the first Save: the error box has it
            ClickLater(Dialog.findChild<QPushButton*>("CancelBtn"));
            return;
        }
        for (const TBox& box : boxes) {
            auto* edit = Dialog.findChild<QLineEdit*>(box.Name);
            edit->selectAll();
            edit->insert(QString(box.Length + 5, QChar(0xE9)));
        }
        ClickLater(Dialog.findChild<QPushButton*>("SaveBtn"));
    });
    Item("DentistsItem")->trigger();
    EXPECT_EQ("", FirstBox());
    EXPECT_EQ(QString(50, QChar(0xE9)), listed);  // the list shows 50 characters of the name
    std::string columns;
    std::string lengths;
    for (const TBox& box : boxes) {
        columns += std::string(columns.empty() ? "" : ", ") + "CHAR_LENGTH(" + box.Column + ")";
        lengths += std::string(lengths.empty() ? "" : "|") + std::to_string(box.Length);
    }
    EXPECT_EQ(std::vector<std::string>{lengths}, Rows("SELECT " + columns + " FROM CLINIC;"));
}

TEST_F(RecordDialogsTest, APatientIdTypedForANewPatientIsNoLongerThanTheDatabaseStores)
{
    StartWindow();
    GdSettings->AutoCreatePatientID = false;  // the ID is asked for
    int oks = 0;
    TModalAnswer patient("EditPatientSqlForm", [&](QWidget& Dialog) {
        Dialog.findChild<QLineEdit*>("LastNameEdit")->setText("Berg");
        // A second time only when the database refused the first: the error box has it.
        ClickLater(Dialog.findChild<QPushButton*>(oks++ == 0 ? "OkBtn" : "CancelBtn"));
    });
    QString typed;
    TModalAnswer id("InputStringDlg", [&](QWidget& Dialog) {
        auto* edit = Dialog.findChild<QLineEdit*>("ValueEdit");
        QTest::keyClicks(edit, QString(40, QLatin1Char('7')));
        typed = edit->text();
        ClickLater(Dialog.findChild<QPushButton*>("OkBtn"));
    });
    Item("NewPatientItem")->trigger();
    EXPECT_EQ("", FirstBox());
    EXPECT_EQ(QString(32, QLatin1Char('7')), typed);
    EXPECT_EQ(std::vector<std::string>{std::string(32, '7') + "|Berg"}, Rows("SELECT PATIENTLINK, LAST_NAME FROM PATIENT;"));
}

TEST_F(RecordDialogsTest, AFirstStartClosedWithEscapeKeepsTheProposedClinicAndTheMainWindowOpens)
{
    // A new user presses Escape on the first question: only the clinic's name was asked for, with a
    // name proposed, the rest waits behind "Advanced".
    clinicAnswer.reset();
    bool onlyTheName = false;
    std::string proposed;
    TModalAnswer escape("EditClinicSqlForm", [&](QWidget& Dialog) {
        proposed = Dialog.findChild<QLineEdit*>("ClinicNameEdit")->text().toStdString();
        onlyTheName = Dialog.findChild<QLineEdit*>("ClinicNameEdit")->isVisible() &&
                      !Dialog.findChild<QLineEdit*>("ClinicLocalDBEdit")->isVisible() &&
                      !Dialog.findChild<QLineEdit*>("ClinicIDEdit")->isVisible() &&
                      Dialog.findChild<QToolButton*>("AdvancedBtn")->isVisible();
        QTimer::singleShot(0, &Dialog, [&Dialog] { QTest::keyClick(&Dialog, Qt::Key_Escape); });
    });
    window = std::make_unique<TObWindow>(*core);
    window->show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->IsReady() && window->CurrentClinic().ClinicID == 1; },
                                   std::chrono::seconds(60)))
        << FirstBox();
    EXPECT_TRUE(onlyTheName);
    EXPECT_EQ("Main practice", proposed);
    EXPECT_EQ("", FirstBox());
    EXPECT_EQ("Main practice", window->CurrentClinic().ClinicName);
    EXPECT_NE(std::string::npos, window->windowTitle().toStdString().find("Main practice"))
        << window->windowTitle().toStdString();
    EXPECT_TRUE(Item("SelectPatItem")->isVisible() && Item("NewPatientItem")->isEnabled());

    // The next start goes to it without asking.
    bool askedAgain = false;
    TModalAnswer again("EditClinicSqlForm", [&](QWidget& Dialog) {
        askedAgain = true;
        ClickLater(Dialog.findChild<QPushButton*>("CancelBtn"));
    });
    RestartProgram();
    EXPECT_FALSE(askedAgain);
    EXPECT_EQ(1, window->CurrentClinic().ClinicID);
}

TEST_F(RecordDialogsTest, TheFirstStartsClinicDialogOpensAtItsLayoutsSizeOverTheMainWindowAndComesBackWhereLeft)
{
    QRect shown;
    QSize wanted;
    QRect mainWindow;
    std::vector<std::string> marked;
    clinicAnswer->OnShown = [&](QWidget& Dialog) {
        shown = Dialog.frameGeometry();
        wanted = Dialog.sizeHint();
        mainWindow = window->frameGeometry();
        marked = QuestionMarkedTexts(Dialog);
    };
    StartWindow();
    ASSERT_TRUE(shown.isValid());
    EXPECT_GE(shown.width(), wanted.width());
    EXPECT_GE(shown.height(), wanted.height());
    // Centred when it was placed; hiding the ID button afterwards may move its centre a little.
    EXPECT_LE((shown.center() - mainWindow.center()).manhattanLength(), 8)
        << "dialog at " << shown.x() << "," << shown.y() << ", main window at " << mainWindow.x() << ","
        << mainWindow.y();
    EXPECT_EQ(std::vector<std::string>{}, marked);

    // Moved and widened by the user, it comes back so from the clinic list's Edit....
    clinicAnswer.reset();
    QRect again;
    bool edited = false;
    TModalAnswer list("DentistListSqlForm", [&](QWidget& Dialog) {
        ClickLater(Dialog.findChild<QPushButton*>(edited ? "CancelBtn" : "EditBtn"));
        edited = true;
    });
    int opened = 0;
    QRect left;
    TModalAnswer editor("EditClinicSqlForm", [&](QWidget& Dialog) {
        // Editing shows every field: its own size, not the first start's.
        if (opened++ == 0) {
            left = QRect(QPoint(30, 40), Dialog.sizeHint() + QSize(60, 0));
            Dialog.setGeometry(left);
        } else {
            again = Dialog.geometry();
        }
        ClickLater(Dialog.findChild<QPushButton*>("CancelBtn"));
    });
    Item("DentistsItem")->trigger();
    edited = false;
    Item("DentistsItem")->trigger();
    EXPECT_EQ(left, again);
}

TEST_F(RecordDialogsTest, NoTextOfTheMainWindowOrOfTheRecordDialogsLacksItsLanguageText)
{
    StartWindow();
    clinicAnswer.reset();
    const std::string id = UnpadIdKey(OpenNewPatient("Q1"));
    // The recent-patients line names the clinic, the patient ID and the name, each once.
    const QString recent = window->findChild<QMenu*>("OpenRecentPatientMenu")->actions().front()->text();
    EXPECT_TRUE(recent.endsWith(QString::fromStdString("  1:" + id + ": Anna Berg"))) << recent.toStdString();
    std::vector<std::string> marked = QuestionMarkedTexts(*window);
    std::vector<std::string> seen;
    auto look = [&](QWidget& Dialog) {
        seen.push_back(Dialog.objectName().toStdString());
        for (const std::string& text : QuestionMarkedTexts(Dialog)) marked.push_back(text);
    };
    auto lookAndCancel = [&](QWidget& Dialog) {
        look(Dialog);
        ClickLater(Dialog.findChild<QPushButton*>("CancelBtn"));
    };
    TModalAnswer patient("EditPatientSqlForm", lookAndCancel);
    TModalAnswer clinic("EditClinicSqlForm", lookAndCancel);
    TModalAnswer newClinic("DentEditSmallSqlForm", lookAndCancel);
    // The lists open the editors once each, then close.
    std::vector<const char*> patientListSteps = {"AddBtn", "SelectClinicBtn", "CancelBtn"};
    TModalAnswer patients("PatientListSqlForm", [&](QWidget& Dialog) {
        if (patientListSteps.size() == 3) look(Dialog);
        ClickLater(Dialog.findChild<QPushButton*>(patientListSteps.front()));
        if (patientListSteps.size() > 1) patientListSteps.erase(patientListSteps.begin());
    });
    std::vector<const char*> clinicSelectionSteps = {"NewBtn", "CancelBtn"};
    TModalAnswer clinicSelection("SelDentSmallSqlDlg", [&](QWidget& Dialog) {
        if (clinicSelectionSteps.size() == 2) look(Dialog);
        ClickLater(Dialog.findChild<QPushButton*>(clinicSelectionSteps.front()));
        if (clinicSelectionSteps.size() > 1) clinicSelectionSteps.erase(clinicSelectionSteps.begin());
    });
    std::vector<const char*> clinicListSteps = {"AddBtn", "CancelBtn"};
    TModalAnswer clinics("DentistListSqlForm", [&](QWidget& Dialog) {
        if (clinicListSteps.size() == 2) look(Dialog);
        ClickLater(Dialog.findChild<QPushButton*>(clinicListSteps.front()));
        if (clinicListSteps.size() > 1) clinicListSteps.erase(clinicListSteps.begin());
    });
    Item("PatientPropItem")->trigger();
    Item("NewPatientItem")->trigger();
    Item("SelectPatItem")->trigger();
    Item("DentistsItem")->trigger();
    EXPECT_EQ(std::vector<std::string>({"EditPatientSqlForm", "EditPatientSqlForm", "PatientListSqlForm",
                                        "EditPatientSqlForm", "SelDentSmallSqlDlg", "DentEditSmallSqlForm",
                                        "DentistListSqlForm", "EditClinicSqlForm"}),
              seen);
    EXPECT_EQ(std::vector<std::string>{}, marked);
}

TEST_F(RecordDialogsTest, HelpAskedForInADialogOpensAboveItAndIsNotBlockedByIt)
{
    StartWindow();
    struct TSeen {
        std::string Dialog;
        bool Shown = false;
        bool OwnedByTheDialog = false;
    };
    std::vector<TSeen> seen;
    auto askHelp = [&](QWidget& Dialog) {
        Dialog.findChild<QPushButton*>("HelpBtn")->click();
        const QWidget* help = nullptr;
        for (const QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "HelpWindow") help = widget;
        TSeen result{Dialog.objectName().toStdString()};
        if (help != nullptr) {
            result.Shown = help->isVisible();
            result.OwnedByTheDialog = help->windowHandle() != nullptr &&
                                      help->windowHandle()->transientParent() == Dialog.windowHandle();
        }
        seen.push_back(result);
        ClickLater(Dialog.findChild<QPushButton*>("CancelBtn"));
    };
    TModalAnswer clinics("DentistListSqlForm", askHelp);
    TModalAnswer patients("PatientListSqlForm", askHelp);
    Item("DentistsItem")->trigger();
    Item("SelectPatItem")->trigger();
    ASSERT_EQ(2u, seen.size());
    for (const TSeen& each : seen) {
        SCOPED_TRACE(each.Dialog);
        EXPECT_TRUE(each.Shown);
        EXPECT_TRUE(each.OwnedByTheDialog);
    }
}

}  // namespace
}  // namespace orbenta
