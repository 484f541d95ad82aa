#include "app/ElidedLabel.h"
#include "app/FilterMenuList.h"
#include "app/FolderTree.h"
#include "app/Main.h"
#include "app/MeasureButton.h"
#include "app/ScaledPicture.h"
#include "app/ToolPictures.h"
#include "app/WindowPlacement.h"
#include "controls/BarGradient.h"
#include "controls/BarGraph.h"
#include "controls/FolderMap.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

QFont fontOf(const QString &family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

QFont arial(int pixels)
{
    return fontOf(QStringLiteral("Arial"), pixels);
}

QToolButton *toolButton(QToolBar *bar, const QString &caption, const QIcon &picture)
{
    auto *button = new QToolButton(bar);
    button->setText(caption);
    button->setIcon(picture);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setMinimumSize(53, 53);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

void divider(QToolBar *bar, int width)
{
    auto *gap = new QWidget(bar);
    gap->setFixedWidth(width);
    bar->addWidget(gap);
}

} // namespace

void TfrmDirweight::createComponents()
{
    setFont(arial(13));
    resize(632, 486);
    setMinimumSize(640, 390);

    Panel1 = new QFrame(this);
    Panel1->setFixedHeight(69);
    Panel1->setFrameShape(QFrame::NoFrame);
    createToolBar();
    Image1 = new ScaledPicture(logoPicture(), Panel1);
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->installEventFilter(this);
    auto *top = new QHBoxLayout(Panel1);
    top->setContentsMargins(2, 1, 8, 1);
    top->addWidget(ToolBar1);
    top->addStretch();
    top->addWidget(Image1);

    ShellTreeView1 = new FolderTree(this);
    ShellTreeView1->setFont(fontOf(QStringLiteral("Tahoma"), 11));

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScrollBox1->setFont(arial(11));
    // The theme's base colour, white in a light one, as the tree's; the graph draws on it.
    ScrollBox1->setBackgroundRole(QPalette::Base);
    // Tab goes from the tree straight to the bars; the bars scroll the box themselves.
    ScrollBox1->setFocusPolicy(Qt::NoFocus);

    BarGraph1 = new TBarGraph;
    BarGraph1->setFont(arial(12));
    BarGraph1->setTitle({QStringLiteral("Double click a location on the left")});
    BarGraph1->Margin = 10;
    BarGraph1->BarHeight = 30;
    BarGraph1->BarSpacing = 10;
    BarGraph1->AutoScale = true;
    BarGraph1->Scale = 406;
    ilstBarGrad.Add(createBarGradient());
    BarGraph1->BarGradiantImageList = &ilstBarGrad;
    BarGraph1->BarGradImageListIndex = 0;
    BarGraph1->setGeometry(0, 0, 426, 42);
    ScrollBox1->setWidget(BarGraph1);

    FolderMap1 = new FolderMap;
    FolderMap1->hide();
    Splitter2 = new QSplitter(Qt::Vertical, this);
    Splitter2->setHandleWidth(9);
    Splitter2->setOpaqueResize(true);
    Splitter2->setChildrenCollapsible(false);
    Splitter2->addWidget(ScrollBox1);
    Splitter2->addWidget(FolderMap1);
    Splitter2->setStretchFactor(0, 2);
    Splitter2->setStretchFactor(1, 1);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setHandleWidth(9);
    Splitter1->setOpaqueResize(true);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(ShellTreeView1);
    Splitter1->addWidget(Splitter2);
    // As the window narrows, both panes give up room, the graph twice the tree's share.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 2);
    Splitter1->setSizes({197, 426});

    pmnuContext = new QMenu(this);
    createStatusPanel();
    lblStatusNote = new ElidedLabel(Qt::ElideRight, this);
    lblStatusNote->setContentsMargins(8, 2, 4, 2);
    lblStatusNote->hide();
    lblScanNote = new ElidedLabel(Qt::ElideRight, this);
    lblScanNote->setContentsMargins(8, 2, 4, 2);
    lblScanNote->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(Splitter1, 1);
    layout->addWidget(lblScanNote);
    layout->addWidget(lblStatusNote);
    layout->addWidget(panStatus);

    tmrParamExecute = new QTimer(this);
    tmrParamExecute->setSingleShot(true);
    tmrParamExecute->setInterval(100);
}

void TfrmDirweight::createToolBar()
{
    ToolBar1 = new QToolBar(Panel1);
    // As wide as its buttons ask, however many there are and whatever the font; the logo beside
    // it gives way in a narrow window.
    ToolBar1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setFont(arial(11));
    ToolBar1->setMovable(false);

    pmnuFilters = new QMenu(this);
    m_filterItems = new FilterMenuModel(this);
    lstFilters = new FilterMenuList(*m_filterItems);
    auto *filterItems = new QWidgetAction(pmnuFilters);
    filterItems->setDefaultWidget(lstFilters);
    pmnuFilters->addAction(filterItems);
    pmnuHistory = new QMenu(this);
    tbtnFileFilter = toolButton(ToolBar1, QStringLiteral("All Files"), filterPicture());
    tbtnFileFilter->setPopupMode(QToolButton::MenuButtonPopup);
    tbtnFileFilter->setMenu(pmnuFilters);
    // The buttons beside it stay where they are whatever the filter's name; a long one ends in
    // "…" (RefreshFilterList).
    tbtnFileFilter->setFixedWidth(84);
    divider(ToolBar1, 10);
    tbtnBack = toolButton(ToolBar1, QStringLiteral("&Back"), backPicture());
    tbtnBack->setPopupMode(QToolButton::MenuButtonPopup);
    tbtnBack->setMenu(pmnuHistory);
    tbtnBack->setToolTip(QStringLiteral("Back (Alt+Left); the arrow lists earlier folders. Alt+Right goes forward again"));
    tbtnExplore = toolButton(ToolBar1, QStringLiteral("&Explore"), explorePicture());
    tbtnExplore->setToolTip(QStringLiteral("Open this folder in the file manager"));
    divider(ToolBar1, 8);
    tbtnRefresh = toolButton(ToolBar1, QStringLiteral("&Refresh"), refreshPicture());
    tbtnRefresh->setToolTip(QStringLiteral("Measure this folder again (F5)"));
    divider(ToolBar1, 8);
    tbtnMeasure = new MeasureButton(windowSettingsPath(), ToolBar1);
    tbtnMeasure->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbtnMeasure->setMinimumSize(53, 53);
    tbtnMeasure->setAutoRaise(true);
    ToolBar1->addWidget(tbtnMeasure);
    divider(ToolBar1, 8);
    tbtnMap = toolButton(ToolBar1, QStringLiteral("&Map"), mapPicture());
    tbtnMap->setCheckable(true);
    tbtnMap->setToolTip(QStringLiteral("Show every folder beneath this one as a map (F9)"));
    // They act on the folder on show, and there is none until the first is measured.
    for (QToolButton *onShown : {tbtnExplore, tbtnRefresh, tbtnMap})
        onShown->setEnabled(false);
    m_engine.setMeasureOptions(tbtnMeasure->options());
    connect(tbtnMeasure, &MeasureButton::optionsChosen, this,
            [this](const MeasureOptions &options) { run([this, options] { MeasureOptionClick(options); }); });
}

void TfrmDirweight::createStatusPanel()
{
    panStatus = new QWidget(this);
    panStatus->setFixedHeight(46);
    panStatus->hide();
    // Folder names are shown as they are, never read as markup, and a deep one keeps both ends.
    // The panel's layout does not follow each new name: that would lay out the whole window
    // again for every folder shown.
    lblCurrentFolder = new ElidedLabel(Qt::ElideMiddle, panStatus);
    lblCurrentFolder->setFont(fontOf(QStringLiteral("Arial Narrow"), 13));
    ProgressBar1 = new QProgressBar(panStatus);
    // The text is the walk's files, bytes and time so far (ScanStatus).
    ProgressBar1->setTextVisible(true);
    sbtnCancel = new QPushButton(QStringLiteral("Cancel"), panStatus);
    sbtnCancel->setFixedSize(65, 21);
    sbtnCancel->setFlat(true);
    sbtnCancel->setFont(arial(11));
    // The window shows the busy cursor while it measures; Cancel is what can still be clicked.
    sbtnCancel->setCursor(Qt::ArrowCursor);

    auto *rows = new QVBoxLayout(panStatus);
    rows->setContentsMargins(8, 4, 4, 4);
    rows->addWidget(lblCurrentFolder);
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(ProgressBar1, 1);
    progressRow->addWidget(sbtnCancel);
    rows->addLayout(progressRow);
}
