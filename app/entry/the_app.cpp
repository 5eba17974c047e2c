// The one application object of the executable. Tests link the program
// without this file and construct an application object of their own.
#include "app/kestro_app.h"

CKestroApp theApp;
