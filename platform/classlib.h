// The class library, which brings the Windows operations with it.
#pragma once

#include "platform/winapi.h"
