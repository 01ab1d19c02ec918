/*
 * Turns key events into a shortcut text and back. On showing, the stored text is split into a key
 * name and three modifier boxes; an event filter on the dialog and its children then rewrites both
 * whenever it takes a key. OK joins field and boxes into HotkeyText again, while Cancel leaves
 * that text as it was. The same parser reads the stored text and, on OK, the key field.
 */
#include "settings_ui/devices/SetHotkeyForm.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

#include "foundation/ui/DialogParts.h"
#include "model/ui/DialogSupport.h"

namespace orbenta {

namespace {

// The one key combination of a shortcut text; Qt::Key_unknown for an empty text, several keys or
// an unknown key.
QKeyCombination ShortcutOf(const std::string& Text)
{
    const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(Text), QKeySequence::PortableText);
    // A text such as "Ctrl+K, Ctrl+C" counts 2 keys and is refused. The default combination
    // returned here carries Qt::Key_unknown and no modifiers, which the callers test for.
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) return QKeyCombination();
    return sequence[0];
}

QString KeyName(Qt::Key Key)
{
    return Key == Qt::Key_unknown || Key == Qt::Key(0) ? QString() : QKeySequence(Key).toString(QKeySequence::PortableText);
}

// Keys that keep their usual meaning, are modifiers themselves or are no key the toolkit knows
// (they would clear the shortcut).
bool IsIgnoredKey(int Key)
{
    // Return and Escape must pass so that the default button and closing by keyboard keep working.
    // Tab and Space are not listed, so they are captured instead of moving the focus or toggling a
    // box.
    switch (Key) {
        case 0:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_unknown:
            return true;
        default:
            return false;
    }
}

// The key of a key event. X gives Ctrl+Alt+F1 ... F12 keys of their own (XF86Switch_VT_1 ... 12,
// which switch the virtual terminal) that the toolkit knows no key for: the key is then the
// function key the keyboard's key is without the modifiers.
Qt::Key KeyOfEvent(const QKeyEvent& Key)
{
    constexpr quint32 SwitchVt1 = 0x1008FE01;
    constexpr quint32 SwitchVt12 = 0x1008FE0C;
    const quint32 symbol = Key.nativeVirtualKey();
    // For example 0x1008FE05 lies 4 above SwitchVt1, which gives Qt::Key_F1 + 4, that is
    // Qt::Key_F5.
    if (symbol >= SwitchVt1 && symbol <= SwitchVt12) return Qt::Key(Qt::Key_F1 + int(symbol - SwitchVt1));
    return Qt::Key(Key.key());
}

}  // namespace

bool IsShortcutText(const std::string& Text) { return ShortcutOf(Text).key() != Qt::Key_unknown; }

TSetHotkeyForm::TSetHotkeyForm(QWidget* Owner, std::function<void()> ShowHelp)
    : QDialog(Owner), showHelp_(std::move(ShowHelp))
{
    setObjectName("SetHotkeyForm");
    setWindowTitle(LangText(1113));
    auto* layout = new QVBoxLayout(this);
    auto* keyRow = new QHBoxLayout();
    keynamelabel = new QLabel(LangText(1116, ":"), this);
    keynamelabel->setObjectName("keynamelabel");
    keynameedit = new QLineEdit(this);
    keynameedit->setObjectName("keynameedit");
    keynameedit->setReadOnly(true);
    keynamelabel->setBuddy(keynameedit);
    keyRow->addWidget(keynamelabel);
    keyRow->addWidget(keynameedit);
    layout->addLayout(keyRow);
    auto* modifiers = new QHBoxLayout();
    for (auto [box, text, name] : {std::tuple{&altck, "Alt", "altck"}, std::tuple{&shiftck, "Shift", "shiftck"},
                                   std::tuple{&controlck, "Control", "controlck"}}) {
        *box = new QCheckBox(QString::fromLatin1(text), this);
        (*box)->setObjectName(name);
        modifiers->addWidget(*box);
    }
    layout->addLayout(modifiers);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    OKBtn = DialogButton("dialog-ok", LangText(118), "OKBtn", this);
    OKBtn->setDefault(true);
    CancelBtn = DialogButton("dialog-cancel", LangText(119), "CancelBtn", this);
    HelpBtn = DialogButton("help-browser", LangText(29), "HelpBtn", this);
    for (QPushButton* button : {OKBtn, CancelBtn, HelpBtn}) buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (showHelp_) showHelp_();
    });
    // Must follow the creation of the last child: findChildren returns just the widgets that exist
    // now, and a later one would get its keys ahead of the capture. The dialog filters itself too,
    // for keys arriving while no child has the focus.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    installEventFilter(this);
    RestoreFormPlacement(this);
}

TSetHotkeyForm::~TSetHotkeyForm() { StoreFormPlacement(this); }

void TSetHotkeyForm::showEvent(QShowEvent* Event)
{
    // An empty or unusable text gives an empty key field and three cleared boxes, so nothing of an
    // earlier showing remains.
    const QKeyCombination shortcut = ShortcutOf(HotkeyText);
    keynameedit->setText(KeyName(shortcut.key()));
    const Qt::KeyboardModifiers flags = shortcut.keyboardModifiers();
    altck->setChecked(flags.testFlag(Qt::AltModifier));
    shiftck->setChecked(flags.testFlag(Qt::ShiftModifier));
    controlck->setChecked(flags.testFlag(Qt::ControlModifier));
    QDialog::showEvent(Event);
}

bool TSetHotkeyForm::eventFilter(QObject* Watched, QEvent* Event)
{
    // Key down and key up alike: releasing the modifiers before the key clears their boxes.
    if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease) {
        // Returning true ends the event here, so a captured key does not also operate the focused
        // control.
        if (CaptureKey(static_cast<const QKeyEvent&>(*Event))) return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

bool TSetHotkeyForm::CaptureKey(const QKeyEvent& Key)
{
    const Qt::Key key = KeyOfEvent(Key);
    // Pressing Ctrl alone changes nothing; the boxes are set with the next ordinary key, from the
    // modifiers held at that moment.
    if (IsIgnoredKey(key)) return false;
    keynameedit->setText(KeyName(key));
    altck->setChecked(Key.modifiers().testFlag(Qt::AltModifier));
    shiftck->setChecked(Key.modifiers().testFlag(Qt::ShiftModifier));
    controlck->setChecked(Key.modifiers().testFlag(Qt::ControlModifier));
    return true;
}

void TSetHotkeyForm::OKBtnClick()
{
    const QKeyCombination key = ShortcutOf(keynameedit->text().toStdString());
    // Without a key the boxes count for nothing: the result is an empty text, and the dialog still
    // closes with OK.
    if (key.key() == Qt::Key_unknown || key.key() == Qt::Key(0)) {
        HotkeyText.clear();
    } else {
        // The modifiers come from the boxes, not from the last key event, so a box changed with
        // the mouse counts. "F5" with Alt and Control checked becomes "Ctrl+Alt+F5".
        Qt::KeyboardModifiers flags;
        if (altck->isChecked()) flags |= Qt::AltModifier;
        if (shiftck->isChecked()) flags |= Qt::ShiftModifier;
        if (controlck->isChecked()) flags |= Qt::ControlModifier;
        HotkeyText = QKeySequence(QKeyCombination(flags, key.key())).toString(QKeySequence::PortableText).toStdString();
    }
    accept();
}

}  // namespace orbenta
