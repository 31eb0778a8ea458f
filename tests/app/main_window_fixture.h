#pragma once
// The real main window, made for each test in a fresh current directory (where the command
// file would live), with message boxes read through the seam instead of shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/exchange_progress.h"
#include "app/varnel_dlg.h"
#include "platform/framework/app.h"
#include "platform/framework/message_box.h"
#include "platform/testing/ui_testing.h"
#include "res/resource.h"

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ui_testing::InitGtk();
        AfxSetResourceTable(&TolmiraResources());
        AfxEnableControlContainer();
    }

    void SetUp() override
    {
        char pattern[] = "/tmp/tolmira-window-XXXXXX";
        m_dir = mkdtemp(pattern);
        m_previousDir = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);
        m_previousPresenter = SetMessageBoxPresenter([this](CWnd*, const MessageBoxCall& call) {
            boxes.push_back(call);
            return IDOK;
        });
    }

    void TearDown() override
    {
        InstallExchangeProgress(nullptr);
        dlg.reset();
        ui_testing::PumpEvents();
        SetMessageBoxPresenter(m_previousPresenter);
        std::filesystem::current_path(m_previousDir);
        std::filesystem::remove_all(m_dir);
    }

    // The window as the program shows it, after its start-up navigation.
    void OpenWindow()
    {
        dlg = std::make_unique<CVarnelDlg>();
        // As the program does at start-up: requests show their progress in this window.
        InstallExchangeProgress(dlg.get());
        ASSERT_TRUE(dlg->Create());
        ASSERT_TRUE(ui_testing::PumpUntil([&] { return ui_testing::InspectWindow(dlg.get()).width > 0; }));
        // a frame drawn after that: the controls have their places
        ASSERT_TRUE(ui_testing::PumpUntilDrawn(dlg.get()));
    }

    CWnd* Item(int id) { return dlg->GetDlgItem(id); }
    std::string Text(int id) { return Item(id)->GetWindowText().str(); }
    void Type(int id, const std::string& localText) { Item(id)->SetWindowText(localText.c_str()); }

    std::unique_ptr<CVarnelDlg> dlg;
    std::vector<MessageBoxCall> boxes;

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_previousDir;
    MessageBoxPresenter m_previousPresenter;
};
