/*
 * Checks a backup zip by reading every entry through minizip, and names and creates new backup
 * archive files. ReadArchive opens a Reader, walks the central directory with ReadEntry, which
 * hands each entry's bytes to an optional ArchiveSink and returns the first failure as text, and
 * ends with EndsWithItsEndRecord on the raw bytes. CreateBackupArchiveFile and BackupArchivePath
 * share the map of archive names made in this process, guarded by madeLock and keyed by the folder
 * without its trailing separator, so the path asked for later is the one actually created.
 */
#include "datapaths/BackupCheck.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>

#include "log/RunTimestamp.h"
#include "text/PathText.h"

namespace datapaths {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunkBytes = 102400;
constexpr std::size_t kEndRecordBytes = 22;     // end of central directory, without its comment
// The end record's comment length is a 16-bit field, so the record starts at most 22 + 65535 bytes
// before the end of the file.
constexpr std::size_t kMaxCommentBytes = 65535;

// True when the archive ends exactly where its end record says: the zip reader accepts an
// end record that lost its last bytes, which a backup cut short must not pass for complete.
bool EndsWithItsEndRecord(const fs::path& archive) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(archive, ec);
    if (ec || size < kEndRecordBytes) return false;
    const std::size_t tail = static_cast<std::size_t>(std::min<std::uintmax_t>(size, kEndRecordBytes + kMaxCommentBytes));
    std::ifstream in(archive, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(size - tail));
    std::string bytes(tail, '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(tail))) return false;
    // Scans backwards from the last offset where a whole 22-byte record fits, so the signature
    // nearest the end decides. Example: a 100-byte archive without comment has its record at 78,
    // and 78 + 22 + 0 == 100 passes; cut to 98 bytes, the scan starts at 76 and never reaches it.
    for (std::size_t at = tail - kEndRecordBytes + 1; at-- > 0;) {
        if (bytes.compare(at, 4, "PK\x05\x06") != 0) continue;
        // The comment length is the little-endian 16-bit value at offsets 20 and 21 of the record.
        const std::size_t comment = static_cast<unsigned char>(bytes[at + 20]) |
                                    static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 21])) << 8;
        return at + kEndRecordBytes + comment == tail;
    }
    return false;
}

// Closes the reader on every way out.
class Reader {
public:
    // file_ is null when the archive cannot be opened; ReadArchive tests get() before any other
    // call.
    explicit Reader(const fs::path& archive) : file_(unzOpen64(text::PathToUtf8(archive).c_str())) {}
    ~Reader() {
        if (file_) unzClose(file_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    unzFile get() const { return file_; }

private:
    unzFile file_;
};

// Reads the current entry to its end; an error text, or empty when the entry is sound.
std::string ReadEntry(unzFile file, ArchiveEntry& entry, ArchiveSink* sink, std::vector<char>& buffer) {
    unz_file_info64 info{};
    char name[1024];
    if (unzGetCurrentFileInfo64(file, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
        return "unreadable entry header";
    // A name that filled the buffer may have been cut short, so it is refused rather than stored
    // shortened.
    if (info.size_filename >= sizeof name) return "entry name too long";
    entry.name.assign(name, info.size_filename);
    entry.size = info.uncompressed_size;
    // Bit 0 of the general purpose flags marks encryption; such an entry is refused before the
    // sink hears of it.
    if (info.flag & 1) return fmt::format("entry '{}' is encrypted", entry.name);
    if (sink && !sink->BeginEntry(entry)) return fmt::format("entry '{}' could not be written", entry.name);

    if (unzOpenCurrentFile(file) != UNZ_OK) return fmt::format("entry '{}' cannot be opened", entry.name);
    std::uint64_t total = 0;
    int got;
    // unzReadCurrentFile returns the bytes read, 0 at the entry's end or a negative error, so
    // after the loop got is 0 or an error code.
    while ((got = unzReadCurrentFile(file, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
        total += static_cast<std::uint64_t>(got);
        if (sink && !sink->Write(buffer.data(), static_cast<std::size_t>(got))) {
            unzCloseCurrentFile(file);
            return fmt::format("entry '{}' could not be written", entry.name);
        }
    }
    // The CRC is compared only once the entry has been read to its end.
    const int closed = unzCloseCurrentFile(file);
    if (got < 0) return fmt::format("entry '{}' is damaged (read error {})", entry.name, got);
    if (closed == UNZ_CRCERROR) return fmt::format("entry '{}' fails its CRC check", entry.name);
    if (closed != UNZ_OK) return fmt::format("entry '{}' cannot be closed (error {})", entry.name, closed);
    if (total != entry.size)
        return fmt::format("entry '{}' holds {} bytes, its header says {}", entry.name, total, entry.size);
    // Reached only after both the CRC and the length matched, so a sink may treat EndEntry as the
    // entry being confirmed.
    if (sink && !sink->EndEntry()) return fmt::format("entry '{}' could not be written", entry.name);
    return {};
}

}  // namespace

namespace {

fs::path Named(const fs::path& folder) {
    fs::path named = folder;
    // A trailing separator leaves an empty last component, so the parent is used: "/srv/config/"
    // becomes "/srv/config".
    if (named.filename().empty() || named.filename().stem().empty()) named = named.parent_path();
    return named;
}

// The n-th candidate name (n from 1) of a backup archive of `folder`.
std::string ArchiveName(const fs::path& folder, int n) {
    const std::string base = text::PathToUtf8(Named(folder).filename()) + "-backup" + logging::RunTimestamp();
    // For folder "/srv/config": n = 1 gives "config-backup<timestamp>.zip", n = 3 gives
    // "config-backup<timestamp>-3.zip".
    return n == 1 ? base + ".zip" : fmt::format("{}-{}.zip", base, n);
}

std::mutex madeLock;
// Keyed through Named, so a folder with or without a trailing separator finds the same name;
// touched only under madeLock.
std::map<fs::path, std::string> made;  // folder (without trailing separator) -> archive name

}  // namespace

fs::path BackupArchivePath(const fs::path& folder) {
    std::lock_guard lock(madeLock);
    const auto it = made.find(Named(folder));
    return folder / (it != made.end() ? it->second : ArchiveName(folder, 1));
}

fs::path CreateBackupArchiveFile(const fs::path& folder, fs::path& firstName) {
    firstName = folder / ArchiveName(folder, 1);
    for (int n = 1; n < 1000; ++n) {
        const std::string name = ArchiveName(folder, n);
        const fs::path path = folder / name;
        // O_EXCL: an archive that exists, even one made a moment ago by another process, is
        // never opened for writing.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            std::lock_guard lock(madeLock);
            made[Named(folder)] = name;
            return path;
        }
        std::error_code ec;
        // errno is read before is_regular_file runs. Only a name held by a regular file moves on
        // to the next candidate; any other failure, a directory included, ends with an empty path.
        if (errno != EEXIST || !fs::is_regular_file(path, ec)) return {};
    }
    return {};
}

ArchiveCheck ReadArchive(const fs::path& archive, ArchiveSink* sink) {
    ArchiveCheck check;
    Reader reader(archive);
    if (!reader.get()) {
        check.error = "not a readable zip archive (missing, truncated or damaged)";
        return check;
    }
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(reader.get(), &global) != UNZ_OK) {
        check.error = "unreadable archive directory";
        return check;
    }
    // An archive with no entries is refused even though it opened.
    if (global.number_entry == 0) {
        check.error = "the archive holds no file";
        return check;
    }

    std::vector<char> buffer(kChunkBytes);
    int status = unzGoToFirstFile(reader.get());
    while (status == UNZ_OK) {
        ArchiveEntry entry;
        check.error = ReadEntry(reader.get(), entry, sink, buffer);
        if (!check.error.empty()) return check;
        check.entries.push_back(std::move(entry));
        status = unzGoToNextFile(reader.get());
    }
    if (status != UNZ_END_OF_LIST_OF_FILE) {
        check.error = fmt::format("damaged archive directory after {} entries", check.entries.size());
        return check;
    }
    if (check.entries.size() != global.number_entry) {
        check.error = fmt::format("the archive directory lists {} entries, {} were found", global.number_entry,
                                  check.entries.size());
        return check;
    }
    // Runs last, after every entry was read, so a sink has already received all entries when only
    // this check fails.
    if (!EndsWithItsEndRecord(archive)) {
        check.error = "the archive does not end with its end record (truncated)";
        return check;
    }
    check.ok = true;
    return check;
}

}  // namespace datapaths
