// Thin host services: the picture container (selector 54) and the writer's
// own resources (selectors 132 and 130).
#include <cstring>
#include <initializer_list>

#include "frame/byte_order.h"
#include "mac/resources.h"
#include "officemodel/CCommonUtilities.h"
#include "officemodel/CShape.h"

namespace {
// Byte offsets into the caller's reference block. InitPCI and TerminatePCI write 1 at the first;
// GetShapeCount takes the host's answer, a handle, from the second.
constexpr long kRefStateOff = 24;
constexpr long kRefResultOff = 32;

// Sends one picture request: the operation code goes at byte 0 of a zeroed block and the reference
// pointer at byte 8. The block is gone on return, so an answer has to be read from what ref points
// to, as GetShapeCount does. The host's error code is passed on unchanged.
long PictureOp(CWrapper::Callback callback, void* ref, int64_t op) {
    if (callback == nullptr || ref == nullptr) return tv_err::kBadBlock;
    unsigned char block[32] = {};
    tv::store_le<int64_t>(block, op);
    tv::store_ptr<void*>(block + 8, ref);
    return callback(host_sel::kPictureContainer, block, nullptr);
}

// Makes `file` the current resource file for the life of the object.
class CurrentResourceFile {
  public:
    // The initializer reads the current file before the body changes it; the other way round, the
    // caller's file would be lost.
    explicit CurrentResourceFile(long file) : saved_(CurResFile()) {
        UseResFile(static_cast<ResFileRefNum>(file));
    }
    // Error paths leave through the destructor, so the caller's resource
    // file is current again whatever happens.
    ~CurrentResourceFile() { Restore(); }
    // A copy would put the saved file back a second time, at a moment its owner does not expect.
    CurrentResourceFile(const CurrentResourceFile&) = delete;
    CurrentResourceFile& operator=(const CurrentResourceFile&) = delete;
    // May run more than once, since the destructor repeats it after an explicit call; each run
    // selects the same saved file.
    void Restore() { UseResFile(saved_); }

  private:
    ResFileRefNum saved_;
};

// Fetches a resource through the host callback. The first slot works both ways: it carries the id
// in and, on success, the handle out. On an error *out keeps its former value.
long GetHostResource(const CWrapper& w, long type, long id, char*** out) {
    CWrapper::Callback cb = w.GetCallback();
    if (cb == nullptr) return tv_err::kBadBlock;
    int64_t idSlot = id;
    int64_t typeSlot = type;
    long err = cb(host_sel::kGetResource, &idSlot, &typeSlot);
    if (err == 0) *out = reinterpret_cast<char**>(idSlot);
    return err;
}

// The counterpart of GetHostResource: here the first slot carries the handle instead of the id.
long ReleaseHostResource(const CWrapper& w, long type, char** resource) {
    CWrapper::Callback cb = w.GetCallback();
    if (cb == nullptr) return tv_err::kBadBlock;
    int64_t handleSlot = reinterpret_cast<int64_t>(resource);
    int64_t typeSlot = type;
    return cb(host_sel::kReleaseResource, &handleSlot, &typeSlot);
}
}  // namespace

// Prepares the reference block, which must have at least 64 bytes, as the last slot cleared starts
// at 56. The result slot at 32 is left as it is, so a picture already put there survives the start
// request.
long CCommonUtilities::InitPCI(CWrapper::Callback callback, void* ref) {
    if (ref == nullptr) return tv_err::kBadBlock;
    auto* r = static_cast<unsigned char*>(ref);
    for (long off : {0L, 40L, 48L, 56L}) tv::store_le<int64_t>(r + off, 0);
    tv::store_le<int64_t>(r + kRefStateOff, 1);
    return PictureOp(callback, ref, host_sel::kPicStart);
}

// Asks for the shape count and returns it, or -1 when the request fails, no answer is there or the
// answer is too short.
long CCommonUtilities::GetShapeCount(CWrapper::Callback callback, void* ref) {
    if (ref == nullptr) return -1;
    auto* r = static_cast<unsigned char*>(ref);
    // The result slot may still hold the picture itself (the graphics reader
    // puts it there) or an older answer: a failed request leaves it unread
    // and unreleased.
    if (PictureOp(callback, ref, host_sel::kPicShapeCount) != 0) {
        tv::store_ptr<char**>(r + kRefResultOff, nullptr);
        return -1;
    }
    char** result = tv::load_ptr<char**>(r + kRefResultOff);
    if (result == nullptr || *result == nullptr) return -1;
    CWrapper w(callback);
    // The count is two bytes at offset 12, so the answer needs 14 bytes. A shorter one gives -1
    // but is still disposed of below.
    long count = w.GetHandleSize(result) >= 14 ? tv::read_u16_le(*result + 12) : -1;
    w.DisposeHandle(&result);
    // The handle is gone, so the slot is cleared lest a later call read or dispose of it again.
    tv::store_ptr<char**>(r + kRefResultOff, nullptr);
    return count;
}

long CCommonUtilities::PCIGetNextShape(CWrapper::Callback callback, void* ref) {
    return PictureOp(callback, ref, host_sel::kPicNextShape);
}

long CCommonUtilities::TerminatePCI(CWrapper::Callback callback, void* ref) {
    if (ref == nullptr) return tv_err::kBadBlock;
    tv::store_le<int64_t>(static_cast<unsigned char*>(ref) + kRefStateOff, 1);
    return PictureOp(callback, ref, host_sel::kPicEnd);
}

// Disposes of the picture handles kept inside a picture shape's property values. Null, short or
// other shapes are left alone and give 0. A failed disposal does not end the loop; the first error
// is returned.
long CCommonUtilities::ReleasePictureFile(CWrapper::Callback callback, char** shape) {
    CWrapper w(callback);
    if (shape == nullptr || *shape == nullptr) return 0;
    const long size = w.GetHandleSize(shape);
    if (size < static_cast<long>(sizeof(afs_pci_shape_header))) return 0;
    afs_pci_shape_header header;
    std::memcpy(header.raw(), *shape, sizeof header);
    if (header.Kind() != shape_kind::kPicture && header.Kind() != shape_kind::kPicture2) return 0;
    const long tags = header.PropertyCount();
    // The shape is laid out as header, then the tag array, then the values. Tag offsets count from
    // the start of the values, so this sum is their base.
    const long values =
        static_cast<long>(sizeof header) + tags * static_cast<long>(sizeof(afs_pci_property_tag));
    if (tags <= 0 || values > size) return 0;
    long err = 0;
    for (long i = 0; i < tags; ++i) {
        afs_pci_property_tag tag;
        std::memcpy(&tag, *shape + sizeof header + i * sizeof tag, sizeof tag);
        const long at = values + static_cast<long>(tag.offset);
        // Only a property exactly as long as a pointer and lying wholly inside the shape is read
        // as a handle.
        if (tag.id != shape_prop::kPictureFile || tag.length != sizeof(char**) || at + 8 > size) continue;
        char** record = tv::load_ptr<char**>(*shape + at);
        if (record == nullptr) continue;
        const long e = w.DisposeHandle(&record);
        if (err == 0) err = e;
        // Clearing the stored handle lets a second call on the same shape pass over it instead of
        // disposing of it twice.
        tv::store_ptr<char**>(*shape + at, nullptr);
    }
    return err;
}

// Copies a resource into the caller's existing handle, resized to fit, and gives the resource back
// to the host. The copy has to come before the release, as the bytes belong to the resource until
// then.
long CCommonUtilities::LoadUnLoadResource(CWrapper wrapper, long type, long id, long resourceFile,
                                          char** destination) {
    CurrentResourceFile current(resourceFile);
    char** resource = nullptr;
    long err = GetHostResource(wrapper, type, id, &resource);
    if (err != 0) return err;
    long size = wrapper.GetHandleSize(resource);
    err = wrapper.SetHandleSize(destination, &size);
    if (err != 0) {
        // The copy failed; the resource still goes back to the host.
        (void)ReleaseHostResource(wrapper, type, resource);
        return err;
    }
    if (size > 0) std::memcpy(*destination, *resource, static_cast<size_t>(size));
    current.Restore();
    // The release needs the resource file current again after the restore above. This object saves
    // the caller's file, so both destructors put back the same one.
    CurrentResourceFile again(resourceFile);
    err = ReleaseHostResource(wrapper, type, resource);
    // The destination already holds the bytes when this error is returned.
    if (err != 0) return err;
    again.Restore();
    return 0;
}

long CCommonUtilities::LoadResource(CWrapper wrapper, long type, long id, long resourceFile,
                                    char** resource) {
    // The fetched resource is not left with the host: its bytes go into the
    // caller's handle when one is given, and the resource is released.
    if (resource != nullptr) return LoadUnLoadResource(wrapper, type, id, resourceFile, resource);
    // Without a destination nothing is handed back: the result only tells whether the resource
    // could be fetched and released.
    return BuildMainMaster(wrapper, type, id, resourceFile, nullptr);
}

// Releases a resource the caller holds, with its file current during the call. The id is ignored;
// type and handle identify it to the host.
long CCommonUtilities::UnLoadResource(CWrapper wrapper, long type, long, long resourceFile, char** resource) {
    CurrentResourceFile current(resourceFile);
    long err = ReleaseHostResource(wrapper, type, resource);
    if (err != 0) return err;
    current.Restore();
    return 0;
}

// Fetches a resource and releases it at once; the last parameter is ignored and the bytes are not
// looked at.
long CCommonUtilities::BuildMainMaster(CWrapper wrapper, long type, long id, long resourceFile, char**) {
    CurrentResourceFile current(resourceFile);
    char** fetched = nullptr;
    long err = GetHostResource(wrapper, type, id, &fetched);
    if (err != 0) return err;
    current.Restore();
    CurrentResourceFile again(resourceFile);
    err = ReleaseHostResource(wrapper, type, fetched);
    if (err != 0) return err;
    again.Restore();
    return 0;
}
