// The clipboard seam and the posting of work to the GUI thread.
#include "gui/clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMetaObject>

#include "gui/post.h"
#include "internal.h"

namespace gui {

namespace {

class DesktopClipboard : public ClipboardSeam {
  public:
    std::string Text() override {
        // The runtime ends lines with a return.
        QString t = QGuiApplication::clipboard()->text();
        t.replace("\r\n", "\r").replace('\n', '\r');
        return detail::S(t);
    }
    void SetText(const std::string& text) override { QGuiApplication::clipboard()->setText(detail::Q(text)); }
};

DesktopClipboard g_desktop;
ClipboardSeam* g_seam = &g_desktop;

}  // namespace

std::string Clipboard::Text() { return g_seam->Text(); }

void Clipboard::SetText(const std::string& text) { g_seam->SetText(text); }

ClipboardSeam* Clipboard::SetSeam(ClipboardSeam* seam) {
    ClipboardSeam* before = g_seam;
    g_seam = seam ? seam : &g_desktop;
    return before;
}

void PostToGui(std::function<void()> work) {
    // A queued call to the application object runs on the thread it lives on.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

}  // namespace gui
