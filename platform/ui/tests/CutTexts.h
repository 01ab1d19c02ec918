// The texts a shown window cuts: a one-line label narrower than its text, a wrapped label lower
// than its lines, a button, check box or radio button narrower than its caption, a group box
// narrower than its title, a page name its tab row elides, a column narrower than its heading,
// and a window narrower than its title with the title bar's buttons. Each as
// "<class> <object name>: <text>", for the tests of every dialog that a user reads.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace orbenta::testing {

namespace cut_texts_detail {

inline QString Shown(QString Text)
{
    // "&&" shows one ampersand; a single one marks the mnemonic.
    Text.replace("&&", "\x01");
    Text.remove('&');
    Text.replace('\x01', '&');
    return Text;
}

inline int LongestLine(const QFontMetrics& Metrics, const QString& Text)
{
    int widest = 0;
    for (const QString& line : Text.split('\n')) widest = std::max(widest, Metrics.horizontalAdvance(line));
    return widest;
}

inline std::string Describe(const QWidget& Widget, const QString& Text)
{
    return std::string(Widget.metaObject()->className()) + " " + Widget.objectName().toStdString() + ": " +
           Text.toStdString();
}

// Room the title bar leaves beside the title for its icon and its buttons.
constexpr int TitleBarButtons = 120;

}  // namespace cut_texts_detail

inline std::vector<std::string> CutTexts(const QWidget& Root)
{
    using namespace cut_texts_detail;
    std::vector<std::string> cut;
    if (Root.isWindow() && !Root.windowTitle().isEmpty()) {
        const int needed = QFontMetrics(Root.font()).horizontalAdvance(Root.windowTitle()) + TitleBarButtons;
        if (Root.width() < needed) cut.push_back(Describe(Root, Root.windowTitle()) + " (window title)");
    }
    for (const QWidget* widget : Root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&Root) || widget->width() <= 0) continue;
        const QFontMetrics metrics = widget->fontMetrics();
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->text().isEmpty()) continue;
            const bool rich = label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            if (label->wordWrap() || rich) {
                if (label->hasHeightForWidth() && label->heightForWidth(label->width()) > label->height() + 1)
                    cut.push_back(Describe(*label, label->text()) + " (lines below the label)");
                continue;
            }
            const QString text = label->buddy() != nullptr ? Shown(label->text()) : label->text();
            const int room = label->contentsRect().width() - 2 * label->margin() - std::max(label->indent(), 0);
            if (LongestLine(metrics, text) > room) cut.push_back(Describe(*label, text));
        } else if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
            const int needed = metrics.horizontalAdvance(Shown(box->title())) + (box->isCheckable() ? 20 : 0);
            if (!box->title().isEmpty() && needed > box->width()) cut.push_back(Describe(*box, box->title()));
        } else if (qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget)) {
            const auto* button = static_cast<const QAbstractButton*>(widget);
            if (!button->text().isEmpty() && button->sizeHint().width() > button->width())
                cut.push_back(Describe(*button, Shown(button->text())));
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            const auto* tool = qobject_cast<const QToolButton*>(button);
            if (button->text().isEmpty() || (tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly))
                continue;
            const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            // The label may reach the button's frame.
            const int margins = 2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
            if (metrics.horizontalAdvance(Shown(button->text())) + icon + margins > button->width())
                cut.push_back(Describe(*button, Shown(button->text())));
        } else if (const auto* row = qobject_cast<const QTabBar*>(widget)) {
            if (row->usesScrollButtons() && row->sizeHint().width() > row->width()) continue;  // reached by arrows
            for (int i = 0; i < row->count(); ++i) {
                if (!row->isTabVisible(i)) continue;
                const QString name = Shown(row->tabText(i));
                if (row->tabRect(i).right() > row->width() || row->tabRect(i).width() < metrics.horizontalAdvance(name))
                    cut.push_back(Describe(*row, name));
            }
        } else if (const auto* header = qobject_cast<const QHeaderView*>(widget)) {
            if (header->orientation() != Qt::Horizontal || header->model() == nullptr) continue;
            const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i)) continue;
                const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
                if (!text.isEmpty() && header->sectionSize(i) < metrics.horizontalAdvance(text) + margin)
                    cut.push_back(Describe(*header, text) + " (column heading)");
            }
        }
    }
    return cut;
}

}  // namespace orbenta::testing
