// Where the default document password is remembered: the desktop keyring
// through libsecret when one answers, else this session's memory.
#include <libsecret/secret.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "plugin/docinfo.h"

namespace {

// The fallback store: secrets live in this map and vanish with the process. The mutex guards each
// operation, and lookup hands out a copy.
struct session_store final : fa_secret_store {
    std::mutex mu;
    std::map<std::string, std::string> secrets;
    bool store(const std::string& key, const std::string& secret) override {
        std::lock_guard<std::mutex> lock(mu);
        // The old value is overwritten first, because assigning a longer one may move to a new
        // buffer and leave the old bytes behind. For a new key this wipes an empty string.
        fa_wipe(secrets[key]);
        secrets[key] = secret;
        return true;
    }
    bool lookup(const std::string& key, std::string* secret) override {
        std::lock_guard<std::mutex> lock(mu);
        auto it = secrets.find(key);
        if (it == secrets.end()) return false;
        *secret = it->second;
        return true;
    }
    void clear(const std::string& key) override {
        std::lock_guard<std::mutex> lock(mu);
        auto it = secrets.find(key);
        if (it == secrets.end()) return;
        fa_wipe(it->second);
        secrets.erase(it);
    }
};

// Store, lookup and clear must share this schema and its one "key" attribute, or they would not
// find each other's items. The null name ends the attribute list.
const SecretSchema* schema() {
    static const SecretSchema s = {
        "org.tessivarox.Password",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &s;
}

// Every call blocks until the secret service replies. The attribute pairs are variadic and need
// the closing nullptr.
struct keyring_store final : fa_secret_store {
    bool store(const std::string& key, const std::string& secret) override {
        GError* error = nullptr;
        bool ok =
            secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Tessivarox default password",
                                       secret.c_str(), nullptr, &error, "key", key.c_str(), nullptr);
        if (error) g_error_free(error);
        return ok;
    }
    bool lookup(const std::string& key, std::string* secret) override {
        GError* error = nullptr;
        gchar* p = secret_password_lookup_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
        if (error) g_error_free(error);
        // Null means either an error or no such item; both leave *secret untouched.
        if (!p) return false;
        *secret = p;
        secret_password_free(p);
        return true;
    }
    void clear(const std::string& key) override {
        GError* error = nullptr;
        secret_password_clear_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
        if (error) g_error_free(error);
    }
};

std::mutex g_mu;
fa_secret_store* g_store = nullptr;

}  // namespace

void fa_wipe(std::string& s) {
    volatile char* p = s.data();
    // The volatile pointer keeps the compiler from dropping writes to a buffer nobody reads again.
    // Clearing comes last because size() bounds the loop.
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

fa_secret_store* fa_keyring_store() {
    // Only a desktop session has a keyring to ask; probing one elsewhere
    // would wait for a bus that never answers.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return nullptr;
    static keyring_store keyring;
    GError* error = nullptr;
    gchar* p = secret_password_lookup_sync(schema(), nullptr, &error, "key", "probe", nullptr);
    if (p) secret_password_free(p);
    // Only an error rules the keyring out. A null result without one means it answered and simply
    // has no "probe" item.
    if (error) {
        g_error_free(error);
        return nullptr;
    }
    return &keyring;
}

fa_secret_store& fa_secrets() {
    // Held during the probe as well, so simultaneous first callers wait and get the same store.
    std::lock_guard<std::mutex> lock(g_mu);
    if (!g_store) {
        static session_store session;
        fa_secret_store* keyring = fa_keyring_store();
        g_store = keyring ? keyring : &session;
    }
    return *g_store;
}

// The store is borrowed, so it must outlive its use here. Null makes the next fa_secrets call
// choose again; secrets are not carried from one store to another.
void fa_set_secret_store(fa_secret_store* store) {
    std::lock_guard<std::mutex> lock(g_mu);
    g_store = store;
}
