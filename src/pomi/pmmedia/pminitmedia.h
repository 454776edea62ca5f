#pragma once

#include "pomi_export.h"

// Start-up of the in-house media SDK; the SDK needs none, so this does nothing.
class POMI_EXPORT PmInitMedia
{
public:
    PmInitMedia();
    void initMediaSdk();
};
