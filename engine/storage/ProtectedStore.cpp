/*
 * Keeps int, bool and long values in an SQLite table in which both the key name and the value of a
 * row are sealed with libsodium. A master key is split into three subkeys by useKey: one hashes a
 * key name to its row id, one seals names, one seals values. Reads go through get to held, which
 * opens a row once and then answers from held_; put and commit write through writeRow first and
 * update held_ only after that succeeded. The helpers that touch held_, warned_ and the shared
 * statements expect their caller to hold mutex_. keepLastGoodCopy compares two write counters and
 * does its disk work through a separate connection, outside that lock.
 */
#include "engine/storage/ProtectedStore.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include <sodium.h>
#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/storage/KillAtWrite.h"
#include "engine/storage/SecureSchema.h"
#include "engine/storage/SideConnection.h"

namespace engine::storage {
namespace fs = std::filesystem;

using detail::secure_schema::kShape;
using detail::secure_schema::kTag;

namespace {

constexpr size_t kIdBytes = crypto_generichash_BYTES;  // 32
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// Every value is sealed as 8 bytes, so the blob size does not tell the type.
constexpr size_t kPlainValueBytes = 8;
// Layout of a sealed value: nonce, then ciphertext, then tag. That is 24 + 8 + 16 = 48 bytes for
// an int, a bool and a long alike, and openValue refuses other sizes.
constexpr size_t kValueBlobBytes = kNonceBytes + kPlainValueBytes + kTagBytes;
// The context has to be exactly crypto_kdf_CONTEXTBYTES (8) characters; the extra element holds
// the terminator. The context and the Subkey numbers both enter the derivation, so changing either
// gives other subkeys, and rows already stored would no longer be found or opened.
constexpr char kKdfContext[crypto_kdf_CONTEXTBYTES + 1] = "tbxprefs";
enum Subkey : uint64_t { IdSubkey = 1, NameSubkey = 2, ValueSubkey = 3 };

using Id = std::array<unsigned char, kIdBytes>;
using Type = ProtectedStore::Type;
// The types tried in turn on a blob whose type is not known. A type added to the enum but not here
// would be stored, yet held and entries would report its rows as unreadable.
constexpr Type kTypes[] = {Type::Int, Type::Bool, Type::Long};

const char* typeName(Type t) {
    switch (t) {
        case Type::Int:
            return "int";
        case Type::Bool:
            return "bool";
        case Type::Long:
            return "long";
    }
    return "?";
}

// sodium_init gives 0 the first time, 1 when the library is already set up and a negative number
// on failure, so 0 and 1 both count as ready. The static keeps the first answer, a failure
// included, for the rest of the run.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool checkProtectedKey(std::string_view key) {
    std::string_view problem = detail::keyProblem(key);
    if (problem.empty()) return true;
    log::error("{}: a key name was refused: {}", kTag, problem);
    return false;
}

// Bounds a value after decryption: a bool sealed as 2, or an int sealed as 3000000000, is refused
// even though its tag is right. The narrowing to int in the getters relies on this.
bool valueFits(Type type, int64_t v) {
    switch (type) {
        case Type::Int:
            return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
        case Type::Bool:
            return v == 0 || v == 1;
        case Type::Long:
            return true;
    }
    return false;
}

const char* withArticle(Type t) {
    switch (t) {
        case Type::Int:
            return "an int";
        case Type::Bool:
            return "a bool";
        case Type::Long:
            return "a long";
    }
    return "a value";
}

std::string valueText(Type type, int64_t v) {
    if (type == Type::Bool) return v ? "true" : "false";
    return std::to_string(v);
}

}  // namespace

// The master key and the subkeys useKey derives from it. KeysDeleter clears the object as raw
// bytes, so members must stay plain data: a string or vector here would keep its heap contents and
// have its own state overwritten before its destructor ran.
struct ProtectedStore::Keys {
    detail::MasterKey master;
    unsigned char id[crypto_generichash_KEYBYTES];
    unsigned char name[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
    unsigned char value[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];

    // A keyed hash, so the same name gives the same id under the same master key, and a row can be
    // looked up without its name being stored in the clear. Another master key gives other ids.
    Id rowId(std::string_view key) const {
        Id out;
        crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(key.data()),
                           key.size(), id, sizeof id);
        return out;
    }

    // The associated data is 33 bytes: the 32 of the row id, then the type. It is authenticated
    // but not stored, so a blob copied to another row, or opened as another type, fails to
    // decrypt. The numbers behind Type are thereby part of the stored format.
    static std::array<unsigned char, kIdBytes + 1> valueAd(const Id& rid, Type type) {
        std::array<unsigned char, kIdBytes + 1> ad;
        std::memcpy(ad.data(), rid.data(), kIdBytes);
        ad[kIdBytes] = static_cast<unsigned char>(type);
        return ad;
    }

    std::array<unsigned char, kValueBlobBytes> sealValue(const Id& rid, Type type, int64_t v) const {
        std::array<unsigned char, kValueBlobBytes> blob;
        unsigned char plain[kPlainValueBytes];
        uint64_t u = static_cast<uint64_t>(v);
        // Lowest byte first, whatever the machine's byte order: 258 becomes 2, 1 and six zeros,
        // and -1 becomes eight bytes of 255. openValue puts them together in the same order.
        for (size_t i = 0; i < kPlainValueBytes; ++i) plain[i] = static_cast<unsigned char>(u >> (8 * i));
        // Each sealing draws a new nonce, because one must not be used twice under the same key.
        // Sealing an equal value again therefore gives a different blob. The nonce goes in front,
        // where openValue looks for it.
        randombytes_buf(blob.data(), kNonceBytes);
        auto ad = valueAd(rid, type);
        crypto_aead_xchacha20poly1305_ietf_encrypt(blob.data() + kNonceBytes, nullptr, plain, sizeof plain,
                                                   ad.data(), ad.size(), nullptr, blob.data(), value);
        sodium_memzero(plain, sizeof plain);
        sodium_memzero(&u, sizeof u);
        return blob;
    }

    std::optional<int64_t> openValue(const Id& rid, Type type, const unsigned char* blob, size_t size) const {
        // Checked before the blob is touched: SQLite hands out a null pointer for an empty or NULL
        // column, with size 0, which ends here.
        if (size != kValueBlobBytes) return std::nullopt;
        unsigned char plain[kPlainValueBytes];
        auto ad = valueAd(rid, type);
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain, nullptr, nullptr, blob + kNonceBytes,
                                                       size - kNonceBytes, ad.data(), ad.size(), blob,
                                                       value) != 0)
            return std::nullopt;
        uint64_t u = 0;
        for (size_t i = 0; i < kPlainValueBytes; ++i) u |= uint64_t(plain[i]) << (8 * i);
        sodium_memzero(plain, sizeof plain);
        int64_t v = static_cast<int64_t>(u);
        if (!valueFits(type, v)) return std::nullopt;
        return v;
    }

    // The name is bound to its row id as associated data. Unlike a value it is not padded: a key
    // of 5 characters gives 24 + 5 + 16 = 45 bytes.
    std::vector<unsigned char> sealName(const Id& rid, std::string_view key) const {
        std::vector<unsigned char> blob(kNonceBytes + key.size() + kTagBytes);
        randombytes_buf(blob.data(), kNonceBytes);
        crypto_aead_xchacha20poly1305_ietf_encrypt(
            blob.data() + kNonceBytes, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
            key.size(), rid.data(), rid.size(), nullptr, blob.data(), name);
        return blob;
    }

    // The key name of a row, when it authenticates and hashes back to the row's id.
    std::optional<std::string> openName(const unsigned char* rid, size_t ridSize, const unsigned char* blob,
                                        size_t size) const {
        // The lower bound keeps the subtraction below from wrapping around to a huge length, and
        // the upper one limits what a stored blob can make this allocate. Exactly 32 id bytes are
        // needed because the comparison further down reads that many.
        if (ridSize != kIdBytes || size < kNonceBytes + kTagBytes ||
            size > kNonceBytes + kTagBytes + detail::kMaxKeyBytes)
            return std::nullopt;
        std::string key(size - kNonceBytes - kTagBytes, '\0');
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(key.data()), nullptr,
                                                       nullptr, blob + kNonceBytes, size - kNonceBytes, rid,
                                                       ridSize, blob, name) != 0)
            return std::nullopt;
        // Decryption ties the name to this id; hashing it again shows that a lookup by that name
        // would reach this very row.
        Id check = rowId(key);
        if (sodium_memcmp(check.data(), rid, kIdBytes) != 0) return std::nullopt;
        return key;
    }
};

// Clears the master key and the subkeys before the memory is given back. sodium_memzero is used
// because a plain memset just ahead of a delete may be optimised away.
void ProtectedStore::KeysDeleter::operator()(Keys* k) const {
    sodium_memzero(k, sizeof *k);
    delete k;
}

// copy_ is built from path_, so path_ has to be declared before it in the class. libsodium must be
// ready before the keys exist, and the keys before open. When keys_ stays null, the methods that
// need it give defaults or false.
ProtectedStore::ProtectedStore(const fs::path& dataDir)
    : path_(dataDir / kFileName), keyPath_(dataDir / kKeyFileName), copy_(path_, 0600) {
    if (!sodiumReady()) {
        // Without libsodium nothing can be sealed or opened; the store answers defaults and saves nothing.
        log::error("{}: libsodium failed to start; running on defaults, changes will not be saved", kTag);
        db_.openInMemory(kShape, kTag);
        return;
    }
    keys_.reset(new (std::nothrow) Keys{});
    if (!keys_) {
        log::error("{}: out of memory; running on defaults, changes will not be saved", kTag);
        return;
    }
    open();
    // Can only be known once open has settled which database is in use. keepLastGoodCopy hands the
    // flag to makeDurable and clears it after a success.
    neverDurable_.store(db_.onDisk() && db_.madeByThisOpen());
}

ProtectedStore::~ProtectedStore() = default;

// Needs keys_ to be allocated already. The three subkeys and check_ all follow from the one master
// key, so they are replaced together; a mix of old and new would find rows it could not open.
void ProtectedStore::useKey(const detail::MasterKey& master) {
    keys_->master = master;
    check_ = detail::checkValue(master);
    crypto_kdf_derive_from_key(keys_->id, sizeof keys_->id, IdSubkey, kKdfContext, master.data());
    crypto_kdf_derive_from_key(keys_->name, sizeof keys_->name, NameSubkey, kKdfContext, master.data());
    crypto_kdf_derive_from_key(keys_->value, sizeof keys_->value, ValueSubkey, kKdfContext, master.data());
}

void ProtectedStore::prepareStatements() {
    // A database opened anew (put back, or started empty) holds values of its own.
    held_.clear();
    // Reads by id alone, so a lookup does not decrypt the name. The replacing insert relies on id
    // being unique in the table, and entries reads the list's columns by position, so their order
    // matters.
    get_ = db_.prepare("SELECT value FROM secure WHERE id = ?1");
    put_ = db_.prepare("INSERT OR REPLACE INTO secure (id, name, value) VALUES (?1, ?2, ?3)");
    delete_ = db_.prepare("DELETE FROM secure WHERE id = ?1");
    list_ = db_.prepare("SELECT id, name, value FROM secure");
}

// Tells whether the present keys belong to this database: one name that opens is enough. False
// covers an empty table and a failed read too, so by itself it does not prove that the key is
// wrong.
bool ProtectedStore::anyRowOpens() const {
    detail::Statement all = const_cast<detail::Database&>(db_).prepare("SELECT id, name FROM secure");
    if (!all) return false;
    sqlite3_stmt* s = all.get();
    while (sqlite3_step(s) == SQLITE_ROW) {
        auto rid = static_cast<const unsigned char*>(sqlite3_column_blob(s, 0));
        auto name = static_cast<const unsigned char*>(sqlite3_column_blob(s, 1));
        if (keys_->openName(rid, size_t(sqlite3_column_bytes(s, 0)), name,
                            size_t(sqlite3_column_bytes(s, 1))))
            return true;
    }
    return false;
}

bool ProtectedStore::keepLastGoodCopy(bool moreWritesFollow, bool syncFolder) {
    // The count is taken before the copying, so a set made meanwhile is not taken for covered.
    // With 7 read here and a set raising it to 8, durableWrites_ ends at 7 and the next call has
    // work again.
    const uint64_t writes = writes_.load();
    if (writes == durableWrites_.load()) return true;
    detail::MasterKey master{};
    {
        std::lock_guard lock(mutex_);
        if (!keys_ || !db_.onDisk()) return false;
        // A copy of the key lets the lock go before the slow disk work, so other threads can read
        // and set during it. The copy is cleared below on success and failure alike.
        master = keys_->master;
    }
    std::string error;
    detail::SideConnection side(path_, error);
    bool ok = side.ok() && side.makeDurable(moreWritesFollow, neverDurable_.load(), error);
    if (!ok) log::error("{}: cannot make {} safe against a power cut: {}", kTag, path_.string(), error);
    if (ok && !copy_.take(side.handle(), kShape, master, syncFolder, error)) {
        log::error("{}: cannot write the last good copy {}: {}", kTag, copy_.path().string(), error);
        ok = false;
        // Without a copy to put it back from, the key must survive a power cut on its own.
        if (keyUnsynced_.load() && detail::syncFile(keyPath_, error)) {
            detail::syncFolder(keyPath_.parent_path());
            keyUnsynced_.store(false);
        }
    }
    sodium_memzero(master.data(), master.size());
    // The counters and flags move only when both steps worked. After a failure durableWrites_
    // keeps its old value, so the next call tries again.
    if (ok) {
        neverDurable_.store(false);
        keyUnsynced_.store(false);
        durableWrites_.store(writes);
    }
    return ok;
}

// Gives nothing only when the database could not be read, and that result is not remembered, so
// the next call asks again. A key without a row and a row that does not open are both remembered,
// and cost one disk read each.
std::optional<ProtectedStore::Held> ProtectedStore::held(std::string_view key) const {
    if (auto it = held_.find(std::string(key)); it != held_.end()) return it->second;
    const Id rid = keys_->rowId(key);
    detail::StatementUse use(get_);
    sqlite3_bind_blob(use.get(), 1, rid.data(), int(rid.size()), SQLITE_STATIC);
    int rc = sqlite3_step(use.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        log::error("{}: cannot read a value: {}", kTag, db_.lastError());
        return std::nullopt;
    }
    Held h;
    if (rc == SQLITE_ROW) {
        h.state = Held::State::Unreadable;
        auto blob = static_cast<const unsigned char*>(sqlite3_column_blob(use.get(), 0));
        size_t size = size_t(sqlite3_column_bytes(use.get(), 0));
        // A value opens only as the type it was sealed with.
        for (Type t : kTypes) {
            if (auto v = keys_->openValue(rid, t, blob, size)) {
                h = {Held::State::Value, t, *v};
                break;
            }
        }
    }
    held_.emplace(std::string(key), h);
    return h;
}

// A set of the value the database already holds writes nothing: the game sets the same counters again and
// again as it plays.
bool ProtectedStore::holds(std::string_view key, Type type, int64_t value) const {
    if (!db_.onDisk()) return false;  // the set still says that it is not saved
    // Looks in memory only. A key neither read nor set so far counts as not held, so its first set
    // is written even if the row already has that value.
    auto it = held_.find(std::string(key));
    return it != held_.end() && it->second.state == Held::State::Value && it->second.type == type &&
           it->second.value == value;
}

void ProtectedStore::remember(std::string_view key, Held h) {
    held_.insert_or_assign(std::string(key), h);
}

// After a failed write the database is read again rather than guessed at.
void ProtectedStore::forget(std::string_view key) {
    held_.erase(std::string(key));
}

void ProtectedStore::warnUnreadable(std::string_view key, std::string_view what) const {
    // warned_ limits this to one warning per key; a successful set or delete takes the key out, so
    // a later problem is reported again. The caller holds the lock.
    if (!warned_.emplace(key).second) return;
    log::warn(
        "{}: '{}' does not read back as {} (changed outside the game, or saved as another type); using "
        "the default",
        kTag, key, what);
}

std::optional<int64_t> ProtectedStore::get(std::string_view key, Type type) const {
    if (!checkProtectedKey(key)) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (!get_ || !keys_) return std::nullopt;
    auto h = held(key);
    if (!h || h->state == Held::State::Absent) return std::nullopt;
    // The type must match exactly, with no conversion: 5 saved with setLong and read with getInt
    // gives the default and a warning, although 5 would fit.
    if (h->state == Held::State::Value && h->type == type) return h->value;
    warnUnreadable(key, withArticle(type));
    return std::nullopt;
}

// With the lock held and the store open.
bool ProtectedStore::writeRow(std::string_view key, Type type, int64_t value) {
    // The id, the sealed name and the sealed value are bound with SQLITE_STATIC, so SQLite keeps
    // pointers to them instead of copies. They have to outlive the step and are therefore locals,
    // not temporaries.
    const Id rid = keys_->rowId(key);
    const auto name = keys_->sealName(rid, key);
    const auto sealed = keys_->sealValue(rid, type, value);
    detail::StatementUse use(put_);
    sqlite3_bind_blob(use.get(), 1, rid.data(), int(rid.size()), SQLITE_STATIC);
    sqlite3_bind_blob(use.get(), 2, name.data(), int(name.size()), SQLITE_STATIC);
    sqlite3_bind_blob(use.get(), 3, sealed.data(), int(sealed.size()), SQLITE_STATIC);
    detail::beforeWrite();
    // Alone (not in a set of changes) the statement is its own transaction, committed and synced when step
    // returns.
    if (sqlite3_step(use.get()) != SQLITE_DONE) {
        log::error("{}: '{}' could not be saved: {}", kTag, key, db_.lastError());
        return false;
    }
    warned_.erase(std::string(key));
    return true;
}

bool ProtectedStore::put(std::string_view key, Type type, int64_t value) {
    if (!checkProtectedKey(key)) return false;
    std::lock_guard lock(mutex_);
    if (!put_ || !keys_) {
        log::error("{}: a value was not saved: the store is not open", kTag);
        return false;
    }
    // An unchanged value costs no write and does not raise writes_, so it gives keepLastGoodCopy
    // nothing to do.
    if (holds(key, type, value)) {
        warned_.erase(std::string(key));
        return true;
    }
    if (!writeRow(key, type, value)) {
        forget(key);
        return false;
    }
    remember(key, {Held::State::Value, type, value});
    ++writes_;
    // The write went to the in-memory database, so later reads of this run see the value, but the
    // result is false because it will be gone after a restart.
    if (!db_.onDisk()) {
        log::error("{}: a value is kept for this run only: {} is not open", kTag, path_.string());
        return false;
    }
    return true;
}

// The setters only collect changes, in order. Key names are checked and rows written when the list
// is given to commit.
ProtectedStore::Changes& ProtectedStore::Changes::setInt(std::string_view key, int value) {
    list_.push_back({std::string(key), Type::Int, value});
    return *this;
}
ProtectedStore::Changes& ProtectedStore::Changes::setBool(std::string_view key, bool value) {
    list_.push_back({std::string(key), Type::Bool, value ? 1 : 0});
    return *this;
}
ProtectedStore::Changes& ProtectedStore::Changes::setLong(std::string_view key, int64_t value) {
    list_.push_back({std::string(key), Type::Long, value});
    return *this;
}

bool ProtectedStore::commit(const Changes& changes) {
    if (changes.empty()) return true;
    // All names are checked before anything is written, so one refused key turns down the whole
    // list. An empty list counts as saved.
    for (const Changes::Change& c : changes.list_)
        if (!checkProtectedKey(c.key)) return false;
    std::lock_guard lock(mutex_);
    if (!put_ || !keys_) {
        log::error("{}: {} value(s) were not saved: the store is not open", kTag, changes.list_.size());
        return false;
    }
    // Skips the transaction only when every change is already held. If one differs, the whole list
    // is written, the unchanged values included.
    if (std::all_of(changes.list_.begin(), changes.list_.end(),
                    [&](const Changes::Change& c) { return holds(c.key, c.type, c.value); }))
        return true;
    std::string why;
    detail::Transaction tx(db_, why);
    if (!tx.ok()) {
        log::error("{}: {} value(s) could not be saved: {}", kTag, changes.list_.size(), why);
        return false;
    }
    // Drops every key of the list from memory, also those whose rows were written before the
    // failure, so the next read takes what the database really holds.
    auto forgetAll = [&] {
        for (const Changes::Change& c : changes.list_) forget(c.key);
    };
    for (const Changes::Change& c : changes.list_) {
        if (!writeRow(c.key, c.type, c.value)) {  // rolled back: none of them is kept
            forgetAll();
            return false;
        }
    }
    if (!tx.commit(why)) {
        log::error("{}: {} value(s) could not be saved: {}", kTag, changes.list_.size(), why);
        forgetAll();
        return false;
    }
    // Waits for the commit, since until then the rows could still be rolled back. With a key
    // listed twice the later value wins here, as it does in the table. The whole list raises
    // writes_ by one, which is enough because the counters are only compared for equality.
    for (const Changes::Change& c : changes.list_) remember(c.key, {Held::State::Value, c.type, c.value});
    ++writes_;
    if (!db_.onDisk()) {
        log::error("{}: {} value(s) are kept for this run only: {} is not open", kTag, changes.list_.size(),
                   path_.string());
        return false;
    }
    return true;
}

int ProtectedStore::getInt(std::string_view key, int def) const {
    auto v = get(key, Type::Int);
    return v ? int(*v) : def;
}
int ProtectedStore::getInt(std::string_view key, int def, IntRange range) const {
    // get takes the lock and releases it before returning, so the lock below is a separate one.
    // With a range of 0 to 100, a stored 250 comes back as 100 while the row keeps 250; an absent
    // or unreadable value gives def, even when def lies outside the range.
    auto v = get(key, Type::Int);
    if (!v) return def;
    if (range.contains(*v)) return int(*v);
    const int held = range.clamp(*v);
    std::lock_guard lock(mutex_);
    if (warned_.emplace(key).second)
        log::warn("{}: '{}' holds {}, outside {} to {}; using {}", kTag, key, *v, range.min, range.max, held);
    return held;
}
bool ProtectedStore::setInt(std::string_view key, int value) {
    return put(key, Type::Int, value);
}

bool ProtectedStore::getBool(std::string_view key, bool def) const {
    auto v = get(key, Type::Bool);
    return v ? *v != 0 : def;
}
bool ProtectedStore::setBool(std::string_view key, bool value) {
    return put(key, Type::Bool, value ? 1 : 0);
}

int64_t ProtectedStore::getLong(std::string_view key, int64_t def) const {
    return get(key, Type::Long).value_or(def);
}
bool ProtectedStore::setLong(std::string_view key, int64_t value) {
    return put(key, Type::Long, value);
}

// True for a readable value of any type, so getInt may still give its default for a key reported
// here. A row that does not open counts as missing, with a warning.
bool ProtectedStore::hasKey(std::string_view key) const {
    if (!checkProtectedKey(key)) return false;
    std::lock_guard lock(mutex_);
    if (!get_ || !keys_) return false;
    auto h = held(key);
    if (!h || h->state == Held::State::Absent) return false;
    if (h->state == Held::State::Value) return true;
    warnUnreadable(key, "a value of any type");
    return false;
}

bool ProtectedStore::deleteKey(std::string_view key) {
    if (!checkProtectedKey(key)) return false;
    std::lock_guard lock(mutex_);
    if (!delete_ || !keys_) return false;
    const Id rid = keys_->rowId(key);
    detail::StatementUse use(delete_);
    sqlite3_bind_blob(use.get(), 1, rid.data(), int(rid.size()), SQLITE_STATIC);
    detail::beforeWrite();
    // Deleting a key that has no row also ends in SQLITE_DONE, so it succeeds and still raises
    // writes_.
    if (sqlite3_step(use.get()) != SQLITE_DONE) {
        log::error("{}: a value could not be deleted: {}", kTag, db_.lastError());
        forget(key);
        return false;
    }
    // The same default Held that held keeps for a key without a row, so the next read of this key
    // needs no disk access.
    remember(key, {});
    ++writes_;
    warned_.erase(std::string(key));
    if (!db_.onDisk()) {
        log::error("{}: a deletion holds for this run only: {} is not open", kTag, path_.string());
        return false;
    }
    return true;
}

// Goes through the table itself, because held_ knows only the keys used so far.
std::vector<ProtectedStore::Entry> ProtectedStore::entries() const {
    std::vector<Entry> out;
    std::lock_guard lock(mutex_);
    if (!list_ || !keys_) return out;
    detail::StatementUse use(list_);
    sqlite3_stmt* s = use.get();
    int rc;
    size_t unnamed = 0;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        auto rid = static_cast<const unsigned char*>(sqlite3_column_blob(s, 0));
        size_t ridSize = size_t(sqlite3_column_bytes(s, 0));
        auto name =
            keys_->openName(rid, ridSize, static_cast<const unsigned char*>(sqlite3_column_blob(s, 1)),
                            size_t(sqlite3_column_bytes(s, 1)));
        if (!name) {
            ++unnamed;
            continue;
        }
        Id id;
        // openName has succeeded, which proves that the id is exactly 32 bytes long; copying
        // before that check could read past its end.
        std::memcpy(id.data(), rid, kIdBytes);
        auto blob = static_cast<const unsigned char*>(sqlite3_column_blob(s, 2));
        size_t size = size_t(sqlite3_column_bytes(s, 2));
        bool found = false;
        for (Type t : kTypes) {
            if (auto v = keys_->openValue(id, t, blob, size)) {
                out.push_back({*name, typeName(t), valueText(t, *v)});
                found = true;
                break;
            }
        }
        if (!found) warnUnreadable(*name, "a value of any type");
    }
    // An error ends the loop as the last row does, and only rc tells them apart. The rows read
    // before it are still returned.
    if (rc != SQLITE_DONE) log::error("{}: cannot list the keys: {}", kTag, db_.lastError());
    if (unnamed > 0)
        log::warn("{}: {} row(s) in {} do not authenticate (changed outside the game); skipped", kTag,
                  unnamed, path_.string());
    // The query sets no order and the ids are hashes, so the rows have to be sorted by their
    // decrypted names here.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return out;
}

}  // namespace engine::storage
