/*
 * Forwards start and stop to one AgoraMediaManager and turns its publishStart and stopFinished
 * signals into signals of the vendor. setStopType() has to come before stop(), because
 * onStopFinished() reads stopType and stopIndex to choose the signal.
 */
#include "vendoragora.h"

#include <QDebug>

#include "agoramediamanager.h"

VendorAgora::VendorAgora(QObject *parent)
    : Vendor(parent)
{
    // Virtual dispatch stops at this class during construction, so this is
    // VendorAgora::initialize() even for a derived object.
    initialize();
}

VendorAgora::~VendorAgora()
{
    if (m_mediaManager) {
        m_mediaManager->releaseMedia();
        delete m_mediaManager;
        m_mediaManager = nullptr;
    }
}

void VendorAgora::initialize()
{
    stopIndex = 0;
    // A repeated call keeps the manager and its connections, so no signal arrives twice.
    if (m_mediaManager)
        return;
    m_mediaManager = new AgoraMediaManager;
    m_mediaManager->initMedia();
    connect(m_mediaManager, &KyMediaManager::publishStart, this, &VendorAgora::onPublishStart);
    connect(m_mediaManager, &KyMediaManager::stopFinished, this, &VendorAgora::onStopFinished);
}

void VendorAgora::start()
{
    mediaManager()->startLocalPublish();
}

void VendorAgora::stop()
{
    mediaManager()->stopPublish();
    mediaManager()->stopPlay();
}

void VendorAgora::setStopType(Global::STOP_TYPE type, int index)
{
    stopType = type;
    stopIndex = index;
}

int VendorAgora::vendorName()
{
    return m_vendorId;
}

KyMediaManager *VendorAgora::mediaManager()
{
    return m_mediaManager;
}

void VendorAgora::onStopFinished()
{
    // With a type other than these two, the stop ends without a signal.
    if (stopType == Global::STOP_CHANGE_VENDOR)
        emit enableChangeVendor(stopIndex);
    else if (stopType == Global::STOP_FINISH)
        emit startOrStopFinished();
}

void VendorAgora::onPublishStart()
{
    qInfo() << "***VendorAgora::onpublishStart";
    emit startOrStopFinished();
}

void VendorAgora::onPlayStart()
{
}
