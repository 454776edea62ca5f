/*
 * Turns the form's placeholders into the working classroom window. Each region setter swaps a real
 * panel into the layout or splitter, gives it the placeholder's size limits and repoints the form
 * field to it, so later code reaches the panel through the same field. Resize events of the video
 * panel come back through eventFilter, which recomputes its height from its width and then
 * redistributes the splitter. Minimising and restoring a frameless window is a pair of steps in
 * showMinimized and showEvent, linked by two dynamic properties.
 */
#include "kymainwindowframework.h"
#include "kymainwindowframework_form.h"

#include <QDebug>
#include <QEvent>
#include <QShowEvent>

namespace {
const char kSplitterFailed[] = "Splitter replace widget failed.";
const double kDefaultAspectRatio = 1.3333333333333333;
// Qt's own upper bound for widget sizes, used here to mean no limit.
const int kMaxSize = 16777215;

// The panel's own policy and limits are overwritten, so the sizes chosen in the form keep
// governing a region after the swap. Limits set on a panel beforehand are lost.
void takeLimits(QWidget *panel, const QWidget *placeholder)
{
    panel->setSizePolicy(placeholder->sizePolicy());
    panel->setMinimumSize(placeholder->minimumSize());
    panel->setMaximumSize(placeholder->maximumSize());
}
} // namespace

KyMainWindowFramework::KyMainWindowFramework(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui_KyMainWindowFramework)
{
    ui->setupUi(this);
    ui->toolButtonDocument->setPixmap(QPixmap(QStringLiteral(":/res/icon_wenj.png")), 2);
    ui->toolButtonWhite->setPixmap(QPixmap(QStringLiteral(":/res/icon-baib.png")), 2);
    ui->toolButtonAudio->setPixmap(QPixmap(QStringLiteral(":/res/icon_bany.png")), 2);
    connect(ui->toolButtonAudio, &QToolButton::clicked, this, &KyMainWindowFramework::audioClicked);
    connect(ui->toolButtonDocument, &QToolButton::clicked, this, &KyMainWindowFramework::documentClicked);
}

KyMainWindowFramework::~KyMainWindowFramework()
{
    delete ui;
}

void KyMainWindowFramework::setTitleWidget(QWidget *widget)
{
    replaceWithRealWidget(ui->titleBar, widget, ui->verticalLayout_2);
}

void KyMainWindowFramework::setThumbnailListWidget(QWidget *widget)
{
    replaceWithRealWidget(ui->widgetThumbnailList, widget, ui->verticalLayout_4);
}

void KyMainWindowFramework::setDocWidget(QWidget *widget)
{
    replaceWithRealWidget(ui->widgetDocArea, widget, ui->horizontalLayout);
    // The document area opens a new whiteboard page with addDoc()'s default arguments.
    if (widget && widget->metaObject()->indexOfSlot("addDoc()") >= 0)
        connect(ui->toolButtonWhite, SIGNAL(clicked(bool)), widget, SLOT(addDoc()));
}

void KyMainWindowFramework::setDocToolBarWidget(QWidget *widget)
{
    replaceWithRealWidget(ui->docToolBar, widget, ui->horizontalLayout);
}

// The filter goes on after the swap, when the form field already names the panel. With a null
// widget the placeholder stays and is watched instead.
void KyMainWindowFramework::setVideoWidget(QWidget *widget)
{
    replaceWithRealWidget(ui->widgetVideoArea, widget, ui->splitter);
    resizeVideoWidget();
    ui->widgetVideoArea->installEventFilter(this);
}

void KyMainWindowFramework::setUserListWidget(QWidget *widget)
{
    replaceWithRealWidget(ui->userList, widget, ui->splitter);
}

void KyMainWindowFramework::setChatWidget(QWidget *widget)
{
    replaceWithRealWidget(ui->userChat, widget, ui->splitter);
}

// If either widget is null, or `out` is not in the splitter, only a warning is logged and the
// splitter stays as it was. The form field is not repointed here, unlike in the setters.
void KyMainWindowFramework::exchangeVideoWidget(QWidget *out, QWidget *in)
{
    if (out)
        out->removeEventFilter(this);
    const int index = out ? ui->splitter->indexOf(out) : -1;
    if (index < 0 || !in)
        qWarning() << kSplitterFailed;
    else
        ui->splitter->replaceWidget(index, in);
    resizeVideoWidget();
    // resizeVideoWidget has just pinned minimum and maximum to one height; lifting the maximum
    // afterwards lets the splitter handle enlarge that panel. The reverse order would put the cap
    // back.
    ui->widgetVideoArea->setMaximumHeight(kMaxSize);
    if (in)
        in->installEventFilter(this);
}

void KyMainWindowFramework::setAudioEnabled(bool disabled)
{
    ui->toolButtonAudio->setDisabled(disabled);
}

void KyMainWindowFramework::setLeftPanelVisible(bool visible)
{
    ui->widgetThumbnailList->setVisible(visible);
    ui->widgetLeftTool->setVisible(visible);
    if (!visible)
        ui->horizontalLayout->setStretch(0, 0);
}

QPoint KyMainWindowFramework::getLeftToolPos() const
{
    return ui->widgetLeftTool->mapTo(ui->centralwidget, QPoint(0, 0));
}

QSize KyMainWindowFramework::getLeftToolSize() const
{
    return ui->widgetLeftTool->size();
}

// Three buttons of 45 pixels and two margins of 11 need 157 pixels, which fits the tool area's
// minimum width of 192.
void KyMainWindowFramework::resizeToolInLayout1280()
{
    const struct
    {
        CIconButton *button;
        const char *strip;
    } buttons[] = {
        { ui->toolButtonDocument, ":/1280/icon_doc.png" },
        { ui->toolButtonWhite, ":/1280/icon_whiteblack.png" },
        { ui->toolButtonAudio, ":/1280/icon_audio.png" },
    };
    for (const auto &b : buttons) {
        b.button->setPixmap(QPixmap(QString::fromLatin1(b.strip)), 2);
        b.button->setFixedSize(45, 45);
    }
    ui->verticalLayout->setContentsMargins(11, 0, 11, 0);
}

// QWidget's slot of this name is not virtual, so a call through a QWidget pointer skips the frame
// handling.
void KyMainWindowFramework::showMinimized()
{
    const bool frameless = windowFlags().testFlag(Qt::FramelessWindowHint);
    // Written on every call, so showEvent does not act on the answer of an earlier minimise.
    setProperty("isFramelessWindow", frameless);
    if (frameless) {
        // A frameless window cannot be minimised by the system: give it a frame
        // until the user brings it back (showEvent).
        setProperty("isPreviousMaximized", isMaximized());
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint
                       | Qt::WindowMaximizeButtonHint);
    }
    // Also brings the window back after setWindowFlags, which hides a window when its flags
    // change.
    QWidget::showMinimized();
}

bool KyMainWindowFramework::eventFilter(QObject *watched, QEvent *event)
{
    // The height change made by resizeVideoWidget causes another resize event, but the width is
    // the same and gives the same height, so this settles.
    if (event->type() == QEvent::Resize && watched == ui->widgetVideoArea)
        resizeVideoWidget();
    return QMainWindow::eventFilter(watched, event);
}

void KyMainWindowFramework::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_Mapped);
    // Spontaneous means the window system showed the window, as when the user restores it. The
    // show calls below produce non-spontaneous events, so they do not enter this branch again.
    if (event->spontaneous() && property("isFramelessWindow").toBool()) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        if (property("isPreviousMaximized").toBool())
            showMaximized();
        else
            showNormal();
    }
    QWidget::showEvent(event);
}

// A window state change ends here and is not passed to the base class; other changes are.
void KyMainWindowFramework::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        setSplitterInitialLayout();
        return;
    }
    QWidget::changeEvent(event);
}

// The placeholder is taken by reference because the form field must follow the swap. A second call
// with another panel therefore treats the first panel as the placeholder and deletes it. The early
// return covers a null panel and a repeated call with the same one, which would otherwise be
// deleted while in use.
void KyMainWindowFramework::replaceWithRealWidget(QWidget *&placeholder, QWidget *panel, QLayout *layout)
{
    if (!panel || !placeholder || panel == placeholder)
        return;
    takeLimits(panel, placeholder);
    // The layout hands back the placeholder's item, which is ours to delete.
    delete layout->replaceWidget(placeholder, panel, Qt::FindChildrenRecursively);
    delete placeholder;
    placeholder = panel;
}

void KyMainWindowFramework::replaceWithRealWidget(QWidget *&placeholder, QWidget *panel, QSplitter *splitter)
{
    if (!panel || !placeholder || panel == placeholder)
        return;
    takeLimits(panel, placeholder);
    // On failure the placeholder is kept, so the field still points to a live widget.
    if (!splitterReplaceWidget(splitter, placeholder, panel))
        return;
    delete placeholder;
    placeholder = panel;
}

// Example of the first case: with video, list, chat and new panel in the splitter, replacing the
// list at index 1 gives video, panel, list, chat. The old list then disappears when the caller
// deletes it.
bool KyMainWindowFramework::splitterReplaceWidget(QSplitter *splitter, QWidget *from, QWidget *to)
{
    const int index = splitter->indexOf(from);
    if (index < 0) {
        qWarning() << kSplitterFailed;
        return false;
    }
    // A panel made with the splitter as its parent is in it already (at the end): it
    // moves to the placeholder's place without a change of parent.
    if (to->parentWidget() == splitter)
        splitter->insertWidget(index, to);
    else
        splitter->replaceWidget(index, to);
    return true;
}

void KyMainWindowFramework::resizeVideoWidget()
{
    QWidget *video = ui->widgetVideoArea;
    const QVariant ratioValue = video->property("aspectRatio");
    double ratio = ratioValue.isValid() ? ratioValue.toDouble() : kDefaultAspectRatio;
    // Written as a negation so that NaN falls back to the default along with zero, negative and
    // unconvertible values.
    if (!(ratio > 0.0))
        ratio = kDefaultAspectRatio;
    // A width of 320 gives 240 with the default ratio. Equal minimum and maximum then pin the
    // height.
    const int height = int(video->width() / ratio);
    video->setMinimumHeight(height);
    video->setMaximumHeight(height);
    setSplitterInitialLayout();
}

void KyMainWindowFramework::setSplitterInitialLayout()
{
    // The values follow the splitter's order: video, user list, chat. The last is far beyond any
    // real height, so the chat takes what the first two leave.
    ui->splitter->setSizes({ ui->widgetVideoArea->minimumHeight(), ui->userList->minimumHeight(), kMaxSize });
}
