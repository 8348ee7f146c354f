// The preview window: its pages and paging, the save-as-PDF command answered as a user would
// through the toolkit's driver, and the keys that close it and turn its pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <QtTest/QTest>

#include "report/error.h"
#include "report/paginator.h"
#include "report/preview_window.h"
#include "tests/report/report_fixture.h"
#include "tests/support/demo_session.h"
#include "toolkit/application.h"

namespace virno::report {
namespace {

namespace fs = std::filesystem;
using toolkit::Application;

// Answers each save dialog with the next name given (none: Cancel), and acts in the preview once
// it is shown modally.
class PreviewUser : public toolkit::UserDriver {
  public:
    // The driver is set for as long as this object lives, and as a member of the fixture that is
    // the whole test, so every modal form and save dialog the test opens goes to it.
    PreviewUser() { Application::Instance().SetDriver(this); }
    ~PreviewUser() override { Application::Instance().SetDriver(nullptr); }

    // Runs while the preview is open; left empty, the preview is only closed.
    std::function<void(PreviewWindow&)> act;
    // Unset in most tests, so a save dialog gets no name; a test sets it before showPreview to
    // choose the file.
    std::optional<std::string> answer;
    // Both are recorded from the last save dialog and checked once showPreview has returned.
    std::string dialogTitle;
    std::string proposedName;

    // The test's checks run inside `act` while the form is open; closing it afterwards ends the
    // modal showing so the test goes on past showPreview.
    void ModalShown(toolkit::TForm& form) override {
        auto* preview = dynamic_cast<PreviewWindow*>(&form);
        ASSERT_NE(preview, nullptr) << "a " << form.ClassName() << " opened";
        if (act) act(*preview);
        form.Close();
    }
    // None of these flows should show a message box, so any message fails the test; mrOk is
    // returned so the code under test carries on.
    int MessageShown(const toolkit::MessageInfo& message) override {
        ADD_FAILURE() << "unexpected message: " << message.text;
        return toolkit::mrOk;
    }
    std::optional<std::string> SaveFileChosen(const toolkit::TSaveDialog& dialog) override {
        dialogTitle = dialog.Title();
        proposedName = dialog.FileName();
        return answer;
    }
};

class Preview : public ReportFixture {
  protected:
    void SetUp() override {
        // Twice a full page plus one row gives exactly three pages: if 40 details fit, 81 rows
        // fill pages of 40, 40 and 1.
        fillRows(detailsPerPage(kHeaderHeight + kColumnHeaderHeight) * 2 + 1);
        // The colon and slash in this title are what the save test expects turned into underscores
        // in the proposed name.
        report.setTitle(QStringLiteral("Listagem: A/B"));
        document = layOut(report);
        ASSERT_EQ(document.pageCount(), 3);
        folder = virno::testing::processTempFolder() / "preview";
        // Removing and recreating the folder lets each test start from an empty one, which the
        // cancel test's is_empty checks rely on.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    Document document;
    fs::path folder;
    PreviewUser user;
};

TEST_F(Preview, ShowsEveryPageAndPagesThroughThem) {
    user.act = [this](PreviewWindow& window) {
        EXPECT_EQ(window.ClassName(), "TReportPreview");
        EXPECT_EQ(window.Caption(), "Listagem: A/B");
        window.view().updatePreview();
        EXPECT_EQ(window.view().pageCount(), 3);
        EXPECT_EQ(window.PageNumber->Caption(), "1 / 3");
        window.LastPage->Click();
        EXPECT_EQ(window.PageNumber->Caption(), "3 / 3");
        window.NextPage->Click();  // past the end stays on the last page
        EXPECT_EQ(window.view().currentPage(), 3);
        window.PriorPage->Click();
        EXPECT_EQ(window.PageNumber->Caption(), "2 / 3");
        // A page number below the range lands on the first page, as going past the end stays on
        // the last.
        window.GoToPage(0);
        EXPECT_EQ(window.view().currentPage(), 1);
        QTest::keyClick(window.Widget(), Qt::Key_PageDown);
        EXPECT_EQ(window.view().currentPage(), 2);
        QTest::keyClick(window.Widget(), Qt::Key_PageUp);
        EXPECT_EQ(window.view().currentPage(), 1);
        QTest::keyClick(window.Widget(), Qt::Key_Escape);
        EXPECT_FALSE(window.Showing()) << "Esc closes the preview";
    };
    showPreview(document);
    EXPECT_EQ(Application::Instance().FindComponent("ReportPreview"), nullptr)
        << "the preview is freed once closed";
}

TEST_F(Preview, SavesThePagesAsPdfWhereTheUserSays) {
    user.answer = (folder / "listagem").string();  // the extension is added
    user.act = [](PreviewWindow& window) { window.SaveAsPdf->Click(); };
    showPreview(document);
    EXPECT_EQ(user.dialogTitle, PreviewWindow::kSaveTitle);
    EXPECT_EQ(user.proposedName, "Listagem_ A_B.pdf") << "the title, without what a file refuses";
    const fs::path pdf = folder / "listagem.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_GT(fs::file_size(pdf), 0u);
}

// First the dialog is cancelled, as no answer is set; then a path under a folder that does not
// exist must make SavePdf throw and still leave the folder empty.
TEST_F(Preview, CancelWritesNothingAndAnUnwritableFileIsAnError) {
    user.act = [](PreviewWindow& window) { window.SaveAsPdf->Click(); };
    showPreview(document);
    EXPECT_TRUE(fs::is_empty(folder));

    user.answer = (folder / "missing" / "x.pdf").string();
    // SavePdf is called straight from `act` so its ReportError is caught here rather than escaping
    // through the driver.
    user.act = [](PreviewWindow& window) { EXPECT_THROW(window.SavePdf(), ReportError); };
    showPreview(document);
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(Preview, PrintingAsksNothingOfADriver) {
    // Since MessageShown fails the test, printing here must fail as a ReportError and not through
    // any dialog or message.
    user.act = [](PreviewWindow& window) { EXPECT_THROW(window.PrintPages(), ReportError); };
    showPreview(document);
}

// Painting runs inside Qt's preview: a failure there reaches the application's handler and
// leaves the window usable.
TEST_F(Preview, AFailureWhilePaintingReachesTheApplicationsHandler) {
    std::vector<std::string> errors;
    // The handler pushes into a local vector by reference, which is why it is reset to nullptr as
    // soon as the preview has returned.
    Application::Instance().SetOnException(
        [&](toolkit::TComponent*, const std::exception& error) { errors.push_back(error.what()); });
    user.act = [](PreviewWindow& window) {
        window.view().updatePreview();
        EXPECT_EQ(window.view().pageCount(), 0);
    };
    // An empty Document has no pages: the view counts none, and painting it raises an error whose
    // text holds "no pages".
    showPreview(Document{});
    Application::Instance().SetOnException(nullptr);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("no pages"), std::string::npos) << errors.front();
}

}  // namespace
}  // namespace virno::report
