// Every Windows operation, type and constant the program uses, as a native
// program of that platform includes its platform's header.
#pragma once

// clang-format off: the order in which the platform's own header brings them
#include "platform/winapi/commdlg.h"
#include "platform/winapi/crt.h"
#include "platform/winapi/dialog.h"
#include "platform/winapi/error.h"
#include "platform/winapi/gdi.h"
#include "platform/winapi/kernel.h"
#include "platform/winapi/process.h"
#include "platform/winapi/registry.h"
#include "platform/winapi/resources.h"
#include "platform/winapi/shell.h"
#include "platform/winapi/types.h"
#include "platform/winapi/user.h"
// clang-format on
