// Memory wrappers, the resource fetch and the framework's alerts.
#include <cstring>
#include <string>

#include "afs/afs.h"
#include "plugin/runtime.h"

ResFileRefNum gfappsresfilerefnum = 0;
ResFileRefNum gfhelpresfilerefnum = 0;
ResFileRefNum gftempresfilerefnum = 0;

namespace {

// Is 1 only for the length of the rt_alert call, so afs_api_check_if_alert_posted answers 1 only
// to code that runs during an alert.
uint8_t g_alert_posted = 0;

struct growzone {
    int32_t amount;
    uint16_t word;
};
growzone* gafs_growzone = nullptr;

void allocating(bool in_progress) {
    // Touches only the first byte in memory of the word: 0 while an allocation runs, 1 once it is
    // over. Before gs_inits has made the record this does nothing.
    if (gafs_growzone) reinterpret_cast<uint8_t*>(&gafs_growzone->word)[0] = in_progress ? 0 : 1;
}

// Operation texts, length-prefixed as the alert takes them.
#define AFS_TEXT(name, text) constexpr const char* name = text
AFS_TEXT(k_new_handle, "You tried doing a NewHandleClear and received a NON MEM FULL memory error.");
AFS_TEXT(k_new_ptr, "You tried doing a NewPtrClear and received a NON MEM FULL memory error.");
AFS_TEXT(k_dispose_handle, "You did a DisposeHandle and received a Memory Error.");
AFS_TEXT(k_dispose_ptr, "You did a DisposePtr and received a memory error.");
AFS_TEXT(k_get_size, "You did a GetHandleSize and received a memory error.");
AFS_TEXT(k_set_size, "You tried doing a SetHandleSize and received a NON MEM FULL memory error.");
AFS_TEXT(k_lock, "You tried doing a HLOCK and received a bad memory error.");
AFS_TEXT(k_unlock, "You tried doing a HUNLOCK and received a memory error.");
AFS_TEXT(k_hand_to_hand, "You tried doing a HandToHand and received a NON MEM FULL memory error.");
#undef AFS_TEXT

// Builds the length-prefixed form the damage check expects. The length must fit one byte, so text
// past 255 characters is cut.
void check(OSErr err, const std::string& op) {
    unsigned char p[256];
    size_t n = op.size() > 255 ? 255 : op.size();
    p[0] = uint8_t(n);
    std::memcpy(p + 1, op.data(), n);
    afs_fcn_check_for_valid_memory_errors(err, p);
}

bool alert_template_exists() {
    Handle a = afs_api_GetResource(tvmac_fcc("ALRT"), 3999, 1);
    if (!a) return false;
    ReleaseResource(a);
    return true;
}

// The framework's alerts have the template's two items: item 1 the default
// button, item 2 the cancel button, as the alert filter makes them.
void post(int32_t kind, const std::string& text) {
    // The flag must be raised before the call and dropped after it, as the alert runs in between.
    g_alert_posted = 1;
    appcore::rt_alert(kind, text, {"OK", "Cancel"});
    g_alert_posted = 0;
}

}  // namespace

void afs_fcn_check_for_valid_memory_errors(OSErr err, const unsigned char* operation) {
    const char* damage = nullptr;
    // Codes outside this list return without an alert. That includes noErr and -108, the ordinary
    // memory-full error, which callers learn of only from the wrapper's result.
    switch (err) {
        case -109:
            damage = "The Handle was nil.";
            break;
        case -111:
            damage = "But the Free Memory Zone Check failed... Inform Engineering about this immediately.";
            break;
        case -113:
            damage =
                "But the Block Zone Check failed. - This is an illegal address. Inform Engineering about "
                "this immediately.";
            break;
        case -114:
            damage =
                "But the Pointer does not belong to a zone - This is an illegal address. Inform Engineering "
                "about this immediately.";
            break;
        case -115:
            damage =
                "But the block check failed - The heap must be corrupt. Inform Engineering about this "
                "immediately.";
            break;
        case -116:
            damage =
                "But this memory doesn't exist or is illegal. Inform Engineering about this immediately.";
            break;
        default:
            return;
    }
    if (!alert_template_exists()) return;
    // The first byte is the length and no terminator is needed, so the size is passed explicitly.
    std::string text(reinterpret_cast<const char*>(operation + 1), operation[0]);
    text += "\n";
    text += damage;
    text += "\nYou can continue using the software but its safer to quit and relaunch.";
    post(appcore::k_alert_stop, text);
}

Handle afs_api_NewHandleClear(long size) {
    allocating(true);
    Handle h = NewHandleClear(size);
    // Read at once, because a later memory call replaces the value, and the alert path in check()
    // makes such calls. The saved err then also decides the result.
    OSErr err = MemError();
    allocating(false);
    check(err, k_new_handle);
    return err == noErr ? h : nullptr;
}

Ptr afs_api_NewPtrClear(long size) {
    allocating(true);
    Ptr p = NewPtrClear(size);
    OSErr err = MemError();
    allocating(false);
    check(err, k_new_ptr);
    return err == noErr ? p : nullptr;
}

long afs_api_DisposeHandle(Handle h) {
    DisposeHandle(h);
    check(MemError(), k_dispose_handle);
    return 1;
}

long afs_api_chkndisposehandle(Handle* h) {
    // A null or invalid handle gives 0 and leaves the caller's variable as it was. After a
    // disposal the variable is cleared, so a second call does nothing.
    if (!h || !*h || !IsHandleValid(*h)) return 0;
    afs_api_DisposeHandle(*h);
    *h = nullptr;
    return 1;
}

void afs_api_DisposePtr(Ptr p) {
    if (!p) return;
    DisposePtr(p);
    check(MemError(), k_dispose_ptr);
}

long afs_api_GetHandleSize(Handle h, long* size) {
    Size s = GetHandleSize(h);
    // A null handle is reported as -109 whatever MemError says, so it raises the nil-handle alert
    // and returns 16384. The size is stored even then.
    OSErr err = h ? MemError() : OSErr(-109);
    if (size) *size = long(s);
    check(err, k_get_size);
    return err == noErr ? 0 : k_afs_memory_error;
}

long afs_api_SetHandleSize(Handle h, long size) {
    allocating(true);
    SetHandleSize(h, size);
    OSErr err = h ? MemError() : OSErr(-109);
    allocating(false);
    check(err, k_set_size);
    return err == noErr ? 0 : k_afs_memory_error;
}

Ptr afs_api_HLock(Handle h) {
    if (!h) return nullptr;
    HLock(h);
    check(MemError(), k_lock);
    return *h;
}

// Only locks; the block is not asked to move up in the heap.
Ptr afs_api_HLockHi(Handle h) { return afs_api_HLock(h); }

long afs_api_HUnLock(Handle h) {
    HUnlock(h);
    check(h ? MemError() : OSErr(-109), k_unlock);
    return 1;
}

Ptr afs_api_hlockwithstatus(Handle h, SInt8* state) {
    if (!h) return nullptr;
    // Saved before the lock. Taken afterwards, the state would say locked and the matching unlock
    // would restore a lock.
    if (state) *state = HGetState(h);
    return afs_api_HLock(h);
}

long afs_api_hunlockwithstatus(Handle h, SInt8 state) {
    HUnlock(h);
    // Restores the state from before the matching hlockwithstatus, so an inner pair leaves a
    // handle locked if the outer code had locked it.
    HSetState(h, state);
    check(h ? MemError() : OSErr(-109), k_unlock);
    return 1;
}

long afs_api_EmptyHandle(Handle h) {
    EmptyHandle(h);
    // Failures here and in afs_api_ReallocateHandle come back only as a code; neither runs the
    // damage check.
    return MemError() == noErr ? 0 : k_afs_memory_error;
}

long afs_api_ReallocateHandle(Handle h, long size) {
    allocating(true);
    ReallocateHandle(h, size);
    OSErr err = MemError();
    allocating(false);
    return err == noErr ? 0 : k_afs_memory_error;
}

long afs_api_HandToHand(Handle* h) {
    if (!h) return k_afs_memory_error;
    allocating(true);
    // Replaces the handle in the caller's variable with that of the copy. The original is neither
    // freed nor returned, so the caller must hold it elsewhere.
    OSErr err = HandToHand(h);
    allocating(false);
    check(err, k_hand_to_hand);
    // An emptied handle, whose master pointer is null, counts as a failure too. The variable is
    // then null, never the original.
    if (err != noErr || !*h || !**h) {
        *h = nullptr;
        return k_afs_memory_error;
    }
    return 0;
}

void afs_api_MemClear(long size, void* address) {
    if (!address || size < 4) return;
    // Size 10 clears 8 bytes and size 3 clears none.
    std::memset(address, 0, size_t(size / 4) * 4);
}

Handle afs_api_GetResource(ResType type, short id, uint8_t selector) {
    ResFileRefNum file = gfappsresfilerefnum;
    if (selector == 0) file = 0;
    if (selector == 2) file = gfhelpresfilerefnum;
    if (selector == 3) file = gftempresfilerefnum;
    if (file == 0) return nullptr;  // no system file here
    ResFileRefNum old = CurResFile();
    UseResFile(file);
    if (ResError() != noErr) return nullptr;
    // Get1Resource searches the current file only, which is why the file is switched first and the
    // old one put back after.
    Handle h = Get1Resource(type, id);
    if (old > 0) UseResFile(old);
    return h;
}

void afs_api_display_alert(short string_id, short kind, short) {
    // The template test comes before the text is fetched. A missing string, by contrast, does not
    // stop the alert, which then appears without text.
    if (kind < 0 || kind > 3 || !alert_template_exists()) {
        g_alert_posted = 0;
        return;
    }
    std::string text;
    if (Handle s = afs_api_GetResource(tvmac_fcc("STR "), string_id, 1)) {
        Size n = GetHandleSize(s);
        if (n > 0) {
            const auto* p = reinterpret_cast<const uint8_t*>(*s);
            // The length byte is not taken on faith: if it says 200 in an 11-byte resource, only
            // the 10 bytes present are used.
            size_t len = size_t(p[0]) < size_t(n - 1) ? p[0] : size_t(n - 1);
            text.assign(reinterpret_cast<const char*>(p + 1), len);
        }
        ReleaseResource(s);
    }
    post(kind, text);
}

uint8_t afs_api_check_if_alert_posted() { return g_alert_posted; }

void gs_inits() {
    // The record is made once and kept; a repeated call only resets its values. If NewPtr fails,
    // the allocation wrappers still work without it.
    if (!gafs_growzone) gafs_growzone = reinterpret_cast<growzone*>(NewPtr(sizeof(growzone)));
    if (!gafs_growzone) return;
    gafs_growzone->amount = 32768;
    gafs_growzone->word = 0xFF00;
}
