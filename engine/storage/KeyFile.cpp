/*
 * Loads and creates the store's master key and derives a check value from it. Reading accepts only
 * a regular file of exactly kMasterKeyBytes and sorts the other outcomes into missing, damaged or
 * unreadable. Writing fills a side file, publishes it under the final name and then reads that
 * name back through readKeyFile, so on success the caller's buffer holds the key that is on disk.
 */
#include "engine/storage/KeyFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/storage/Database.h"

namespace engine::storage::detail {
namespace fs = std::filesystem;

// libsodium reads crypto_kdf_KEYBYTES bytes through the bare pointer it is given, so the array
// must have exactly that size.
static_assert(kMasterKeyBytes == crypto_kdf_KEYBYTES);

// `master` is filled in place, so its bytes count only when Ok is returned: a read that stops
// early leaves it partly overwritten. Damaged and Missing leave `error` untouched.
KeyFile readKeyFile(const fs::path& path, MasterKey& master, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return KeyFile::Missing;
        error = std::strerror(errno);
        return KeyFile::Unreadable;
    }
    struct stat st {};
    KeyFile result = KeyFile::Ok;
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        result = KeyFile::Unreadable;
    } else if (!S_ISREG(st.st_mode) || st.st_size != off_t(kMasterKeyBytes)) {
        result = KeyFile::Damaged;
    } else {
        size_t got = 0;
        while (got < kMasterKeyBytes) {
            ssize_t n = ::read(fd, master.data() + got, kMasterKeyBytes - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        if (got != kMasterKeyBytes) result = KeyFile::Damaged;
        // Someone widened its permissions: only this user should read it.
        else if ((st.st_mode & 077) != 0)
            ::fchmod(fd, 0600);
    }
    ::close(fd);
    return result;
}

bool writeKeyFile(const fs::path& path, MasterKey& master, bool fresh, std::string& error) {
    const std::string tmp = path.string() + ".new";
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0600);
    // The key is generated only once the side file is open, so a failed open leaves `master` as it
    // was.
    if (fresh) crypto_kdf_keygen(master.data());
    size_t put = 0;
    bool ok = true;
    while (put < kMasterKeyBytes) {
        ssize_t n = ::write(fd, master.data() + put, kMasterKeyBytes - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        put += size_t(n);
    }
    if (!ok) error = std::strerror(errno);
    ::close(fd);
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // link() never replaces an existing key; where hard links are not supported, rename does the job.
    if (::link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        if (::rename(tmp.c_str(), path.c_str()) != 0) {
            error = std::strerror(errno);
            ::unlink(tmp.c_str());
            return false;
        }
    }
    ::unlink(tmp.c_str());
    // If another copy of the game made the key first, theirs is the one on disk.
    return readKeyFile(path, master, error) == KeyFile::Ok;
}

CheckValue checkValue(const MasterKey& master) {
    // Its own subkey, so the value says nothing about the keys that seal the rows.
    static constexpr char kContext[crypto_kdf_CONTEXTBYTES + 1] = "tbxcheck";
    // The label, the context and the subkey number 1 all feed the result; changing one of them
    // makes values already kept in databases stop matching.
    static constexpr char kLabel[] = "tumbrelix protected store key check";
    unsigned char sub[crypto_generichash_KEYBYTES];
    crypto_kdf_derive_from_key(sub, sizeof sub, 1, kContext, master.data());
    CheckValue out;
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(kLabel),
                       sizeof kLabel - 1, sub, sizeof sub);
    sodium_memzero(sub, sizeof sub);
    return out;
}

}  // namespace engine::storage::detail
