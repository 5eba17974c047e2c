// The print dialog's choices as the PD_ flags say them: what the person can
// choose of a range, collation and printing to a file.
#pragma once

#include "platform/desktop/desktop.h"

// The range, collation and print-to-file of `choice` from `flags`.
void KReadChosenPrintFlags(DWORD flags, KPrintChoice& choice);
