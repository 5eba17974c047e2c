// The seam's one sink of diagnostics: what the current desktop does with
// one, and the null desktop's standard error before any is installed.
#include "platform/desktop/desktop.h"
#include "platform/desktop/headless/headless_desktop.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

bool operator==(const KDiagnostic& a, const KDiagnostic& b) {
    return a.kind == b.kind && a.text == b.text;
}

void PrintTo(const KDiagnostic& d, std::ostream* out) {
    *out << static_cast<int>(d.kind) << " \"" << d.text << '"';
}

namespace {

TEST(DiagnosticTest, TheHeadlessDesktopRecordsEachInOrderAndPrintsNone) {
    KHeadlessDesktop desk;
    desk.Install();
    testing::internal::CaptureStderr();
    KReportDiagnostic(KDiagnosticKind::kNotice, "kestro: waiting");
    KReportDiagnostic(KDiagnosticKind::kWarning, "kestro: no area");
    KReportDiagnostic(KDiagnosticKind::kFatal, "kestro: no display: gone");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(desk.Diagnostics(), (std::vector<KDiagnostic>{
                                      {KDiagnosticKind::kNotice, "kestro: waiting"},
                                      {KDiagnosticKind::kWarning, "kestro: no area"},
                                      {KDiagnosticKind::kFatal, "kestro: no display: gone"},
                                  }));
}

// Before a desktop is installed (a toolkit that fails as it opens its
// display) each is a line of standard error as it stands, and the null
// desktop, which was not asked to show anything, adds no word of its own.
TEST(DiagnosticTest, WithNoDesktopEachIsALineOfStandardError) {
    KInstallDesktop(nullptr, nullptr);
    testing::internal::CaptureStderr();
    KReportDiagnostic(KDiagnosticKind::kNotice,
                      "kestro: waiting for a notification area (a panel with a tray) to show the "
                      "icon in");
    KReportDiagnostic(KDiagnosticKind::kWarning, "qt.qpa.xcb: could not connect to display :9");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kestro: waiting for a notification area (a panel with a tray) to show the icon in\n"
              "qt.qpa.xcb: could not connect to display :9\n");
}

} // namespace
