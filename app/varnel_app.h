/*
 * Declares the application class, whose InitInstance runs the main window.
 */
#pragma once
#include "platform/framework/app.h"

class CVarnelApp : public CWinApp {
public:
    CVarnelApp();
    bool InitInstance() override;
};
