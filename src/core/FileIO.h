// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole-file reads and safe whole-file writes.
#include "core/Limits.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace ekx {

// A piece of a file to write, in place (no copy is made).
struct ByteSpan {
    const std::uint8_t* data;
    std::size_t size;
};

// Replaces the file at path by the bytes, atomically: they are written to a
// file without a name in the target's folder, which takes the target's
// place only once complete, so a failed write never destroys an existing
// file and a killed one leaves nothing behind.
// A symbolic link is followed: its target is replaced and the link stays.
// An existing file keeps its permissions (and, when we may, its owner); one
// the user may not write, or that is not a regular file, is refused. New
// files get the usual 0666 & ~umask permissions. Throws Error naming the file.
void WriteFileAtomic(const std::string& path, const std::vector<ByteSpan>& parts);
inline void WriteFileAtomic(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    WriteFileAtomic(path, std::vector<ByteSpan>{{data, size}});
}
inline void WriteFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    WriteFileAtomic(path, bytes.data(), bytes.size());
}

// A new file written whole before it has a name, then published under a
// name nobody has (O_TMPFILE and linkat; where the file system lacks them, a
// hidden temporary name that is removed if anything fails). Until it is
// published nothing of it can be seen, and a kill leaves nothing behind.
class UnnamedFile {
public:
    // In folder; shownName is the file named in error messages.
    UnnamedFile(const std::string& folder, const std::string& shownName);
    ~UnnamedFile();
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;

    void write(const std::vector<ByteSpan>& parts);
    // Permissions and owner of the finished file; failures to change the
    // owner are ignored (only a privileged user may give files away).
    void setMode(mode_t mode);
    void setOwner(uid_t uid, gid_t gid);
    // Gives the file the name path if no file has it: false when one has
    // (nothing is changed then, and another name may be tried).
    bool publishNew(const std::string& path);
    // Puts the file in place of path, whatever was there.
    void publishOver(const std::string& path);
    // Both publish only data that is on the disk, and make the new name
    // itself durable before they return: a name the user was given survives
    // a power cut with its whole content.

private:
    void flush();
    void close();
    bool link(const std::string& path, const std::string& shown);
    std::string folder_, shown_;
    std::string tmpName_; // the fallback's hidden name; empty with O_TMPFILE
    int fd_ = -1;
    bool closed_ = false;
    bool flushed_ = false;
};

// Removes the hidden working files ('.NAME.ekranix-XXXXXX') that saves
// killed before they were done left in folder: our own regular files only,
// and only once they have not been touched for some minutes. Every new
// file written into a folder does it first.
void RemoveStaleWorkingFiles(const std::string& folder);

// Reads a whole regular file: no symbolic link is followed, a special file
// (FIFO, device) is refused without blocking, and so is a file larger than
// maxSize. Throws Error naming the file.
inline constexpr std::size_t kMaxReadSize = std::size_t(kMaxPictureBytes) + (1u << 20);
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::size_t maxSize = kMaxReadSize);
// The same from a descriptor opened by the caller (read from its position).
std::vector<std::uint8_t> ReadWholeFd(int fd, const std::string& shownName, std::size_t maxSize = kMaxReadSize);

// All of size bytes through step(offset, left) (a write, a send, a read),
// resumed after short counts and interruptions; false once step fails or
// the other end is gone.
template <typename Step> bool TransferAll(std::size_t size, Step step)
{
    for (std::size_t done = 0; done < size;) {
        const auto n = step(done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// Writes all of data to fd, resumed after short writes and interruptions;
// false when the descriptor refused part of it.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size);

bool FileExists(const std::string& path);

// The first program called name in $PATH's folders that we may run (an
// empty folder is the current one); empty when there is none or no PATH.
std::string FindOnPath(std::string_view name);
// Deletes a file; false when it could not be deleted.
bool DeleteFile(const std::string& path);

} // namespace ekx
