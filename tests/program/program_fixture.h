// The whole program on the headless desktop, as a person uses it: a private
// settings store, definition files in a folder of the test's own, the
// program started through AfxWinMain with an application object of the
// test's, and a record of what was shown. The person's actions are queued
// before Run() and run when the program waits (WhenIdle, WhileModal).
#pragma once

#include "app/kestro_app.h"
#include "app/main_frame.h"
#include "menu/popup/dynamic_ids.h"
#include "platform/desktop/headless/headless_desktop.h"
#include "res/resource.h"
#include "tests/support/registry_test_support.h"
#include "tests/support/stored_values.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

class ProgramTest : public RegistryTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A definition file in the test's folder (CR LF line ends are the
    // caller's to write); its path.
    std::string WriteMenu(const std::string& name, const std::string& text);
    std::string MenuPath(const std::string& name) const { return m_menuDir + "/" + name; }
    // Settings as a run before this one left them.
    void StoreSettings(int nMinutes, const std::string& path);

    // Starts the program and returns its exit code once it has ended.
    int Run();

    // The person's hand on the program's icon; nothing when it is not there.
    void RightClick();
    void DoubleClick();
    // A right click whose popup the person only looks at, then closes.
    void LookAtPopupWhenIdle();
    // The last thing queued for the session: a right click and "Exit".
    void ExitWhenIdle();

    // How often the program has read that definition file so far.
    int Reloads(const std::string& name);
    // The store file's identity: a write replaces the file, so it changes.
    std::string StoreStamp() const;

    // Top-level windows alive now.
    static int WindowCount();

    CMainFrame* Frame() const;

    KHeadlessDesktop m_desktop;
    std::string m_menuDir;

private:
    void ReadFileEvents();

    int m_inotify = -1;
    std::map<std::string, int> m_reads;
};

// The popup's entries as one line each: "sep", "item 48000 Apple", "popup Fruit", ...
std::vector<std::string> EntryLines(const std::vector<KMenuEntryView>& entries);
// The fixed lower part of the tray popup, as EntryLines gives it.
std::vector<std::string> FixedEntries();
