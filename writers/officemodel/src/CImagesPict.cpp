// Pictures that an object carries itself: written into a picture file made
// by the host.
#include <cstring>

#include "frame/byte_order.h"
#include "frame/host_memory.h"
#include "frame/table_records.h"
#include "mac/files.h"
#include "officemodel/CImages.h"

namespace {
constexpr long kPictureFileBlock = 216;
constexpr long kFileRefOff = 128;
constexpr long kForkOff = 212;

// A picture file that could not be written whole is not described anywhere,
// so nothing else would ever delete it.
void DeleteFile(unsigned char* block) {
    FSRef ref;
    std::memcpy(&ref, block + kFileRefOff, sizeof ref);
    FSDeleteObject(&ref);
}
}  // namespace

void CImages::ProcessInlinePICTObject(ImageFileInformation* info, c_object* object, CWrapper wrapper) {
    if (info == nullptr || object == nullptr || wrapper.GetCallback() == nullptr) return;
    unsigned char block[kPictureFileBlock] = {};
    if (wrapper.GetCallback()(host_sel::kNewPictureFile, block, nullptr) != 0) return;
    int fork = tv::read_i32_le(block + kForkOff);
    char** data = object->get_object_hndl();
    long size = wrapper.GetHandleSize(data);
    if (size > 0) {
        wrapper.HLock(data);
        long length = size;
        long err = cofif_ourwrite(*data, &length, fork);
        wrapper.HUnlock(data);
        if (err != 0 || length != size) {
            FSCloseFork(static_cast<FSIORefNum>(fork));
            DeleteFile(block);
            return;
        }
    }
    if (FSCloseFork(static_cast<FSIORefNum>(fork)) != 0) {
        DeleteFile(block);
        return;
    }
    std::memcpy(info->m_fileRef, block + kFileRefOff, sizeof info->m_fileRef);
    info->m_value = 0;
}
