// File choosers and printing over Qt, each with its script seam.
#include "gui/dialogs.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <deque>

#include "internal.h"

namespace gui {

using detail::Q;
using detail::S;

namespace {

// Scripted answers wait here in the order they were queued, and ShowFileDialog takes them from the
// front. The static is built on first use, so a caller that runs during static initialisation
// still finds a constructed queue.
std::deque<FileAnswer>& FileScripts() {
    static std::deque<FileAnswer> scripts;
    return scripts;
}

// Null until SetPrintRecorder stores one. The page setup and print dialogs test it before anything
// else, so a recorder answers even on the offscreen platform, where they would otherwise refuse.
std::shared_ptr<PrintRecorder>& Recorder() {
    static std::shared_ptr<PrintRecorder> recorder;
    return recorder;
}

// Nobody could answer a dialog on a display without a user.
bool Unattended() { return QGuiApplication::platformName() == "offscreen"; }

// Builds the parenthesised pattern list Qt reads: {"txt", "md"} gives "(*.txt *.md)". The entries
// must come without a dot, since "*." is put in front here. An empty list gives a null string,
// which leaves the chooser unfiltered.
QString NameFilter(const std::vector<std::string>& filter) {
    if (filter.empty()) return QString();
    QStringList patterns;
    for (const std::string& ext : filter) patterns << "*." + Q(ext);
    return "(" + patterns.join(' ') + ")";
}

}  // namespace

void AnswerNextFileDialog(FileAnswer script) { FileScripts().push_back(std::move(script)); }

// Paths come from the next script, from a real dialog, or from nowhere when unattended. They all
// pass the same check at the end, so an empty result can mean cancelled, unattended or every path
// dropped.
std::vector<FolderItemPtr> ShowFileDialog(const FileRequest& request) {
    std::vector<std::string> paths;
    if (!FileScripts().empty()) {
        // Moved out and popped before it runs, so a script that queues another answer or opens
        // another dialog works on a queue that no longer holds it.
        FileAnswer script = std::move(FileScripts().front());
        FileScripts().pop_front();
        paths = script(request);
    } else if (!Unattended()) {
        QFileDialog dialog(nullptr, Q(request.title), Q(request.initial_folder), NameFilter(request.filter));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (!request.action_caption.empty())
            dialog.setLabelText(QFileDialog::Accept, Q(request.action_caption));
        // A negative value on either axis leaves the placement to Qt: left -1 with top 50 moves
        // nothing.
        if (request.left >= 0 && request.top >= 0) dialog.move(request.left, request.top);
        switch (request.kind) {
            case FileRequest::OpenFile:
                dialog.setFileMode(QFileDialog::ExistingFile);
                break;
            case FileRequest::SelectFolder:
                dialog.setFileMode(QFileDialog::Directory);
                dialog.setOption(QFileDialog::ShowDirsOnly);
                break;
            case FileRequest::SaveFile:
                // The file mode stays at Qt's default, AnyFile, so the user can type a name that
                // does not exist yet.
                dialog.setAcceptMode(QFileDialog::AcceptSave);
                dialog.selectFile(Q(request.default_name));
                break;
        }
        if (dialog.exec() == QDialog::Accepted)
            for (const QString& f : dialog.selectedFiles()) paths.push_back(S(f));
    }
    std::vector<FolderItemPtr> items;
    for (const std::string& p : paths) {
        // A save names a file that need not exist; the choosers answer items
        // that do.
        auto item = std::make_shared<FolderItem>(p);
        // Saving to "/tmp/new.txt" passes if /tmp is a directory. Parent is tested for null before
        // it is asked anything.
        if (request.kind == FileRequest::SaveFile ? item->Parent() && item->Parent()->Directory()
                                                  : item->Exists())
            items.push_back(std::move(item));
    }
    return items;
}

FolderItemPtr GetOpenFolderItem(const std::string& filter) {
    FileRequest r;
    if (!filter.empty()) r.filter = detail::SplitItems(filter);
    auto items = ShowFileDialog(r);
    return items.empty() ? nullptr : items.front();
}

FolderItemPtr SelectFolder() {
    FileRequest r;
    r.kind = FileRequest::SelectFolder;
    auto items = ShowFileDialog(r);
    // ShowFileDialog only checks that the item exists, so a script naming a plain file gets this
    // far; the Directory test turns it into null.
    return items.empty() || !items.front()->Directory() ? nullptr : items.front();
}

FolderItemPtr GetSaveFolderItem(const std::string& filter, const std::string& default_name) {
    FileRequest r;
    r.kind = FileRequest::SaveFile;
    if (!filter.empty()) r.filter = detail::SplitItems(filter);
    r.default_name = default_name;
    auto items = ShowFileDialog(r);
    return items.empty() ? nullptr : items.front();
}

// Null removes the recorder. A job already open holds its own shared pointer and still reports to
// the recorder it began with.
void SetPrintRecorder(std::shared_ptr<PrintRecorder> recorder) { Recorder() = std::move(recorder); }

// ---- page setup ----

struct PrinterSetup::Impl {
    // Lives as long as the setup, so the paper size carries over between dialogs, and a PrintJob
    // borrows its address.
    QPrinter printer{QPrinter::ScreenResolution};
};

PrinterSetup::PrinterSetup() : impl_(std::make_unique<Impl>()) {}
// Defined where Impl is complete, because unique_ptr needs the whole type to delete it.
PrinterSetup::~PrinterSetup() = default;

bool PrinterSetup::PageSetupDialog() {
    QPrinter& p = impl_->printer;
    // Landscape is the value callers see and set; it is pushed into the printer before the dialog
    // opens and read back only on acceptance, so cancelling leaves it alone.
    p.setPageOrientation(Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    bool accepted;
    if (auto& rec = Recorder()) {
        accepted = rec->accept_page_setup;
    } else if (Unattended()) {
        accepted = false;
    } else {
        QPageSetupDialog dialog(&p);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (accepted) Landscape = p.pageLayout().orientation() == QPageLayout::Landscape;
    return accepted;
}

// Gives, for example, "paper=A4;landscape=1", the form SetSetupString reads. Landscape comes from
// the field, which may be newer than the printer's own orientation.
std::string PrinterSetup::SetupString() const {
    const QPageLayout layout = impl_->printer.pageLayout();
    return S(QString("paper=%1;landscape=%2").arg(layout.pageSize().key()).arg(Landscape ? 1 : 0));
}

void PrinterSetup::SetSetupString(const std::string& s) {
    // Unknown or damaged entries keep the defaults.
    for (const QString& entry : Q(s).split(';', Qt::SkipEmptyParts)) {
        const QString key = entry.section('=', 0, 0), value = entry.section('=', 1);
        if (key == "landscape") Landscape = value == "1";
        if (key == "paper") {
            // Finds the paper by building each known size and comparing keys. If none matches, the
            // printer keeps its current size.
            for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
                const QPageSize size(static_cast<QPageSize::PageSizeId>(id));
                if (size.key() == value) impl_->printer.setPageSize(size);
            }
        }
    }
    // Runs after the loop, so the order of the entries does not matter.
    impl_->printer.setPageOrientation(Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// Const, yet it updates the printer through impl_. Without that push, a Landscape changed since
// the last call would be measured in the old orientation. The result is the width inside the
// margins in points, 1/72 inch, with the fraction cut off.
int32_t PrinterSetup::PageWidth() const {
    impl_->printer.setPageOrientation(Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    return static_cast<int32_t>(impl_->printer.pageLayout().paintRect(QPageLayout::Point).width());
}

int32_t PrinterSetup::PageHeight() const {
    impl_->printer.setPageOrientation(Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    return static_cast<int32_t>(impl_->printer.pageLayout().paintRect(QPageLayout::Point).height());
}

// ---- printing ----

struct PrintJob::Impl {
    std::shared_ptr<PrintRecorder> recorder;
    std::vector<QImage> pages;  // recorded pages
    // Borrowed from the PrinterSetup, which must therefore outlive the job. Null while recording.
    QPrinter* printer = nullptr;
    std::unique_ptr<QPainter> painter;
    int32_t width = 0, height = 0;

    // The previous painter must be gone before this runs: adding a page can move the images in the
    // vector, and a live painter would still point at the old place.
    void Begin() {
        if (recorder) {
            pages.emplace_back(width, height, QImage::Format_RGB32);
            pages.back().fill(Qt::white);
            painter = std::make_unique<QPainter>(&pages.back());
        }
    }
};

std::unique_ptr<PrintJob> OpenPrinterDialog(PrinterSetup& setup) {
    QPrinter& printer = setup.impl_->printer;
    auto recorder = Recorder();
    if (recorder) {
        if (!recorder->accept_print) return nullptr;
    } else if (Unattended()) {
        return nullptr;
    } else {
        QPrintDialog dialog(&printer);
        if (dialog.exec() != QDialog::Accepted) return nullptr;
    }
    std::unique_ptr<PrintJob> job(new PrintJob);
    job->impl_ = std::make_unique<PrintJob::Impl>();
    PrintJob::Impl& impl = *job->impl_;
    impl.recorder = recorder;
    // These calls also push the orientation into the printer, so they come before painting begins.
    impl.width = setup.PageWidth();
    impl.height = setup.PageHeight();
    if (recorder) {
        impl.Begin();
    } else {
        impl.printer = &printer;
        impl.painter = std::make_unique<QPainter>();
        // A printer that cannot be opened gives null, and the half-built job is destroyed on
        // return.
        if (!impl.painter->begin(&printer)) return nullptr;
    }
    job->graphics_ = std::make_unique<Graphics>(*impl.painter, impl.width, impl.height);
    return job;
}

void PrintJob::NextPage() {
    ++pages_;
    if (impl_->recorder) {
        // Graphics draws through the painter and the painter onto the last image, so they are
        // released in that order before Begin adds a page. A real printer keeps both and only
        // starts a new sheet.
        graphics_.reset();
        impl_->painter.reset();
        impl_->Begin();
        graphics_ = std::make_unique<Graphics>(*impl_->painter, impl_->width, impl_->height);
    } else {
        impl_->printer->newPage();
    }
}

// Ending the painter completes the output, so the recorder gets its pages only after that. Two
// NextPage calls hand over three pages.
PrintJob::~PrintJob() {
    graphics_.reset();
    if (impl_->painter) impl_->painter->end();
    impl_->painter.reset();
    if (impl_->recorder && impl_->recorder->printed) impl_->recorder->printed(impl_->pages);
}

}  // namespace gui
