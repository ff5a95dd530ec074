// What the desktop does for the application, each behind one seam that a
// test records: opening a file or folder in its own application, showing
// an item in the file manager, opening a help file; and documents handed to
// the application on its command line or by a second launch.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/folderitem.h"

class QLocalServer;

namespace gui {

struct DesktopRequest {
    enum Kind { Open, Reveal, Help } kind = Open;
    std::string path;    // absolute
    std::string anchor;  // a help topic, empty for none
};
// Who carries the requests out; answers whether it could. The default asks
// the desktop (xdg-open through QDesktopServices). A null handler restores
// the default.
using DesktopHandler = std::function<bool(const DesktopRequest&)>;
void SetDesktopHandler(DesktopHandler handler);

// Opens a file in its application, or a folder in the file manager.
bool OpenItem(const FolderItem& item);
// Shows the folder that holds the item, in the file manager.
bool ShowInFileManager(const FolderItem& item);
// Opens a help file (an HTML page), at a topic when given.
bool ShowHelp(const std::string& path, const std::string& anchor = "");

// The arguments after the program's name that name documents (options,
// beginning with '-', are left out), as absolute paths in order.
std::vector<std::string> DocumentsOnCommandLine(int argc, char** argv);

// One running copy per user: the first launch listens on a local socket of
// the application's name, a later launch hands its documents over and ends.
// Documents arriving go to App::OpenDocument in the order sent.
class InstanceChannel {
  public:
    InstanceChannel();
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;
    // Starts listening; false when another copy listens already (or the
    // name cannot be used). A name left by a copy that crashed is taken over.
    bool Listen(const std::string& name);
    // From a later launch: hands the documents to the copy listening under
    // the name and answers whether it took them (waits at most timeout_ms).
    static bool HandOver(const std::string& name, const std::vector<std::string>& paths,
                         int timeout_ms = 3000);

  private:
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace gui
