#pragma once
#include "platform/app.h"

class CVarnelApp : public CWinApp {
public:
    CVarnelApp();
    bool InitInstance() override;
};
