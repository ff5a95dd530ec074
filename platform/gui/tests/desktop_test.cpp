// Desktop seams, command-line documents and the hand-over from a second
// launch.
#include "gui/desktop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QLocalSocket>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "gui/runtime.h"
#include "gui/testing/driver.h"
#include "testkit/files.h"

namespace fs = std::filesystem;

namespace gui {
namespace {

TEST(GuiDesktop, RequestsGoThroughTheSeam) {
    testing::TestApp();
    testkit::TempDir dir("tvgui-desk");
    const std::string root = fs::canonical(dir.path()).string();
    const std::string file = dir.write("a.docx", "x").string(), help = dir.write("help.html", "<p>").string();
    std::vector<std::string> seen;
    SetDesktopHandler([&](const DesktopRequest& r) {
        seen.push_back(std::to_string(r.kind) + " " + r.path + (r.anchor.empty() ? "" : "#" + r.anchor));
        return true;
    });
    EXPECT_TRUE(OpenItem(FolderItem(file)));
    EXPECT_TRUE(OpenItem(FolderItem(root)));
    EXPECT_TRUE(ShowInFileManager(FolderItem(file)));
    EXPECT_TRUE(ShowHelp(help, "convert"));
    // What does not exist is not handed to the desktop.
    EXPECT_FALSE(OpenItem(FolderItem(root + "/gone.docx")));
    EXPECT_FALSE(ShowHelp(root + "/gone.html"));
    EXPECT_EQ(seen, (std::vector<std::string>{"0 " + root + "/a.docx", "0 " + root, "1 " + root,
                                              "2 " + root + "/help.html#convert"}));
    SetDesktopHandler(nullptr);
}

TEST(GuiDesktop, DocumentsOnTheCommandLine) {
    char prog[] = "tessivarox", opt[] = "--psn", rel[] = "doc.pdf", abs[] = "/tmp/x.pdf";
    char* argv[] = {prog, opt, rel, abs, nullptr};
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(DocumentsOnCommandLine(4, argv),
              (std::vector<std::string>{(cwd == "/" ? "" : cwd) + "/doc.pdf", "/tmp/x.pdf"}));
    EXPECT_TRUE(DocumentsOnCommandLine(1, argv).empty());
}

TEST(GuiDesktop, ASecondLaunchHandsItsDocumentsToTheFirst) {
    App& app = testing::TestApp();
    std::vector<std::string> opened;
    app.DefineMethod("OpenDocument", [&](const Args& a) {
        opened.push_back(std::get<std::string>(a[0]));
        return true;
    });
    app.Open();
    const std::string name = "tvgui-test-" + std::to_string(getpid());
    InstanceChannel first;
    ASSERT_TRUE(first.Listen(name));
    // The name is taken while the first copy listens.
    InstanceChannel second;
    EXPECT_FALSE(second.Listen(name));
    // The later launch runs in a process of its own; a thread stands in, so
    // that the first copy's event loop can answer.
    auto handed = std::async(std::launch::async, [&] {
        return InstanceChannel::HandOver(name, {"/tmp/a b.pdf", "/tmp/\xC3\xA9.pdf"});
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (handed.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline)
        app.ProcessEvents();
    ASSERT_TRUE(handed.get());
    EXPECT_EQ(opened, (std::vector<std::string>{"/tmp/a b.pdf", "/tmp/\xC3\xA9.pdf"}));
    // A message that is not well formed opens nothing and gets no answer.
    opened.clear();
    auto bad = std::async(std::launch::async, [&] {
        QLocalSocket s;
        s.connectToServer(QString::fromStdString(name));
        if (!s.waitForConnected(3000)) return false;
        s.write(QByteArray("TvDo\x01\x00\x00\x00\xff\xff\xff\xff", 12));
        s.waitForBytesWritten(3000);
        return s.waitForReadyRead(500) && s.bytesAvailable() > 0;
    });
    while (bad.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) app.ProcessEvents();
    EXPECT_FALSE(bad.get());
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(InstanceChannel::HandOver(name + "-nobody", {"/tmp/a.pdf"}, 200));
}

}  // namespace
}  // namespace gui
