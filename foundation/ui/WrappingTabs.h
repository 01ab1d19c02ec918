// A page control whose tabs wrap onto further rows where one row is too narrow for them all, so
// that every page's name stays visible and whole: a row of checkable tab buttons over a stack of
// pages. The tabs are reached with Tab and chosen with the arrow keys, Space or a click; the
// current page's tab stays pressed. GUI thread only.
#pragma once

#include <QWidget>

#include <functional>

class QButtonGroup;
class QStackedWidget;
class QToolButton;

namespace orbenta {

class TWrappingTabs : public QWidget {
public:
    explicit TWrappingTabs(QWidget* Parent = nullptr);

    // Adds Page with its tab; the control takes the page. Returns its index.
    int addTab(QWidget* Page, const QString& Text);
    int count() const;
    QWidget* widget(int Index) const;
    int indexOf(const QWidget* Page) const;
    QString tabText(int Index) const;
    // The tab button of the page at Index; none outside the pages.
    QToolButton* tabButton(int Index) const;
    int currentIndex() const;
    QWidget* currentWidget() const;
    void setCurrentIndex(int Index);
    void setCurrentWidget(QWidget* Page);

    // Called with the new index whenever another page became current.
    std::function<void(int Index)> OnCurrentChanged;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QWidget* bar_;
    QButtonGroup* group_;
    QStackedWidget* pages_;
};

}  // namespace orbenta
