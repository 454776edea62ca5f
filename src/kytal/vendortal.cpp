/*
 * Binds a TalMediaManager to the Vendor interface: it creates the manager, passes start and stop
 * on to it, and turns its signals into vendor signals. setStopType has to come before stop,
 * because the stored type decides what is emitted once stopping ends.
 */
#include "vendortal.h"

#include <QDebug>

#include "talmediamanager.h"

VendorTal::VendorTal(QObject *parent)
    : Vendor(parent)
{
    initialize();
}

VendorTal::~VendorTal()
{
    // The SDK is shut down first, while the manager still exists to do it.
    if (m_mediaManager) {
        m_mediaManager->releaseMedia();
        delete m_mediaManager;
        m_mediaManager = nullptr;
    }
}

void VendorTal::initialize()
{
    // Runs on every call, while the manager and its connections are created only once.
    stopIndex = 0;
    if (m_mediaManager)
        return;
    m_mediaManager = new TalMediaManager;
    m_mediaManager->initMedia();
    connect(m_mediaManager, &KyMediaManager::publishStart, this, &VendorTal::onPublishStart);
    connect(m_mediaManager, &KyMediaManager::stopFinished, this, &VendorTal::onStopFinished);
}

void VendorTal::start()
{
    mediaManager()->startLocalPublish();
}

void VendorTal::stop()
{
    mediaManager()->stopPublish();
    mediaManager()->stopPlay();
}

void VendorTal::setStopType(Global::STOP_TYPE type, int index)
{
    stopType = type;
    stopIndex = index;
}

int VendorTal::vendorName()
{
    return m_vendorId;
}

KyMediaManager *VendorTal::mediaManager()
{
    return m_mediaManager;
}

void VendorTal::onStopFinished()
{
    if (stopType == Global::STOP_CHANGE_VENDOR)
        emit enableChangeVendor(stopIndex);
    else if (stopType == Global::STOP_FINISH)
        emit startOrStopFinished();
}

void VendorTal::onPublishStart()
{
    qInfo() << "***VendorTal::onpublishStart";
    emit startOrStopFinished();
}

void VendorTal::onPlayStart()
{
}
