// The About box: the template alone, closed by its OK button or Escape.
#pragma once

#include "platform/classlib.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()
};
