#pragma once
// The system calls of the disk's readers and writers, each passed through one seam first, so that
// a test can make any one of them fail (the third operation of a save, say) and see where the
// failure goes. Outside the tests the seam is empty and each call is the system's own.
#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace qpool::disk {

// OPEN is every open of a file, for reading as for writing; READ every read of one.
enum class FileOp { OPEN, READ, WRITE, FSYNC, CLOSE, TRUNCATE, RENAME, SYNC_DIR };

// Called before every operation below; a non-zero return fails that operation with that errno.
using FileFault = std::function<int(FileOp op)>;
void set_file_fault_for_test(FileFault fault);
// With `torn`, a write the seam fails puts the first half of its bytes on the disk first, as a
// disk that fills up in the middle of a write does.
void set_torn_writes_for_test(bool torn);

namespace ops {
int open_at(int dir_fd, const char* name, int flags, mode_t mode = 0);
int open(const char* path, int flags, mode_t mode = 0);
ssize_t read(int fd, void* data, std::size_t size);
ssize_t pread(int fd, void* data, std::size_t size, off_t offset);
ssize_t write(int fd, const void* data, std::size_t size);
int fsync(int fd);
// Closes `fd` in every case; -1 when the close reported an error (or the seam failed it).
int close(int fd);
int ftruncate(int fd, off_t size);
int rename(const char* from, const char* to);
// Renames `from` to `to` only when nothing stands at `to` (EEXIST otherwise): a move that must
// never put one file in the place of another. A RENAME for the seam.
int rename_no_replace(const char* from, const char* to);
// Flushes the directory `dir` (the current one when empty): a rename or a new file in it lasts.
bool sync_directory(const char* dir);
}  // namespace ops

}  // namespace qpool::disk
