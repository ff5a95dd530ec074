// The file and folder choosers, the save dialog and printing, each behind
// one seam that a test or a recorded session answers from a script.
//
// Choosers: a script queued with AnswerNextFileDialog answers the next
// request (the paths chosen, none for a cancel) instead of the user. With no
// script on a display without a user, a chooser is cancelled. Otherwise
// Qt's file dialog asks.
//
// Printing: the page setup and print dialogs, then pages drawn with the
// runtime's Graphics. A print recorder (SetPrintRecorder) answers the
// dialogs and receives the pages as pictures; without one, Qt Print Support
// shows its dialogs and prints (on a display without a user, the dialogs are
// cancelled).
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls.h"
#include "gui/folderitem.h"

class QPainter;

namespace gui {

struct FileRequest {
    enum Kind { OpenFile, SelectFolder, SaveFile } kind = OpenFile;
    std::string title, action_caption, prompt;
    std::string initial_folder;       // empty: the dialog's own choice
    std::string default_name;         // the save dialog's suggested name
    std::vector<std::string> filter;  // extensions without the dot; empty takes any file
    int32_t left = -1, top = -1;      // where the dialog stands, -1 centred
};

using FileAnswer = std::function<std::vector<std::string>(const FileRequest&)>;
void AnswerNextFileDialog(FileAnswer script);

// Shows the chooser modally; answers the chosen items (empty when cancelled).
std::vector<FolderItemPtr> ShowFileDialog(const FileRequest& request);
// The runtime's short forms: one item or null.
FolderItemPtr GetOpenFolderItem(const std::string& filter = "");
FolderItemPtr SelectFolder();
FolderItemPtr GetSaveFolderItem(const std::string& filter, const std::string& default_name);

class PrinterSetup;
class PrintJob;
std::unique_ptr<PrintJob> OpenPrinterDialog(PrinterSetup& setup);

// The page setup kept between prints; its SetupString holds what the page
// setup dialog chose, to be kept in the preferences and given back later.

class PrinterSetup {
  public:
    PrinterSetup();
    ~PrinterSetup();
    PrinterSetup(const PrinterSetup&) = delete;
    PrinterSetup& operator=(const PrinterSetup&) = delete;
    // Shows the page setup dialog; false when it was cancelled.
    bool PageSetupDialog();
    std::string SetupString() const;
    void SetSetupString(const std::string& s);
    bool Landscape = false;
    // The printable page in points (1/72 inch).
    int32_t PageWidth() const;
    int32_t PageHeight() const;

  private:
    friend std::unique_ptr<PrintJob> OpenPrinterDialog(PrinterSetup& setup);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A print in progress: draw on Page(), NextPage() for another, and the job
// ends when it goes.
class PrintJob {
  public:
    ~PrintJob();
    Graphics& Page() { return *graphics_; }
    void NextPage();
    int32_t PageCount() const { return pages_; }

  private:
    friend std::unique_ptr<PrintJob> OpenPrinterDialog(PrinterSetup& setup);
    PrintJob() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<Graphics> graphics_;
    int32_t pages_ = 1;
};

// OpenPrinterDialog shows the print dialog for the setup; null when it was
// cancelled.

// Answers the page setup and print dialogs and receives the printed pages.
struct PrintRecorder {
    bool accept_page_setup = true, accept_print = true;
    std::function<void(const std::vector<QImage>& pages)> printed;
};
void SetPrintRecorder(std::shared_ptr<PrintRecorder> recorder);

}  // namespace gui
