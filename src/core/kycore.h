#pragma once

// Everything of the core library in one include.
#include "global.h"
#include "kychatinfo.h"
#include "kydeviceinfo.h"
#include "kydevicemanager.h"
#include "kymediamanager.h"
#include "kynetworkmanager.h"
#include "kyoption.h"
#include "kysignalservice.h"
#include "kyuserinfo.h"
#include "kyuserlistmodel.h"
#include "kyvendormanager.h"
#include "vendor.h"
