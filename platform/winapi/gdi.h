#pragma once
#include "platform/winapi/types.h"
