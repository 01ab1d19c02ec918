/*
 * Builds the two-row form with the paths of the file being copied and registers the factory that
 * creates it. The widgets are children of the form and are deleted with it. ShowFiles is called
 * for each new pair of paths and shows the form on first use.
 */
#include "foundation/ui/HvxCopyFilesDlg.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orbenta {

TCopyFilesDlg::TCopyFilesDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("CopyFilesDlg");
    setWindowTitle("CopyFilesDlg");
    Bevel = new QFrame(this);
    Bevel->setFrameShape(QFrame::Panel);
    Bevel->setFrameShadow(QFrame::Sunken);
    SourceStatic = new QLabel("Source:", Bevel);
    DestStatic = new QLabel("Destination:", Bevel);
    SourceFileLabel = new QLabel(Bevel);
    SourceFileLabel->setObjectName("SourceFileLabel");
    DestFileLabel = new QLabel(Bevel);
    DestFileLabel->setObjectName("DestFileLabel");
    // Long paths are cut at the left edge of the label rather than widening the form.
    for (QLabel* label : {SourceFileLabel, DestFileLabel}) {
        label->setMinimumWidth(360);
        // Ignored drops the text's width from the layout, leaving the minimum above as the lower
        // limit.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    auto* grid = new QGridLayout(Bevel);
    grid->addWidget(SourceStatic, 0, 0);
    grid->addWidget(SourceFileLabel, 0, 1);
    grid->addWidget(DestStatic, 1, 0);
    grid->addWidget(DestFileLabel, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Bevel);
}

void TCopyFilesDlg::ShowFiles(const std::string& Source, const std::string& Target)
{
    SourceFileLabel->setText(QString::fromStdString(Source));
    DestFileLabel->setText(QString::fromStdString(Target));
    if (!isVisible()) show();
    // Paints synchronously, so the new paths appear even while the copy keeps the event loop from
    // running.
    repaint();
}

void InstallCopyFilesDlg()
{
    SetCopyFilesDlgFactory([] { return std::make_unique<TCopyFilesDlg>(); });
}

}  // namespace orbenta
