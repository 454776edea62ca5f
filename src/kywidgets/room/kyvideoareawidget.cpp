/*
 * Feeds the two camera slots of the panel. Frames and page switches arrive separately: the image
 * slots hand a frame on, while the start and stop calls choose between the placeholder and the
 * video page. Which slot a stream belongs to depends on the call, or on the role passed with an
 * assistant's stream. setUserRole() builds the picture-in-picture arrangement and decides whether
 * the play stream signals are obeyed.
 */
#include "kyvideoareawidget.h"
#include "kyvideoareawidget_form.h"
#include "uicommon/kyownwindow.h"

#include "kyuserinfo.h"

#include <QPushButton>

namespace {
enum Page { PlaceholderPage = 0, VideoPage = 1 };
const int kLessonWithCamera = 1;
}

KyVideoAreaWidget::KyVideoAreaWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_KyVideoAreaWidget)
{
    ui->setupUi(this);
    ui->localWidget->setBackgroundColor(QStringLiteral("#c7c7c7"));
    m_changeButton = new QPushButton(this);
    m_changeButton->setObjectName(QStringLiteral("BtnVideoChange"));
    m_changeButton->setCheckable(true);
    m_changeButton->setChecked(false);
    m_changeButton->setFixedSize(27, 23);
    connect(m_changeButton, &QPushButton::clicked, this, &KyVideoAreaWidget::onChangeVideo);
}

KyVideoAreaWidget::~KyVideoAreaWidget()
{
    // The form object is no QObject and has no parent; the widgets it points to are children of
    // the panel and go with it.
    delete ui;
}

void KyVideoAreaWidget::setUserRole(int role)
{
    m_userRole = role;
    // The local slot leaves the layout but stays a child of the panel, so the remote
    // slot fills the panel and carries the local one as its small video.
    ui->layoutWidget->removeWidget(ui->localWidget);
    ui->remoteWidget->setSmallVideo(ui->localWidget);
    ui->remoteWidget->setChangeBtn(m_changeButton);
}

void KyVideoAreaWidget::startPublishCamera()
{
    const bool withCamera = KyUserInfo::instance()->courseInfo.roomType == kLessonWithCamera;
    ui->localWidget->setCurrentIndex(withCamera ? VideoPage : PlaceholderPage);
}

void KyVideoAreaWidget::stopPublishCamera()
{
    ui->localWidget->setCurrentIndex(PlaceholderPage);
}

void KyVideoAreaWidget::startOrStopAssistantStream(bool start, Global::Role role)
{
    // Any other role leaves the pointer null, and no page changes.
    KyCameraWidget *slot = nullptr;
    if (role == Global::Teacher)
        slot = ui->localWidget;
    else if (role == Global::Student)
        slot = ui->remoteWidget;
    if (slot)
        slot->setCurrentIndex(start ? VideoPage : PlaceholderPage);
}

KyCameraWidget *KyVideoAreaWidget::cameraWidget() const
{
    return ui->localWidget;
}

void KyVideoAreaWidget::onPlayImageChanged(QImage image)
{
    kyUseOwnWindow(this); // from the first frame on
    ui->remoteWidget->onImageChanged(image);
}

void KyVideoAreaWidget::onAssistantPlayImageChanged(QImage image, Global::Role role)
{
    kyUseOwnWindow(this); // from the first frame on
    if (role == Global::Student)
        ui->remoteWidget->onImageChanged(image);
    else if (role == Global::Teacher)
        ui->localWidget->onImageChanged(image);
}

void KyVideoAreaWidget::onPublishImageChanged(QImage image)
{
    kyUseOwnWindow(this); // from the first frame on
    ui->localWidget->onImageChanged(image);
}

void KyVideoAreaWidget::onPlayStreamStop()
{
    // An assistant's pages are switched by startOrStopAssistantStream(), so the play stream
    // signals leave them alone. Until setUserRole() runs the role is 0, which does not count as an
    // assistant.
    if (m_userRole != Global::Assistant)
        ui->remoteWidget->setCurrentIndex(PlaceholderPage);
}

void KyVideoAreaWidget::onPlayStreamStart()
{
    if (m_userRole != Global::Assistant)
        ui->remoteWidget->setCurrentIndex(VideoPage);
}

void KyVideoAreaWidget::onChangeVideo()
{
    // A checkable button toggles before clicked() is emitted, so this is already the new state.
    const bool max = m_changeButton->isChecked();
    emit changeVideoMax(max);
    if (max)
        m_changeButton->setFixedSize(39, 33);
    else
        m_changeButton->setFixedSize(27, 23);
}
