// Desktop services and the hand-over of documents between launches.
#include "gui/desktop.h"

#include <QDesktopServices>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUrl>
#include <cstring>
#include <filesystem>

#include "gui/runtime.h"
#include "internal.h"

namespace gui {

using detail::Q;
using detail::S;

namespace {

DesktopHandler& TheHandler() {
    static DesktopHandler handler;
    return handler;
}

bool Carry(const DesktopRequest& r) {
    // A handler that is set takes over every request and its result. Otherwise the path goes to
    // the desktop as a file URL, with the anchor added as a fragment; written into the path, its #
    // would be escaped.
    if (TheHandler()) return TheHandler()(r);
    QUrl url = QUrl::fromLocalFile(Q(r.path));
    if (!r.anchor.empty()) url.setFragment(Q(r.anchor));
    return QDesktopServices::openUrl(url);
}

}  // namespace

// An empty handler brings back the desktop's own service.
void SetDesktopHandler(DesktopHandler handler) { TheHandler() = std::move(handler); }

bool OpenItem(const FolderItem& item) {
    if (!item.Exists()) return false;
    return Carry({DesktopRequest::Open, item.AbsolutePath(), {}});
}

bool ShowInFileManager(const FolderItem& item) {
    // The desktop has no one way to select an item in its file manager; the
    // folder that holds it opens there.
    FolderItemPtr folder = item.Parent();
    // An item without a parent folder gives false, as does one that does not exist.
    if (!item.Exists() || !folder) return false;
    return Carry({DesktopRequest::Reveal, folder->AbsolutePath(), {}});
}

bool ShowHelp(const std::string& path, const std::string& anchor) {
    if (!FolderItem(path).Exists()) return false;
    return Carry({DesktopRequest::Help, FolderItem(path).AbsolutePath(), anchor});
}

// Starts at 1 to pass over the program's name, and skips options and empty arguments. An option's
// separate value still counts as a document: "-o a.txt" yields a.txt. Paths are made absolute
// because the copy that receives them may run in another folder.
std::vector<std::string> DocumentsOnCommandLine(int argc, char** argv) {
    std::vector<std::string> docs;
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        if (argv[i][0] == '-' || argv[i][0] == '\0') continue;
        docs.push_back(FolderItem(argv[i]).AbsolutePath());
    }
    return docs;
}

// ---- hand-over between launches ----

namespace {

// The message: a header, then each path as a 32-bit length and its UTF-8
// bytes; the listening copy answers one byte once it has taken them. Numbers
// are little-endian.
#pragma pack(push, 1)
struct HandOverHeader {
    char magic[4];  // "TvDo"
    uint32_t count;
};
#pragma pack(pop)
// Parsing steps over the header by this size, so padding would shift each path that follows.
static_assert(sizeof(HandOverHeader) == 8);

constexpr uint32_t kMaxDocuments = 1024;
constexpr uint32_t kMaxPathBytes = 4096;
constexpr char kTaken = 'K';

// Bytes are read as unsigned so that values from 0x80 up do not spread their sign bit. The bytes
// 2C 01 00 00 give 300 on any machine.
uint32_t LoadLE32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

void StoreLE32(QByteArray& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

enum class Parse { Incomplete, Bad, Done };

// Reads a whole message from what arrived so far.
Parse ParseMessage(const QByteArray& in, std::vector<std::string>* paths) {
    // Each call parses from the start, so the caller can simply try again when more has arrived.
    // One path "/a" makes 8 + 4 + 2 = 14 bytes: 13 are Incomplete, 14 Done and 15 Bad. A count of
    // 0 is complete after the header.
    if (in.size() < qsizetype(sizeof(HandOverHeader))) return Parse::Incomplete;
    if (std::memcmp(in.constData(), "TvDo", 4) != 0) return Parse::Bad;
    const uint32_t count = LoadLE32(in.constData() + 4);
    if (count > kMaxDocuments) return Parse::Bad;
    size_t at = sizeof(HandOverHeader);
    const size_t size = size_t(in.size());
    paths->clear();
    for (uint32_t i = 0; i < count; ++i) {
        // at never passes size, so this unsigned subtraction cannot wrap; each step forward is
        // checked before it is taken.
        if (size - at < 4) return Parse::Incomplete;
        const uint32_t n = LoadLE32(in.constData() + at);
        at += 4;
        if (n == 0 || n > kMaxPathBytes) return Parse::Bad;
        if (size - at < n) return Parse::Incomplete;
        paths->emplace_back(in.constData() + at, n);
        at += n;
    }
    return at == size ? Parse::Done : Parse::Bad;
}

}  // namespace

InstanceChannel::InstanceChannel() = default;

InstanceChannel::~InstanceChannel() = default;

bool InstanceChannel::Listen(const std::string& name) {
    // A copy that answers owns the name; one that crashed left only its
    // socket file behind, which is taken over.
    {
        QLocalSocket probe;
        probe.connectToServer(Q(name));
        if (probe.waitForConnected(200)) return false;
    }
    // Reached when nobody answered within 200 ms. A leftover socket file would make listen() fail,
    // so it is removed first.
    QLocalServer::removeServer(Q(name));
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(Q(name))) return false;
    QLocalServer* s = server.get();
    QObject::connect(s, &QLocalServer::newConnection, s, [s] {
        while (QLocalSocket* socket = s->nextPendingConnection()) {
            auto* buffer = new QByteArray;
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // Tied to the socket's destruction, so the buffer is freed however the connection
            // ends, also when the server deletes its sockets.
            QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
                // Data may arrive in pieces, so it is gathered per connection. The cap is 8 + 1024
                // * (4 + 4096) = 4198408 bytes.
                buffer->append(socket->readAll());
                // A message larger than the largest allowed is refused unread.
                if (buffer->size() >
                    qsizetype(sizeof(HandOverHeader) + kMaxDocuments * (4 + kMaxPathBytes))) {
                    socket->abort();
                    return;
                }
                std::vector<std::string> paths;
                switch (ParseMessage(*buffer, &paths)) {
                    case Parse::Incomplete:
                        return;
                    case Parse::Bad:
                        socket->abort();
                        return;
                    case Parse::Done:
                        break;
                }
                buffer->clear();
                // The answer goes out before the documents are opened, so a slow opening does not
                // run into the sender's timeout.
                socket->write(&kTaken, 1);
                socket->flush();
                if (App* app = App::Current())
                    for (const std::string& p : paths) app->OpenDocument(p);
            });
        }
    });
    server_ = std::move(server);
    return true;
}

bool InstanceChannel::HandOver(const std::string& name, const std::vector<std::string>& paths,
                               int timeout_ms) {
    // These limits match those in ParseMessage, so a message that would be refused is not sent.
    if (paths.size() > kMaxDocuments) return false;
    QByteArray message("TvDo", 4);
    StoreLE32(message, uint32_t(paths.size()));
    for (const std::string& p : paths) {
        if (p.empty() || p.size() > kMaxPathBytes) return false;
        StoreLE32(message, uint32_t(p.size()));
        message.append(p.data(), qsizetype(p.size()));
    }
    QLocalSocket socket;
    socket.connectToServer(Q(name));
    // The timeout applies to each wait separately, so 500 ms can add up to 1500. False means that
    // no answer came in time; the other copy may still have taken the paths.
    if (!socket.waitForConnected(timeout_ms)) return false;
    socket.write(message);
    if (!socket.waitForBytesWritten(timeout_ms)) return false;
    if (!socket.waitForReadyRead(timeout_ms)) return false;
    const QByteArray answer = socket.read(1);
    return answer.size() == 1 && answer[0] == kTaken;
}

}  // namespace gui
