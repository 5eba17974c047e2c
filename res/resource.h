// Resource identifiers of Kestro, shared by the resource script and the
// program code.
#ifndef KESTRO_RESOURCE_H
#define KESTRO_RESOURCE_H

// Dialogs, menus, icons and the first strings
#define IDD_ABOUTBOX 100
#define IDR_MAINFRAME 128
#define IDS_VERSION 129
#define IDR_TRAY_MENU 130
#define IDD_OPTIONS 134
#define IDI_ABOUT 145

// Pictures beside the dynamic items
#define IDB_RED_BALL 150
#define IDB_GREEN_BALL 151
#define IDB_YELLOW_BALL 152

// Controls of the Options dialog
#define IDC_SELECT_FILE 1005
#define IDC_FILE_PATH 1007
#define IDC_MINUTES 1008
#define IDC_NOTIFICATION_GROUP 1009
#define IDC_CHECK_EVERY_LABEL 1010
#define IDC_MINUTES_LABEL 1011
#define IDC_FILE_LABEL 1012

// Strings
#define IDS_INVALID_DURATION 4096
#define IDS_NO_REGISTRY_RIGHT 4097
#define IDS_SETTINGS_NOT_SAVED 4098
#define IDS_TRAY_TIP 8192
#define IDS_NOTIFICATION 9216
#define IDS_CHECK_EVERY 9217
#define IDS_MINUTES 9218
#define IDS_FILE_TO_CHECK 9219
#define IDS_SELECT_FILE 9220
#define IDS_DEFAULT_MINUTES 10244
#define IDS_DEFAULT_PATH 10246
#define IDS_REG_KEY 10247
#define IDS_REG_CHKTIME 10250
#define IDS_REG_CHKPATH 10251
#define IDS_REG_VERSION 10252

// Commands of the tray menu
#define ID_OPTIONS 32771
#define ID_EXIT 32772

// The class library knows these too; its values are the same.
#ifndef ID_APP_ABOUT
#define ID_APP_ABOUT 0xE140
#endif
#ifndef AFX_IDS_APP_TITLE
#define AFX_IDS_APP_TITLE 0xE000
#endif
#ifndef AFX_IDS_IDLEMESSAGE
#define AFX_IDS_IDLEMESSAGE 0xE001
#endif
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#endif // KESTRO_RESOURCE_H
